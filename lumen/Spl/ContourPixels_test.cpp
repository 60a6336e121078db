// Tests of the contour pixel entries: the undefined pixel, moves by any count round the
// contour, the pixel queries on the character image, and the contour image a pixel keeps
// alive.
#include <gtest/gtest.h>

#include <climits>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/GuardedOperations.h"

namespace {

using namespace ContourEntries;
using TPartRef = Mrw::CPtr<CImageContourPart>;

// A filled 4 x 3 block: its one contour has 10 boundary pixels.
Mrw::CPtr<CContourImage> TenPixelContour() {
    return Mrw::CPtr<CContourImage>(
        new CContourImage(ContourTest::FromRows({"####", "####", "####"}), true));
}

TEST(SplContourPixels, MovesStayOnTheContourForAnyCount) {
    Mrw::CPtr<CContourImage> image = TenPixelContour();
    CContour* c = image->GetFirstChild();
    ASSERT_EQ(c->GetPixelCount(), 10);
    const struct {
        int slot, from, n, to;
    } cases[] = {
        {4, 8, 3, 1},
        {5, 1, 3, 8},
        {4, 8, 23, 1},
        {4, 5, 0, 5},
        {4, 5, 10, 5},
        {5, 5, 10, 5},
        {4, 8, -7, 1},
        {5, 1, -3, 4},
        {5, 0, 1, 9},
        {4, 9, 1, 0},
        {4, 3, INT_MIN, 3 + 2},  // INT_MIN is -8 modulo 10
        {5, 3, INT_MAX, 3 - 7 + 10},
    };
    for (const auto& k : cases)
        EXPECT_EQ(
            PixelIndex(k.slot, Push<CContourPixel, int32_t>(CContourPixel(c, k.from), k.n), c),
            k.to)
            << k.slot << ": " << k.from << " by " << k.n;
    for (int slot : {4, 5})
        EXPECT_TRUE(Raises<15>(slot, Push<CContourPixel, int32_t>(CContourPixel(), 1), kCheck, 36));
}

TEST(SplContourPixels, TheUndefinedPixelAndTheContourTest) {
    for (int slot : {0, 1}) EXPECT_EQ(PixelIndex(slot, Push<>()), -1);
    Mrw::CPtr<CContourImage> image = TenPixelContour();
    EXPECT_TRUE(Value<3>(73, Push<CContourPixel>(CContourPixel(image->GetFirstChild(), 2))));
    EXPECT_FALSE(Value<3>(73, Push<CContourPixel>(CContourPixel())));
    // The contour of a pixel, and the pixel without one.
    const auto contour =
        Values<21>(12, Push<CContourPixel>(CContourPixel(image->GetFirstChild(), 2)));
    EXPECT_EQ(contour[0]->GetContour(), image->GetFirstChild());
    EXPECT_TRUE(Raises<21>(12, Push<CContourPixel>(CContourPixel()), kCheck, 36));
}

// Run in the sanitizer build, where a contour image freed too early is a use after free.
TEST(SplContourPixels, APixelKeepsItsContourImageAlive) {
    CContourPixel end, nearest;
    CImagePoint endPoint;
    {
        Mrw::CPtr<CContourImage> image = TenPixelContour();
        CContour* c = image->GetFirstChild();
        Mrw::CPtr<CSingleContourPart> part(new CSingleContourPart(c, 2, 6));
        endPoint = GetCheckedObjectItem(CContourPixel(c, 6));
        end = Values<15>(16, Push<Mrw::CPtr<CSingleContourPart>>(part))[0];
    }
    EXPECT_EQ(GetCheckedObjectItem(end), endPoint);
    EXPECT_EQ(ShiftCyclicIndexForward(end, 4).index, 0);
    {
        Mrw::CPtr<CRecognizerImage> image = ImageOfRows({"......", ".####.", ".####.", "......"});
        nearest = Values<15>(
            26, Push<Mrw::CPtr<CRecognizerImage>, CImagePoint>(image, CImagePoint(0, 0)))[0];
    }
    ASSERT_TRUE(nearest.IsDefined());
    EXPECT_EQ(GetCheckedObjectItem(nearest), CImagePoint(1, 1));
}

TEST(SplContourPixels, ImageQueriesSearchEveryContour) {
    // A ring around a dot: the dot is an inner contour two levels down.
    Mrw::CPtr<CRecognizerImage> image = ImageOfRows({
        "#######",
        "#.....#",
        "#..#..#",
        "#.....#",
        "#######",
    });
    using TImage = Mrw::CPtr<CRecognizerImage>;
    const auto point = [&](int slot, auto... operands) {
        const CContourPixel p =
            Values<15>(slot, Push<TImage, decltype(operands)...>(image, operands...))[0];
        return p.IsDefined() ? GetCheckedObjectItem(p) : CImagePoint();
    };
    EXPECT_EQ(point(26, CImagePoint(2, 2)), CImagePoint(3, 2));  // nearest: the dot
    EXPECT_EQ(point(27, CImagePoint(1, 2), int32_t(0)),
              CImagePoint(3, 2));  // the ray meets the dot first
    EXPECT_EQ(point(27, CImagePoint(1, 2), int32_t(180)),
              CImagePoint(0, 2));            // and the ring behind it
    EXPECT_EQ(point(31, int32_t(90)).y, 4);  // farthest down
    // The image's extreme search sees the top-level contours only: not the dot in the hole.
    EXPECT_EQ(point(32, CImageRect(0, 1, 4, 3), int32_t(0)).x, 0);
    EXPECT_EQ(point(29, CImageLine(CImagePoint(1, 2), 180)), CImagePoint(0, 2));  // leaving the ink
    EXPECT_EQ(point(30, CImageLine(CImagePoint(1, 2), 0)), CImagePoint(3, 2));    // entering it
    EXPECT_EQ(point(29, CImageLine(CImagePoint(), 0)), CImagePoint());
    EXPECT_EQ(point(28, CImagePoint(2, 2), int32_t(-100), int32_t(-80)), CImagePoint(2, 0));
    // The context's entries ask its image.
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    using TContext = CCalligraphAnalyzerContext*;
    const CContourPixel viaContext = Values<15>(24, Push<TContext, int32_t>(&context, 90))[0];
    EXPECT_EQ(GetCheckedObjectItem(viaContext).y, 4);
    const auto inContext = [&](int slot, auto... operands) {
        const CContourPixel p =
            Values<15>(slot, Push<TContext, decltype(operands)...>(&context, operands...))[0];
        return p.IsDefined() ? GetCheckedObjectItem(p) : CImagePoint();
    };
    EXPECT_EQ(inContext(20, CImagePoint(3, 2), int32_t(0)), CImagePoint(3, 2));
    EXPECT_EQ(inContext(20, CImagePoint(), int32_t(0)), CImagePoint());
    EXPECT_EQ(inContext(21, CImagePoint(), int32_t(80), int32_t(100)), CImagePoint());
    EXPECT_EQ(inContext(22, CImageLine(CImagePoint(1, 2), 180)), CImagePoint(0, 2));
    EXPECT_EQ(inContext(23, CImageLine(CImagePoint(1, 2), 0)), CImagePoint(3, 2));
    EXPECT_EQ(inContext(25, CImageRect(0, 1, 4, 3), int32_t(0)).x, 0);
    EXPECT_EQ(inContext(21, CImagePoint(0, 1), int32_t(80), int32_t(100)).x,
              0);  // searched from the ink down
    EXPECT_TRUE(Raises<15>(24, Push<TContext, int32_t>(nullptr, 90), "Object", 273));
    EXPECT_TRUE(
        Raises<15>(26, Push<TImage, CImagePoint>(TImage(), CImagePoint(0, 0)), "Object", 273));
}

TEST(SplContourPixels, TheEndsAndSidesOfAnArc) {
    Mrw::CPtr<CContourImage> image = TenPixelContour();
    CContour* c = image->GetFirstChild();
    CImageArc arc;
    arc.startPixel = CContourPixel(c, 2);
    arc.endPixel = CContourPixel(c, 7);
    arc.firstSide = Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(c, 2, 7));
    arc.secondSide = Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(c, 7, 2));
    EXPECT_EQ(PixelIndex(33, Push<CImageArc>(arc), c), 2);
    EXPECT_EQ(PixelIndex(34, Push<CImageArc>(arc), c), 7);
    EXPECT_EQ(Value<20>(8, Push<CImageArc>(arc)).Get(), arc.firstSide.Get());
    EXPECT_EQ(Value<20>(9, Push<CImageArc>(arc)).Get(), arc.secondSide.Get());
    EXPECT_EQ(PixelIndex(33, Push<CImageArc>(CImageArc())), -1);
}

}  // namespace
