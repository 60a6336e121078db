// Descriptor features: one measurement of a character image inside a rectangle of its
// normalized frame, named by a 14-byte descriptor of the differential patterns, as a value
// 0..30. The classifier multiplies each value by the descriptor's weight.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/features/ImageFeatures.h"
#include "lumen/VidOvide/images/GraphicImage.h"

// The record as the pattern bases store it:
//   0 u8 left   1 u8 top   2 u8 right   3 u8 bottom (inclusive, in 1/256 of the frame)
//   4 i16 weight   6 i8 kind 0..10   7 unused
//   8 i8 direction 0..3 (0 left, 1 top, 2 right, 3 bottom; kinds 1..9), or i16 first
//     parameter (kind 10)   10 i16 second parameter (kind 10)
//   12 u8 default value, returned when the feature cannot be measured   13 unused
struct CFeatureDescriptor {
    uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int16_t Weight = 0;
    int8_t Kind = 0;
    uint8_t Unused7 = 0;
    int16_t Parameter1 = 0;
    int16_t Parameter2 = 0;
    uint8_t Default = 0;
    uint8_t Unused13 = 0;

    int Direction() const { return int8_t(uint16_t(Parameter1) & 0xFF); }
    void SetDirection(int d) { Parameter1 = int16_t(uint8_t(d)); }
};
static_assert(sizeof(CFeatureDescriptor) == 14);

// How the omnifont patterns rate a cut-out of the character for descriptor kind 10.
class IDescriptorPatternRating {
public:
    virtual ~IDescriptorPatternRating() = default;
    // The signed difference of the cut-out's match to the patterns the two parameters select;
    // false when the patterns give no result.
    virtual bool RateCutOut(const CGraphicImage& cutOut, const CImageFeatures& features,
                            int parameter1, int parameter2, int option, int& difference) = 0;
};

// The rating used until the omnifont patterns answer: never a result, so kind 10 gives the
// descriptor's default.
class CNoPatternRating : public IDescriptorPatternRating {
public:
    bool RateCutOut(const CGraphicImage&, const CImageFeatures&, int, int, int, int&) override {
        return false;
    }
};

// a * b / c from a 64-bit product, to the nearest integer with halves away from zero. c = 0
// is an internal error.
int64_t MulDiv(int64_t a, int64_t b, int64_t c);

// The value 0..30 of the descriptor on the image, or its default. context (and option) are
// used by kind 10 only, where a null context is an internal error. A kind outside 0..10 or a
// direction outside 0..3 is an internal error. Reentrant; allocates nothing for rectangles of
// up to 100 lines except in kind 10.
uint8_t CalculateDescriptorFeature(const CFeatureDescriptor& d, const CGraphicImage& image,
                                   IDescriptorPatternRating* context = nullptr, int option = 0);
