/*
 * Checks the raster and contour helpers on small images against answers worked out independently.
 * Some expected values are read off hand-drawn pictures; others come from brute force over a pixel
 * set or over the boundary pixels, as Scan does for extreme points. The random images use fixed
 * seeds, so a failing round fails again on the next run. Stroke widths are measured on bars and
 * rings drawn with a known width, and fixed-point results are compared in 1024ths of a pixel.
 */
#include "lumen/VidOvide/contours/RasterContourTools.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

TEST(RasterContourTools, PixelTestsSeeTheWhiteFrameAndTheRangeCheck) {
    // The block covers columns 10 to 11 and rows 20 to 21, so a frame one pixel wide around it
    // reaches from (9, 19) to (12, 22).
    auto image = Make({"##", "##"}, 10, 20);
    EXPECT_TRUE(IsPixelBlack(*image, CImagePoint(10, 20)));
    EXPECT_FALSE(IsPixelBlack(*image, CImagePoint(9, 20)));   // the white frame
    EXPECT_FALSE(IsPixelBlack(*image, CImagePoint(8, 20)));   // outside the inflated rectangle
    EXPECT_FALSE(IsPixelBlack(*image, CImagePoint(12, 22)));
    // A default-constructed point is an error, while a point that merely lies far outside counts
    // as not black.
    EXPECT_THROW(IsPixelBlack(*image, CImagePoint()), Mrw::CInternalError);
    EXPECT_EQ(GetImageRectInflated(*image), CImageRect(9, 19, 12, 22));
    EXPECT_TRUE(IsPointOutsideRect(*image, CImagePoint(13, 20)));
    // These coordinates count from the image's own corner: (1, 1) is the black pixel that the
    // frame knows as (11, 21).
    EXPECT_TRUE(IsPixelWhite(*image, CImagePoint(-1, 0)));
    EXPECT_FALSE(IsPixelWhite(*image, CImagePoint(1, 1)));
    EXPECT_EQ(SubtractImageOrigin(*image, CImagePoint(11, 21)), CImagePoint(1, 1));
    Mrw::CPtr<CRecognizerImage> empty(new CRecognizerImage(CImageDescription(), 0, 1));
    // An empty image gives the reversed rectangle unchanged, without widening it by one pixel on
    // each side.
    EXPECT_EQ(GetImageRectInflated(*empty), CImageRect(32767, 32767, -32768, -32768));
}

TEST(RasterContourTools, StepsAndSidesOfAngles) {
    const struct {
        // Angles turn from x towards y, which grows downwards, so 90 steps to {0, 1}; 405 must
        // wrap to the same answers as 45.
        int angle;
        // Only exact multiples of 90 give a straight step in this table: angle 1 is already {1,
        // 1}.
        SUnitStep step;
        // The nearest side and the next nearest. Ties are fixed: 45 and -45 go to side 0, 135 to
        // side 1 and -135 to side 3.
        int side, second;
    } cases[] = {
        {0, {1, 0}, 0, 3},      {45, {1, 1}, 0, 1},    {46, {1, 1}, 1, 0},     {90, {0, 1}, 1, 0},
        {135, {-1, 1}, 1, 2},   {136, {-1, 1}, 2, 1},  {180, {-1, 0}, 2, 1},   {-180, {-1, 0}, 2, 1},
        {-45, {1, -1}, 0, 3},   {-46, {1, -1}, 3, 0},  {-90, {0, -1}, 3, 0},   {-135, {-1, -1}, 3, 2},
        {-136, {-1, -1}, 2, 3}, {1, {1, 1}, 0, 1},     {-179, {-1, -1}, 2, 3}, {405, {1, 1}, 0, 1},
    };
    for (auto c : cases) {
        EXPECT_EQ(AngleToStep(c.angle), c.step) << c.angle;
        EXPECT_EQ(AngleToSide(c.angle), c.side) << c.angle;
        EXPECT_EQ(AngleToSecondSide(c.angle), c.second) << c.angle;
    }
    EXPECT_EQ(OppositeSide(1), 3);
    EXPECT_THROW(OppositeSide(4), Mrw::CInternalError);
    EXPECT_EQ(MovePoint(CImagePoint(3, 3), 3), CImagePoint(3, 2));
    EXPECT_THROW(MovePoint(CImagePoint(3, 3), -1), Mrw::CInternalError);
}

TEST(RasterContourTools, CountsAndCentresAgainstThePixels) {
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        PixelSet set = RandomSet(rng, 4, 6, 20, 15);
        auto image = FromSet(set);
        int l = 2 + round % 7, t = 5 + round % 4;
        // Both corners belong to the rectangle, so it is at least 10 columns wide and 9 rows high.
        CImageRect r(l, t, l + 9 + round % 5, t + 8);
        int64_t n = 0, sx = 0, sy = 0;
        for (auto [x, y] : set)
            if (r.Contains(x, y)) {
                ++n;
                sx += x;
                sy += y;
            }
        EXPECT_EQ(CountBlackInRect(*image, r), n);
        // With no black pixel there is nothing to divide by; that case is tested separately below.
        if (n == 0) continue;
        const Mrw::CRect& ir = image->GetRect();
        // The mean is taken over offsets from the image's left edge. With left 4 and pixels in
        // columns 5, 6 and 6 the offsets sum to 5, and 4096 + 5 * 1024 / 3 gives 5802.
        EXPECT_EQ(GetBlackCentreX(*image, r).value, ir.left * 1024 + (sx - n * ir.left) * 1024 / n);
        EXPECT_EQ(GetBlackCentreY(*image, r).value, ir.top * 1024 + (sy - n * ir.top) * 1024 / n);
        CImagePoint c = GetBlackCentre(*image, r);
        // Whole-pixel centres round to nearest with halves upwards: a mean of 2.5 becomes 3.
        EXPECT_EQ(c.x, int(std::floor(double(sx) / n + 0.5)));
        EXPECT_EQ(c.y, int(std::floor(double(sy) / n + 0.5)));
    }
    auto image = Make({"#"}, 0, 0);
    EXPECT_EQ(CountBlackInRect(*image, CImageRect(5, 5, 8, 8)), 0);
    // Without black pixels the result is half the rectangle's extent, not its middle: four columns
    // give 2.0, which is 4 * 512 in 1024ths.
    EXPECT_EQ(GetBlackCentreX(*image, CImageRect(5, 5, 8, 9)).value, 4 * 512);
    EXPECT_EQ(GetBlackCentreY(*image, CImageRect(5, 5, 8, 9)).value, 5 * 512);
    EXPECT_EQ(CountHorizontalEdges(ContourTest::FromRows({"####", "####"})), 8);
    EXPECT_EQ(CountHorizontalEdges(ContourTest::FromRows({"##..", "..##"})), 8);
    // Three top edges, two bottom edges left open in the first row and one under the second row
    // make 6.
    EXPECT_EQ(CountHorizontalEdges(ContourTest::FromRows({"###.", ".#.."})), 6);
}

// Scans every boundary pixel of the top-level contours; the pixel of the greatest projection
// met first, and how often its coordinates come back with it.
struct SExtreme {
    CContour* contour = nullptr;
    int index = -1;
    int times = 0;
};
SExtreme Scan(CContourImage& contours, const CImageRect& r, int angle) {
    int c = CosDegreesFixed(angle), s = SinDegreesFixed(angle);
    SExtreme best;
    // Lower than any projection, so the first pixel inside r fills best before the equality branch
    // reads through best.contour.
    int64_t value = INT64_MIN;
    for (CContour* k : contours)
        for (int i = 0; i < k->GetPixelCount(); ++i) {
            CShortPair p = k->GetPixels()[i];
            if (!r.Contains(p.x, p.y)) continue;
            // The projection of the pixel on the direction of angle, in integers, so equal
            // projections compare exactly.
            int64_t v = int64_t(p.x) * c + int64_t(p.y) * s;
            if (v > value) {
                value = v;
                // A new maximum restarts the count. Another pixel with the same projection but
                // other coordinates neither replaces best nor is counted.
                best = {k, i, 1};
            } else if (v == value && p == best.contour->GetPixels()[best.index]) {
                ++best.times;
            }
        }
    return best;
}

TEST(RasterContourTools, ExtremeContourPixelAgainstAScanOfAllBoundaryPixels) {
    std::mt19937 rng(11);
    int doubledSeen = 0;
    for (int round = 0; round < 40; ++round) {
        auto image = FromSet(RandomSet(rng, 3, 2, 16, 12, 55));
        CContourImage& contours = image->GetContourImage();
        CImageRect r(3 + round % 5, 2 + round % 3, 14, 12);
        for (int angle = -179; angle <= 180; angle += 7) {
            SExtreme want = Scan(contours, r, angle);
            CContourPixel got = FindExtremeContourPixel(*image, r, angle);
            // Scan found no boundary pixel inside r, so the search must report an undefined result
            // too.
            if (!want.contour) {
                EXPECT_FALSE(got.IsDefined());
                continue;
            }
            ASSERT_TRUE(got.IsDefined());
            CShortPair p = want.contour->GetPixels()[want.index];
            // The coordinates must agree even where the choice of contour is ambiguous.
            EXPECT_EQ(got.contour->GetPixels()[got.index], p);
            if (want.times == 1) {
                EXPECT_EQ(got.contour, want.contour);
                EXPECT_EQ(got.index, want.index);
            } else {
                // A pixel on two contours: the contour whose step faces the direction.
                ++doubledSeen;
                CContour* k = nullptr;
                int i = 0;
                // The sides are tried from the one nearest the direction to the one farthest from
                // it, and || stops at the first hit. For angle 1 the order is 0, 1, 3, 2.
                ASSERT_TRUE(contours.FindContourByPixel(p, AngleToSide(angle), k, i) ||
                            contours.FindContourByPixel(p, AngleToSecondSide(angle), k, i) ||
                            contours.FindContourByPixel(p, OppositeSide(AngleToSecondSide(angle)), k, i) ||
                            contours.FindContourByPixel(p, OppositeSide(AngleToSide(angle)), k, i));
                EXPECT_EQ(got.contour, k);
                EXPECT_EQ(got.index, i);
            }
        }
    }
    // Makes sure that the random images really reached the branch for pixels met more than once.
    EXPECT_GT(doubledSeen, 0);
    // One pixel: every query finds it, index 0.
    auto one = Make({"#"}, 4, 4);
    for (int angle = -179; angle <= 180; angle += 30) {
        CContourPixel p = FindExtremeContourPixel(*one, CImageRect(0, 0, 10, 10), angle);
        ASSERT_TRUE(p.IsDefined());
        EXPECT_EQ(p.index, 0);
    }
    EXPECT_FALSE(FindExtremeContourPixel(*one, CImageRect(5, 5, 10, 10), 0).IsDefined());
}

TEST(RasterContourTools, WalksFromPointsReachTheContour) {
    // The ink covers columns 11 to 14 and rows 11 to 12 of the frame.
    auto image = Make({"......", ".####.", ".####.", "......"}, 10, 10);
    EXPECT_FALSE(FindContourFromInside(*image, CImagePoint(10, 10), 0).IsDefined());  // white
    CContourPixel right = FindContourFromInside(*image, CImagePoint(11, 11), 0);
    ASSERT_TRUE(right.IsDefined());
    EXPECT_EQ(*GetCheckedObjectItemPtr(right), CShortPair(14, 11));
    // Walking down from row 11, the last black pixel before the white is in row 12.
    CContourPixel down = FindContourFromInside(*image, CImagePoint(12, 11), 90);
    EXPECT_EQ(*GetCheckedObjectItemPtr(down), CShortPair(12, 12));
    // From outside: clipped onto the frame, then the first black pixel met.
    CContourPixel fromLeft = FindContourFromPoint(*image, CImagePoint(0, 12), 0, false);
    ASSERT_TRUE(fromLeft.IsDefined());
    EXPECT_EQ(*GetCheckedObjectItemPtr(fromLeft), CShortPair(11, 12));
    // The same start point looking left moves away from the image and meets nothing.
    EXPECT_FALSE(FindContourFromPoint(*image, CImagePoint(0, 12), 180, false).IsDefined());
    // This walk starts on ink and runs to the last black pixel, instead of stopping at the first
    // one.
    CContourPixel leaving = FindContourFromPoint(*image, CImagePoint(12, 12), 0, true);
    EXPECT_EQ(*GetCheckedObjectItemPtr(leaving), CShortPair(14, 12));
    EXPECT_FALSE(ClipPointToImage(*image, CImagePoint(30, 12), 0).IsDefined());
    // Looking left from column 30, the ray enters at column 16, one to the right of the image's
    // last column 15.
    EXPECT_EQ(ClipPointToImage(*image, CImagePoint(30, 12), 180), CImagePoint(16, 12));
    // A diagonal walk picks the move whose angle stays nearer the ray.
    EXPECT_EQ(ChooseStep(CImagePoint(0, 0), CImagePoint(0, 0), SUnitStep{1, 1}, 20), 0);
    EXPECT_EQ(ChooseStep(CImagePoint(0, 0), CImagePoint(0, 0), SUnitStep{1, 1}, 45), 1);
    EXPECT_THROW(ChooseStep(CImagePoint(0, 0), CImagePoint(0, 0), SUnitStep{0, 0}, 0), Mrw::CInternalError);
    // The sector search: the nearest pixel in the sector, found from the middle ray.
    auto ring = Make({".....", ".###.", ".#.#.", ".###.", "....."}, 0, 0);
    CContourPixel sector = FindContourInSector(*ring, CImagePoint(1, 1), 0, 90);
    ASSERT_TRUE(sector.IsDefined());
    // The middle ray leaves the ink into the hole at (1, 2): the hole's pixels are searched.
    EXPECT_EQ(*GetCheckedObjectItemPtr(sector), CShortPair(1, 2));
    // (1, 2) lies on the outer contour and on the hole's, so the coordinates alone would not show
    // which one was searched.
    EXPECT_FALSE(sector.contour->IsOuter());
    // Inside a block the middle ray's hit is followed back to the nearest pixel in the sector.
    auto block = Make({"#####", "#####", "#####", "#####"}, 0, 0);
    // The sector runs from 300 through 0 to 30, with its middle ray at 345. (4, 2) is one pixel
    // away at angle 0, hence inside.
    CContourPixel corner = FindContourInSector(*block, CImagePoint(3, 2), 300, 30);
    ASSERT_TRUE(corner.IsDefined());
    CShortPair c = *GetCheckedObjectItemPtr(corner);
    EXPECT_EQ(c, CShortPair(4, 2));
}

// Bars and rings of a known width, drawn into images.
PixelSet Bar(int length, int width, bool vertical) {
    PixelSet set;
    for (int a = 0; a < length; ++a)
        for (int b = 0; b < width; ++b) set.emplace(vertical ? 5 + b : 5 + a, vertical ? 5 + a : 5 + b);
    return set;
}
PixelSet Ring(double radius, int width) {
    PixelSet set;
    // The margin of 2 makes the scanned square contain the whole disc.
    int r = int(radius) + 2;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double d = std::hypot(x + 0.0, y + 0.0);
            // Along an axis this gives exactly width pixels: radius 30 and width 5 keep distances
            // 26 to 30. Adding 40 keeps the coordinates positive.
            if (d <= radius && d > radius - width) set.emplace(x + 40, y + 40);
        }
    return set;
}

TEST(RasterContourTools, StrokeWidthsOfBarsAndRingsOfKnownWidth) {
    for (int w : {2, 3, 5, 8}) {
        for (const PixelSet& set : {Bar(60, w, false), Bar(60, w, true), Ring(30, w)}) {
            auto image = FromSet(set);
            CImageRect all = image->GetBoundingRect();
            // Half a pixel of tolerance, since a ring's edge is stepped.
            EXPECT_NEAR(GetStrokeWidthInRect(*image, all).value / 1024.0, w, 0.5) << w;
            EXPECT_NEAR(image->GetContourImage().GetStrokeWidth().value / 1024.0, w, 0.5) << w;
        }
        // The local width across a bar, from a pixel of its long side.
        auto bar = FromSet(Bar(40, w, false));
        // The bar's top row is 5, so a walk down from (20, 0) lands on its upper long side.
        CContourPixel top = FindContourFromPoint(*bar, CImagePoint(20, 0), 90, false);
        ASSERT_TRUE(top.IsDefined());
        // The direction at the top side points down, into the ink, and the width is measured that
        // way.
        EXPECT_EQ(GetContourDirectionAt(*bar, top), 90);
        EXPECT_EQ(GetStrokeWidthAt(*bar, top).value, w * 1024) << w;
    }
    auto one = Make({"#"}, 0, 0);
    EXPECT_EQ(GetStrokeWidthAt(*one, CContourPixel(one->GetContourImage().GetFirstChild(), 0)).value, 1024);
    // A rectangle that misses the ink has width 0.
    EXPECT_EQ(GetStrokeWidthInRect(*one, CImageRect(3, 3, 4, 4)).value, 0);
}

}  // namespace
