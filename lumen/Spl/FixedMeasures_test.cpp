// Tests of the fixed-point measures of images, sticks, contour parts and probable graphemes:
// rendered glyphs measured against OpenCV, each context entry against its image entry, the
// stick's four lengths and the pair degrees from hand-made stick images, and the errors of
// missing or empty operands.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TContext = CCalligraphAnalyzerContext*;
using TProbable = CStructPatternsProbableGraphemes*;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

cv::Mat MatOf(const LumenRender::SBitImage& bits) {
    cv::Mat m(bits.height, bits.width, CV_8U, cv::Scalar(0));
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x) m.at<uint8_t>(y, x) = bits.At(x, y) ? 255 : 0;
    return m;
}

// The ratio entries of the share of black pixels: 38 on a context, 39 on an image.
TEST(SplMeasures, RatioCountPerAreaOfRenderedGlyphs) {
    for (const char* text : {"o", "B", "l"}) {
        SCOPED_TRACE(text);
        const LumenRender::SBitImage bits = RenderGlyph(text, kFont);
        const TImageRef image = ImageOfBits(bits);
        CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
        const int64_t expected = int64_t(cv::countNonZero(MatOf(bits))) * 1024 / (int64_t(bits.width) * bits.height);
        EXPECT_EQ(Value<4>(39, Push<TImageRef>(image)).value, expected);
        EXPECT_EQ(Value<4>(38, Push<TContext>(&context)).value, expected);
    }
    EXPECT_EQ(Value<4>(39, Push<TImageRef>(RecognizerTest::FromSet({}))).value, 0);
    EXPECT_TRUE(Raises<4>(39, Push<TImageRef>(TImageRef()), "Object", 273));
    EXPECT_TRUE(Raises<4>(38, Push<TContext>(nullptr), "Object", 273));
    CCalligraphAnalyzerContext blind({}, u"Normal", nullptr, nullptr, nullptr);
    EXPECT_TRUE(Raises<4>(38, Push<TContext>(&blind), "Object", 266));
}

TEST(SplMeasures, RatioGraphemeProbability) {
    CStructPatternsProbableGraphemes list;
    SetProbability(list, u"a", 0.75);
    SetProbability(list, u"b", 2.75);
    SetProbability(list, u"c", 0.0);  // in the set, without weight
    const auto probability = [&](const char16_t* name) {
        return Value<4>(40, Push<TProbable, Mrw::CUnicodeString>(&list, Mrw::CUnicodeString(name))).value;
    };
    EXPECT_EQ(probability(u"a"), 768);
    EXPECT_EQ(probability(u"b"), 2816);
    EXPECT_EQ(probability(u"c"), 0);
    EXPECT_EQ(probability(u"d"), 0);
    EXPECT_TRUE(Raises<4>(40, Push<TProbable, Mrw::CUnicodeString>(&list, Mrw::CUnicodeString(u"no grapheme")),
                          "VidOvide/StructPatternsProbableGraphemes", 65));
    EXPECT_TRUE(Raises<4>(40, Push<TProbable, Mrw::CUnicodeString>(nullptr, Mrw::CUnicodeString(u"a")), "Object", 273));
}

// Stick pair degrees from stick images whose black counts are chosen: c common pixels,
// c1 and c2 the two images'.
TEST(SplMeasures, RatioStickPairOverlapFromPixelCounts) {
    const auto stick = [](const std::vector<std::string>& rows) {
        return CImageStick(1.0, 1.0, 90, 3.0, 3.0, 3.0, 3.0, ImageOfRows(rows), 90);
    };
    const CImageStick block = stick({"###", "###", "###"});                                       // c1 = 9
    const CImageStick longer = stick({"###.......", "###.......", "###.......", "##########"});  // c2 = 19, c = 9
    const CImageStick corner = stick({"##....", "##....", "......", "......", "######", "######"});  // c = 4
    // r = (9 + 1) / (9 + 1) = 1.0, so 2r - 1 = 1.0; r = (4 + 1) / (9 + 1) = 0.5 gives 0.
    EXPECT_EQ(Value<4>(26, Push<CImageStick, CImageStick>(block, longer)).value, 1024);
    EXPECT_EQ(Value<4>(26, Push<CImageStick, CImageStick>(longer, block)).value, 1024);
    EXPECT_EQ(Value<4>(26, Push<CImageStick, CImageStick>(block, corner)).value, 0);
    EXPECT_EQ(Value<4>(27, Push<CImageStick, CImageStick>(block, corner)).value, 0);
    // A stick against itself lies wholly on the common pixels: a = b = 1.0.
    EXPECT_EQ(Value<4>(24, Push<CImageStick, CImageStick>(block, block)).value, 1024);
    EXPECT_EQ(Value<4>(23, Push<CImageStick, CImageStick>(block, block)).value, 0);
    EXPECT_EQ(Value<4>(25, Push<CImageStick, CImageStick>(block, block)).value, 0);
}

// Every length entry on a context gives what its image entry gives, and that is the runtime
// function's value (or OpenCV's, where one measures the same).
TEST(SplMeasures, LengthImageMeasuresOfRenderedGlyphs) {
    for (const char* text : {"o", "B"}) {
        SCOPED_TRACE(text);
        const LumenRender::SBitImage bits = RenderGlyph(text, kFont);
        const TImageRef image = ImageOfBits(bits);
        CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
        const auto both = [&](int contextSlot, int imageSlot) {
            const int32_t v = Value<5>(imageSlot, Push<TImageRef>(image)).value;
            EXPECT_EQ(Value<5>(contextSlot, Push<TContext>(&context)).value, v) << contextSlot;
            return v;
        };
        EXPECT_EQ(both(71, 78), bits.height * 1024);
        EXPECT_EQ(both(72, 79), bits.width * 1024);
        EXPECT_EQ(both(64, 73), image->GetDescription().metric.GetLetterHeight() * 1024);
        EXPECT_EQ(both(65, 74), image->GetContourImage().GetStrokeWidth().value);

        const cv::Mat m = MatOf(bits);
        const CImageRect kRects[] = {CImageRect(0, 0, int16_t(bits.width - 1), int16_t(bits.height - 1)),
                                     CImageRect(0, 0, int16_t(bits.width / 2), int16_t(bits.height / 3)),
                                     CImageRect(int16_t(bits.width / 3), 4, int16_t(bits.width + 5), 20)};
        for (const CImageRect& r : kRects) {
            const auto withRect = [&](int contextSlot, int imageSlot) {
                const int32_t v = Value<5>(imageSlot, Push<TImageRef, CImageRect>(image, r)).value;
                EXPECT_EQ(Value<5>(contextSlot, Push<TContext, CImageRect>(&context, r)).value, v) << contextSlot;
                return v;
            };
            const int right = std::min<int>(r.right + 1, bits.width), bottom = std::min<int>(r.bottom + 1, bits.height);
            const cv::Moments mo = cv::moments(m(cv::Rect(r.left, r.top, right - r.left, bottom - r.top)), true);
            ASSERT_GT(mo.m00, 0);
            const int64_t n = int64_t(mo.m00);
            EXPECT_EQ(withRect(69, 76), (int64_t(mo.m01) + int64_t(r.top) * n) * 1024 / n);
            EXPECT_EQ(withRect(70, 77), (int64_t(mo.m10) + int64_t(r.left) * n) * 1024 / n);
            EXPECT_EQ(withRect(68, 75), GetStrokeWidthInRect(*image, r).value);
        }
        CContour* outer = image->GetContourImage().GetFirstChild();
        for (int i = 0; i < outer->GetPixelCount(); i += 17) {
            const CContourPixel p(outer, int16_t(i));
            const int32_t v = Value<5>(80, Push<TImageRef, CContourPixel>(image, p)).value;
            EXPECT_EQ(Value<5>(67, Push<TContext, CContourPixel>(&context, p)).value, v);
            EXPECT_EQ(v, GetStrokeWidthAt(*image, p).value);
        }
    }
}

TEST(SplMeasures, LengthStrokeThicknessOfBars) {
    // Across a vertical bar of width w the thickness is w; a one-pixel contour's is 1.0.
    for (int w = 2; w <= 6; ++w) {
        const TImageRef bar = ImageOfRows(std::vector<std::string>(12, std::string(size_t(w), '#')));
        CContour* c = bar->GetContourImage().GetFirstChild();
        const CContourPixel middleOfLeftSide(c, RecognizerTest::IndexOf(*c, CShortPair(0, 6)));
        EXPECT_EQ(Value<5>(80, Push<TImageRef, CContourPixel>(bar, middleOfLeftSide)).value, w * 1024) << w;
    }
    const TImageRef dot = ImageOfRows({"#"});
    EXPECT_EQ(Value<5>(80, Push<TImageRef, CContourPixel>(dot, CContourPixel(dot->GetContourImage().GetFirstChild(), 0)))
                  .value,
              1024);
}

TEST(SplMeasures, LengthImageMeasureErrors) {
    const TImageRef image = RecognizerTest::Make({"#....", "....#"}, 10, 20);
    const TImageRef empty = RecognizerTest::FromSet({});
    CCalligraphAnalyzerContext blind({}, u"Normal", nullptr, nullptr, nullptr);
    CCalligraphAnalyzerContext ofEmpty(empty, u"Normal", nullptr, nullptr, nullptr);
    const CImageRect inside(10, 20, 14, 21), away(40, 40, 50, 50);
    for (int slot : {73, 74, 78, 79}) {
        EXPECT_TRUE(Raises<5>(slot, Push<TImageRef>(TImageRef()), "Object", 273)) << slot;
    }
    for (int slot : {64, 65, 71, 72}) {
        EXPECT_TRUE(Raises<5>(slot, Push<TContext>(nullptr), "Object", 273)) << slot;
        EXPECT_TRUE(Raises<5>(slot, Push<TContext>(&blind), "Object", 266)) << slot;
    }
    for (int slot : {75, 76, 77}) {
        EXPECT_TRUE(Raises<5>(slot, Push<TImageRef, CImageRect>(TImageRef(), inside), "Object", 273)) << slot;
        EXPECT_TRUE(Raises<5>(slot - 7, Push<TContext, CImageRect>(&blind, inside), "Object", 266)) << slot;
    }
    EXPECT_TRUE(Raises<5>(80, Push<TImageRef, CContourPixel>(TImageRef(), CContourPixel()), "Object", 273));
    EXPECT_TRUE(Raises<5>(67, Push<TContext, CContourPixel>(&blind, CContourPixel()), "Object", 266));
    // A pixel without contour fails the check; so does a window that misses the image.
    EXPECT_TRUE(Raises<5>(80, Push<TImageRef, CContourPixel>(image, CContourPixel()), kCheck, 36));
    EXPECT_TRUE(Raises<5>(76, Push<TImageRef, CImageRect>(image, away), kCheck, 36));
    EXPECT_TRUE(Raises<5>(70, Push<TContext, CImageRect>(&ofEmpty, inside), kCheck, 36));
    // The raster's size needs a raster; the stroke width in a window beside the image is 0.
    EXPECT_TRUE(Raises<5>(78, Push<TImageRef>(empty), "Object", 406));
    EXPECT_TRUE(Raises<5>(72, Push<TContext>(&ofEmpty), "Object", 406));
    EXPECT_EQ(Value<5>(75, Push<TImageRef, CImageRect>(image, away)).value, 0);
    // Windows without ink give their middle, from the image's corner.
    EXPECT_EQ(Value<5>(77, Push<TImageRef, CImageRect>(image, CImageRect(11, 20, 13, 21))).value, 2048);
    EXPECT_EQ(Value<5>(76, Push<TImageRef, CImageRect>(image, CImageRect(11, 20, 13, 21))).value, 512);
}

TEST(SplMeasures, LengthStickFields) {
    const CImageStick stick(3.0, 4.0, 90, 2.75, 1.5, -0.5, 10.25, nullptr, 90);
    const int32_t kExpected[4] = {2816, 1536, -512, 10496};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Value<5>(89 + k, Push<CImageStick>(stick)).value, kExpected[k]) << 89 + k;
        EXPECT_TRUE(Raises<5>(89 + k, Push<CImageStick>(CImageStick()), "VidOvide/ImageStick", 0)) << 89 + k;
    }
    // Truncated toward zero.
    const CImageStick small(0.0, 0.0, 0, 0.0009, -0.0009, 1.0 / 3.0, -1.0 / 3.0, nullptr, 0);
    EXPECT_EQ(Value<5>(89, Push<CImageStick>(small)).value, 0);
    EXPECT_EQ(Value<5>(90, Push<CImageStick>(small)).value, 0);
    EXPECT_EQ(Value<5>(91, Push<CImageStick>(small)).value, 341);
    EXPECT_EQ(Value<5>(92, Push<CImageStick>(small)).value, -341);
}

TEST(SplMeasures, YImageReferenceLine) {
    // Frame top 20, base line 6 rows below it.
    CRLEImage rle = ContourTest::FromRows({"#", "#", "#", "#", "#", "#", "#", "#"});
    CMetricImage metric(Mrw::CRect(5, 20, 6, 28), rle, 6, 8);
    const TImageRef image(new CRecognizerImage(metric, nullptr));
    CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
    EXPECT_EQ(Value<8>(21, Push<TImageRef>(image)), 26);
    EXPECT_EQ(Value<8>(20, Push<TContext>(&context)), 26);
    EXPECT_TRUE(Raises<8>(21, Push<TImageRef>(TImageRef()), "Object", 273));
}

// The single part's measures: a side measure without a given length is the one the length
// entries give at -1.0; lengths are whole pixels; the checks of their routines hold.
TEST(SplMeasures, LengthPartMeasureRules) {
    const TImageRef image = ImageOfBits(RenderGlyph("B", kFont));
    CContour* c = image->GetContourImage().GetFirstChild();
    const int n = c->GetPixelCount();
    const CFixedNumber none(-1024);
    for (int begin : {0, n / 5, n / 2}) {
        const TSingleRef part(new CSingleContourPart(c, begin, (begin + n / 3) % n));
        SCOPED_TRACE(begin);
        EXPECT_EQ(Value<5>(54, Push<TSingleRef, CFixedNumber>(part, none)).value, Value<5>(47, Push<TSingleRef>(part)).value);
        EXPECT_EQ(Value<5>(55, Push<TSingleRef, CFixedNumber>(part, none)).value, Value<5>(48, Push<TSingleRef>(part)).value);
        EXPECT_EQ(Value<5>(45, Push<Mrw::CPtr<CImageContourPart>>(part)).value % 1024, 0);
        EXPECT_TRUE(Raises<5>(54, Push<TSingleRef, CFixedNumber>(part, CFixedNumber(-512)), "VidOvide/ImageContourPart", 200));
        EXPECT_TRUE(Raises<5>(56, Push<TSingleRef, int32_t>(part, 45), kCheck, 36));
        EXPECT_TRUE(Raises<5>(51, Push<TSingleRef, int32_t>(part, 45), kCheck, 36));
    }
    // The bowls of "B" lie on both sides of the chord from its top-left to its bottom-left.
    const TSingleRef across(new CSingleContourPart(c, 0, n - 1));
    EXPECT_GT(GetChordDeviationNegative(*across).value, 0);
    EXPECT_GT(GetChordDeviationPositive(*across).value, 0);
    EXPECT_TRUE(Raises<4>(35, Push<TSingleRef>(across), kCheck, 36));
    // A one-pixel contour measures 0.
    const TImageRef dot = ImageOfRows({"#"});
    const TContourRef one(new CConnectedContour(dot->GetContourImage().GetFirstChild()));
    EXPECT_EQ(Value<5>(62, Push<TContourRef>(one)).value, 0);
    EXPECT_TRUE(Raises<5>(62, Push<TContourRef>(TContourRef(new CConnectedContour())), kCheck, 36));
    EXPECT_TRUE(Raises<5>(47, Push<TSingleRef>(TSingleRef()), "Object", 273));
}

}  // namespace
