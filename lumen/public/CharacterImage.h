// The image of a single-character request as the host hands it over: a description and the
// bytes it describes, on the image side of the request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumen/public/RecognizerInterfaces.h"

// Format 0: run words (start in the low 16 bits, exclusive end in the high 16 bits), every line
// closed by 0xFFFF7FFF; lines are counted by their terminators and width is the image width.
// Format 1: a bitmap of height lines of stride bytes, 1 bit a pixel (set bits are ink, the most
// significant bit first), in one plane.
struct CCharImageDescription {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t bitsPerPixel = 1;
    int32_t planes = 1;
};

// The image side of a single-character request that carries its image. An image callback that
// is not one gives the request no image (and so no variants).
class IRecognizerCharacterImage : public IRecognizerImageCallback {
public:
    virtual const CCharImageDescription& GetDescription() const = 0;
    // The bytes of the image; byteLength of them are readable.
    virtual const void* GetData(size_t& byteLength) const = 0;
};
