// Inputs on which the page binarizer once failed (found by fuzzing), each held as a test:
// a valid band must binarize, bad parameters must be clipped without overflow.
#include <gtest/gtest.h>

#include <climits>

#include "lumen/VidOvide/images/Binarizer.h"

namespace {

CGrayImage Band(int width, int height, int resolution, const uint8_t* pixels) {
    CGrayImage image = CGrayImage::Create(width, height, resolution);
    for (uint32_t i = 0; i < image->DataSize(); ++i) image->Data()[i] = pixels ? pixels[i] : uint8_t(i * 37 % 251);
    return image;
}

void ExpectBinarizes(bool independent, CGrayImage& image, const CBinarizationParams& params) {
    CBandImages band;
    ASSERT_NO_THROW(band = BinarizeBand(independent, image, params));
    for (const CRLEImage* b : {&band.normal, &band.light, &band.dark}) {
        EXPECT_NO_THROW(b->CheckValid());
        if (!b->IsEmpty()) { EXPECT_EQ(b->GetWidth(), image->width); }
    }
}

// 18 x 6 at 300 dpi: its strip has several gray ranges, none of the two kinds the level rule
// looks for. It stopped with an internal error; the widest range's plain level is taken.
TEST(BinarizerFaults, GrayRangesOfNeitherKind18x6) {
    const uint8_t pixels[18 * 6] = {
        174, 245, 255, 103, 39,  26,  44,  63,  50,  133, 84,  104, 149, 24,  79,  239, 239, 226,
        91,  114, 121, 138, 92,  88,  112, 81,  20,  140, 157, 76,  159, 37,  130, 31,  179, 112,
        195, 99,  69,  18,  140, 146, 69,  125, 159, 66,  65,  51,  218, 198, 30,  157, 193, 200,
        208, 6,   1,   190, 113, 188, 209, 187, 16,  71,  188, 6,   105, 55,  227, 99,  233, 104,
        84,  130, 138, 250, 183, 102, 193, 22,  142, 231, 48,  27,  82,  98,  110, 50,  111, 188,
        14,  252, 161, 216, 161, 81,  99,  43,  172, 61,  148, 233, 137, 89,  55,  6,   97,  82,
    };
    CBinarizationParams params;
    const int values[13] = {14, 2, 10, 7, 5, 9, 18, 7, -3, 4, 11, 2, 6};
    for (int i = 0; i < 13; ++i) params[i] = values[i];
    CGrayImage image = Band(18, 6, 300, pixels);
    ExpectBinarizes(false, image, params);
}

// Resolutions above about 1.7e9 overflowed the strip and window sizes; band parameters near
// the ends of the int range overflowed their differences before they were clipped.
TEST(BinarizerFaults, StatisticsOverflowAtLargeResolutionsAndBandParameters) {
    for (int resolution : {1'700'000'000, 2'000'000'000, INT_MAX}) {
        SCOPED_TRACE(resolution);
        CBinarizationParams params;
        params[0] = 19;
        params[1] = 5;
        params[2] = 24;
        params[12] = 40;
        CGrayImage image = Band(40, 24, resolution, nullptr);
        for (bool independent : {false, true}) ExpectBinarizes(independent, image, params);
    }
    // The parameters of the fuzz input: a 55 x 6 band at 600 dpi.
    const int values[13] = {-853973951, -563636546,  1806719753, 1871750795, -652597450,
                            -881736730, 581117221,   -1637960178, -1220265297, 403729647,
                            1043636464, -2103645951, 1667165403};
    CBinarizationParams params;
    for (int i = 0; i < 13; ++i) params[i] = values[i];
    CGrayImage image = Band(55, 6, 600, nullptr);
    for (bool independent : {false, true}) ExpectBinarizes(independent, image, params);
    for (int extreme : {INT_MIN, INT_MAX}) {
        for (int i = 0; i < 13; ++i) params[i] = (i % 2) ? extreme : ~extreme;
        for (bool independent : {false, true}) ExpectBinarizes(independent, image, params);
    }
}

}  // namespace
