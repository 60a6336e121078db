// Tests of the entries that extract sticks: the stems of rendered letters, the parameters each
// entry hands the extractor, parameter objects, and the default stick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/StickExtractor.h"
#include "lumen/VidOvide/contours/StickRelations.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TParamsRef = Mrw::CPtr<CStickExtractionParams>;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The stick of an entry, the same in both libraries.
CImageStick StickOf(int slot, const TPush& push) {
    const auto sticks = Values<29>(slot, push);
    EXPECT_TRUE(sticks[0] == sticks[1]) << "libraries differ at " << slot;
    return sticks[0];
}

int AxisDifference(int a, int b) {
    const int d = ((a - b) % 180 + 180) % 180;
    return std::min(d, 180 - d);
}

TEST(SplSticks, StemsOfRenderedLetters) {
    // The seed is the middle of the ink run in the row at the given fraction of the height;
    // for "H" the left stem, for "T" the stem below the bar.
    struct {
        const char* text;
        double row;
    } const kCases[] = {{"l", 0.5}, {"I", 0.5}, {"H", 0.25}, {"T", 0.6}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const LumenRender::SBitImage bits = RenderGlyph(c.text, kFont);
        const TImageRef image = ImageOfBits(bits);
        const int y = int(bits.height * c.row);
        int x0 = 0;
        while (x0 < bits.width && !bits.At(x0, y)) ++x0;
        int x1 = x0;
        while (x1 + 1 < bits.width && bits.At(x1 + 1, y)) ++x1;
        ASSERT_LT(x0, bits.width);
        const double stem = (x0 + x1) / 2.0;
        const CImagePoint seed(int16_t((x0 + x1) / 2), int16_t(y));
        const CImageStick stick = StickOf(3, Push<TImageRef, CImagePoint>(image, seed));
        ASSERT_FALSE(stick.IsUndefined());
        EXPECT_NEAR(stick.GetX(), stem, 1.0);
        EXPECT_LE(AxisDifference(stick.GetA(), 90), 2);
        EXPECT_NEAR(stick.GetW(), x1 - x0 + 1, 1.5);
        // The same search named by direction, or through a parameter object made for it.
        EXPECT_TRUE(StickOf(8, Push<TImageRef, CImagePoint, int32_t>(image, seed, 90)) == stick);
        const TParamsRef params = Values<30>(0, Push<CImagePoint, int32_t>(seed, 90))[0];
        EXPECT_TRUE(StickOf(11, Push<TImageRef, TParamsRef>(image, params)) == stick);
        // The stick's image is the one it was extracted with.
        EXPECT_EQ(Values<27>(9, Push<CImageStick>(stick))[0].Get(), &stick.GetObject());
    }
}

TEST(SplSticks, EachEntryHandsTheExtractorItsParameters) {
    const LumenRender::SBitImage bits = RenderGlyph("T", kFont);
    const TImageRef image = ImageOfBits(bits);
    const CImagePoint seed(int16_t(bits.width / 2), int16_t(bits.height / 2));
    const CFixedNumber length(1536);  // 1.5 pixels
    struct {
        int slot;
        TPush push;
        int direction, angle;
        bool inside, atEnd, widthFixed;
        double width, length;
        bool dense;
    } const kCases[] = {
        {3, Push<TImageRef, CImagePoint>(image, seed), 90, 0, true, false, false, 0, 0, false},
        {4, Push<TImageRef, CImagePoint>(image, seed), 0, 0, true, false, false, 0, 0, false},
        {5, Push<TImageRef, CImagePoint>(image, seed), 90, 0, false, true, false, 0, 0, false},
        {6, Push<TImageRef, CImagePoint>(image, seed), 0, 0, false, true, false, 0, 0, false},
        {7, Push<TImageRef, CImagePoint, int32_t, int32_t>(image, seed, 80, 12), 80, 12, true, false, false, 0, 0, false},
        {8, Push<TImageRef, CImagePoint, int32_t>(image, seed, 100), 100, 0, true, false, false, 0, 0, false},
        {9, Push<TImageRef, CImagePoint, int32_t, int32_t, CFixedNumber>(image, seed, 90, 6, length), 90, 6, false,
         false, true, 1.5, 0, false},
        {10, Push<TImageRef, CImagePoint, int32_t, int32_t>(image, seed, 85, 8), 85, 8, false, false, false, -1.0,
         -1.0, true},
    };
    for (const auto& c : kCases) {
        CStickExtractor extractor(image);
        CImageStick want;
        extractor.ExtractSticksWithParams(want, c.direction, c.angle, seed, c.inside, c.atEnd, c.widthFixed, c.width,
                                          false, c.length, false, c.dense);
        EXPECT_TRUE(StickOf(c.slot, c.push) == want) << c.slot;
    }
}

TEST(SplSticks, NewParameterObjects) {
    const CImagePoint seed(4, 5);
    const auto made = Values<30>(0, Push<CImagePoint, int32_t>(seed, 45));
    EXPECT_NE(made[0].Get(), made[1].Get());
    EXPECT_EQ(made[0]->StartPoint, seed);
    EXPECT_EQ(made[0]->Direction, 45);
    EXPECT_EQ(made[0]->AngleRange, 0);
    EXPECT_TRUE(made[0]->StartInside);
    EXPECT_FALSE(made[0]->IsWidthFixed || made[0]->IsLengthFixed || made[0]->StartAtEnd || made[0]->UseDenseTest);
    EXPECT_DOUBLE_EQ(made[0]->AcrossFraction, 0.66);
    EXPECT_DOUBLE_EQ(made[0]->AlongFraction, 0.25);
}

TEST(SplSticks, TheDefaultStickAndMissingOperands) {
    for (int slot : {0, 1}) {
        const CImageStick stick = StickOf(slot, Push<>());
        EXPECT_TRUE(stick.IsUndefined());
        EXPECT_TRUE(Raises<7>(20, Push<CImageStick>(stick), "VidOvide/ImageStick", 0));
        EXPECT_TRUE(Raises<27>(9, Push<CImageStick>(stick), "VidOvide/ImageStick", 0));
    }
    const TImageRef empty = RecognizerTest::FromSet({});
    EXPECT_TRUE(StickOf(3, Push<TImageRef, CImagePoint>(empty, CImagePoint(1, 1))).IsUndefined());
    EXPECT_TRUE(Raises<29>(3, Push<TImageRef, CImagePoint>(TImageRef(), CImagePoint(1, 1)), "Object", 273));
    const TImageRef image = ImageOfRows({"###", "###"});
    EXPECT_TRUE(Raises<29>(3, Push<TImageRef, CImagePoint>(image, CImagePoint()), "VidOvide/StickExtractor", 231));
    EXPECT_TRUE(Raises<29>(11, Push<TImageRef, TParamsRef>(image, TParamsRef()), "Object", 273));
    EXPECT_TRUE(Raises<29>(11, Push<TImageRef, TParamsRef>(TImageRef(), TParamsRef(new CStickExtractionParams())),
                           "Object", 273));
}

TEST(SplSticks, RelationsOfTheStemAndBarOfRenderedLetters) {
    // The stem and the bar of "T" share the corner where they meet; the two stems of "H" share
    // nothing; a stem against itself lies wholly on the common pixels.
    const auto extract = [](const TImageRef& image, const LumenRender::SBitImage& bits, double row, int slot) {
        const int y = int(bits.height * row);
        int x0 = 0;
        while (x0 < bits.width && !bits.At(x0, y)) ++x0;
        int x1 = x0;
        while (x1 + 1 < bits.width && bits.At(x1 + 1, y)) ++x1;
        return StickOf(slot, Push<TImageRef, CImagePoint>(image, CImagePoint(int16_t((x0 + x1) / 2), int16_t(y))));
    };
    const LumenRender::SBitImage t = RenderGlyph("T", kFont), h = RenderGlyph("H", kFont);
    const TImageRef tImage = ImageOfBits(t), hImage = ImageOfBits(h);
    const CImageStick stem = extract(tImage, t, 0.6, 3);
    const CImageStick bar = StickOf(4, Push<TImageRef, CImagePoint>(tImage, CImagePoint(int16_t(t.width / 4), 4)));
    const CImageStick left = extract(hImage, h, 0.25, 3);
    CImageStick right;
    {
        const int y = h.height / 4;
        int x = h.width - 1;
        while (x > 0 && !h.At(x, y)) --x;
        right = StickOf(3, Push<TImageRef, CImagePoint>(hImage, CImagePoint(int16_t(x - 2), int16_t(y))));
    }
    for (const CImageStick* s : {&stem, &bar, &left, const_cast<const CImageStick*>(&right)})
        ASSERT_FALSE(s->IsUndefined());
    const struct {
        const CImageStick *a, *b;
    } kPairs[] = {{&stem, &bar}, {&bar, &stem}, {&left, &right}, {&stem, &stem}};
    for (const auto& p : kPairs) {
        const auto push = Push<CImageStick, CImageStick>(*p.a, *p.b);
        EXPECT_EQ(Value<4>(23, push).value, GetSticksOverlapNeither(*p.a, *p.b));
        EXPECT_EQ(Value<4>(24, push).value, GetSticksOverlapBoth(*p.a, *p.b));
        EXPECT_EQ(Value<4>(25, push).value, GetSticksOverlapSecondOnly(*p.a, *p.b));
        EXPECT_EQ(Value<4>(26, push).value, GetSticksOverlapMeasure(*p.a, *p.b));
        EXPECT_EQ(Value<4>(27, push).value, AreSticksDisjoint(*p.a, *p.b));
        EXPECT_EQ(Value<2>(12, push), GetSticksRelationCode(*p.a, *p.b));
    }
    EXPECT_EQ(Value<4>(27, Push<CImageStick, CImageStick>(left, right)).value, 1024);
    EXPECT_EQ(Value<2>(12, Push<CImageStick, CImageStick>(left, right)), Value<2>(18, Push<>()));  // disjoint
    EXPECT_EQ(Value<4>(27, Push<CImageStick, CImageStick>(stem, bar)).value, 0);
    EXPECT_EQ(Value<4>(24, Push<CImageStick, CImageStick>(stem, stem)).value, 1024);
    // The codes are those of the integer constants: a stem and the bar it meets at one end
    // share a corner that is neither's length, so neither lies on it.
    EXPECT_EQ(Value<2>(12, Push<CImageStick, CImageStick>(stem, bar)), Value<2>(14, Push<>()));
    for (int slot : {23, 24, 25, 26, 27}) {
        EXPECT_TRUE(Raises<4>(slot, Push<CImageStick, CImageStick>(CImageStick(), stem), "VidOvide/ImageStick", 0));
        EXPECT_TRUE(Raises<4>(slot, Push<CImageStick, CImageStick>(stem, CImageStick()), "VidOvide/ImageStick", 0));
    }
    EXPECT_TRUE(Raises<2>(12, Push<CImageStick, CImageStick>(stem, CImageStick()), "VidOvide/ImageStick", 0));
}

TEST(SplSticks, PositionsRoundHalvesAwayFromZero) {
    const TImageRef image = ImageOfRows({"###"});
    const struct {
        double x, y;
        int32_t rx, ry;
    } kCases[] = {{10.5, -3.5, 11, -4}, {2.5, -2.5, 3, -3}, {-0.4, 0.4, 0, 0}, {7.49, 7.51, 7, 8}};
    for (const auto& c : kCases) {
        const CImageStick stick(c.x, c.y, 90, 2, 2, 2, 5, image, 90);
        EXPECT_EQ(Value<7>(20, Push<CImageStick>(stick)), c.rx) << c.x;
        EXPECT_EQ(Value<8>(22, Push<CImageStick>(stick)), c.ry) << c.y;
    }
    EXPECT_TRUE(Raises<8>(22, Push<CImageStick>(CImageStick()), "VidOvide/ImageStick", 0));
}

}  // namespace
