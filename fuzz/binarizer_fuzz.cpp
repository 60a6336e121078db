// The page binarizer on random gray bands: any size up to 96 x 48, any resolution (common
// ones, and any 32-bit value), band parameters either those of a whole band or any 32-bit
// values, linked or independent strips. A band binarizes, or its input is refused with
// ERR_LU_BAD_GRAY_IMAGE; an internal error or a sanitizer report is a fault.
//
// Input: width - 1, height - 1, flags, resolution (4 bytes), then 52 bytes of parameters
// when flags bit 2 is set, then the pixels row by row (missing ones are white, 255).
#include <cstdint>
#include <cstring>

#include "lumen/VidOvide/images/Binarizer.h"

namespace {

constexpr int kResolutions[] = {75, 100, 150, 200, 240, 300, 400, 600, 1200};

int32_t Int32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return int32_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const int width = 1 + data[0] % 96, height = 1 + data[1] % 48;
    const uint8_t flags = data[2];
    const int32_t raw = Int32(data + 3);
    const int resolution = (flags & 2) ? raw : kResolutions[uint32_t(raw) % std::size(kResolutions)];
    size_t at = 7;
    CBinarizationParams params;
    if ((flags & 4) && size >= at + 52) {
        for (int i = 0; i < 13; ++i) params[i] = Int32(data + at + 4 * size_t(i));
        at += 52;
    } else {
        params[0] = height - height / 5;
        params[1] = height / 5;
        params[2] = height;
        params[11] = 0;
        params[12] = width;
    }
    CGrayImage image = CGrayImage::Create(width, height, resolution < 1 ? 1 : resolution);
    image->resolution = resolution;
    uint8_t* pixels = image->Data();
    for (size_t i = 0; i < image->DataSize(); ++i) pixels[i] = at + i < size ? data[at + i] : 255;
    try {
        const CBandImages band = BinarizeBand((flags & 1) != 0, image, params);
        for (const CRLEImage* b : {&band.normal, &band.light, &band.dark}) b->CheckValid();
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_LU_BAD_GRAY_IMAGE") throw;
    }
    return 0;
}
