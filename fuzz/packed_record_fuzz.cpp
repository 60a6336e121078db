// One packed-header image record on any bytes: validation reads nothing past the record, and a
// record it accepts decodes, codes again and decodes to the same fields and image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/classifiers/ImageBaseFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that the sanitizer sees any read past the record.
    const std::vector<uint8_t> record(data, data + size);
    const CPackedHeaderImageBaseFormatSupport& packed = PackedHeaderImageBaseFormat();
    uint32_t value = 0;
    const size_t used = DecodeVarint(record.data(), record.size(), value);
    if (used > 5 || used > size) __builtin_trap();
    if (!packed.Validate(record.data(), record.size())) return 0;
    const CImageRecordFields fields = packed.Fields(record.data(), record.size());
    const CRLEImage image = packed.DecodeImage(record.data(), record.size());
    if (image.GetWidth() != fields.width || image.GetHeight() != fields.height || !image.IsValid()) __builtin_trap();
    const std::vector<uint8_t> again = packed.Encode(image, fields);
    if (!packed.Validate(again.data(), again.size())) __builtin_trap();
    const CImageRecordFields back = packed.Fields(again.data(), again.size());
    if (back.grapheme != fields.grapheme || back.index != fields.index || back.attribute != fields.attribute ||
        back.firstMetric != fields.firstMetric || back.secondMetric != fields.secondMetric)
        __builtin_trap();
    if (!packed.DecodeImage(again.data(), again.size()).IsEqual(image)) __builtin_trap();
    // The classic layout takes the same bytes as its own record without reading past them.
    (void)ClassicImageBaseFormat().Validate(record.data(), record.size());
    return 0;
}
