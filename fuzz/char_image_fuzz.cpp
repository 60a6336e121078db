// The host's single-character image on any bytes. The first eight bytes give the description
// (format, width, height, stride, bits, planes); the rest is the image data. The image is made
// or refused with the system's error, and a made image is well formed.
#include <cstddef>
#include <cstdint>

#include "lumen/page/CharRecognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    CCharImageDescription d;
    d.format = data[0] % 3;
    d.width = int32_t(data[1] | data[2] << 8) - 1;
    d.height = int32_t(data[3] | data[4] << 8);
    d.stride = data[5];
    d.bitsPerPixel = 1 + (data[6] & 1) * 7;
    d.planes = 1 + (data[7] & 1);
    try {
        const CRLEImage image = Lumen::MakeCharImage(d, data + 8, size - 8);
        if (!image.IsEmpty()) {
            if (!image.IsValid() || image.GetWidth() != d.width) __builtin_trap();
            (void)Lumen::GetCharExtraFlags(image);
        }
    } catch (const Mrw::CErrorException&) {
    }
    return 0;
}
