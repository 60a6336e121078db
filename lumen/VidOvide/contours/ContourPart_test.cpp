#include "lumen/VidOvide/contours/ContourPart.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

TEST(ContourPart, OnePixelStrokeWidthUnderBothRules) {
    // P = 0, A = 1: (P + 4)^2 - 4A = 12 gives (4096 - 3547) / 4; with 16A, X = 0 gives 1.0.
    EXPECT_EQ(StrokeWidthFromPerimeterAndArea(0, 1, kNarrowStrokeAreaFactor).value, 137);
    EXPECT_EQ(StrokeWidthFromPerimeterAndArea(0, 1, kImageStrokeAreaFactor).value, 1024);
    auto one = Make({"#"}, 3, 3);
    CSingleContourPart part(FirstContour(*one));
    EXPECT_EQ(part.GetStrokeWidth().value, 1024);
    EXPECT_EQ(part.GetStrokeWidth(), one->GetContourImage().GetStrokeWidth());
    EXPECT_EQ(CSingleContourPart().GetStrokeWidth(), kUndefinedFixed);
}

TEST(ContourPart, StrokeWidthCountsTheHolesAndNotTheStretch) {
    auto ring = Make({"######", "######", "##..##", "##..##", "######", "######"}, 0, 0);
    CContour* outer = FirstContour(*ring);
    CSingleContourPart whole(outer), piece(outer, 2, 5);
    EXPECT_EQ(whole.GetStrokeWidth(), piece.GetStrokeWidth());
    EXPECT_EQ(whole.GetStrokeWidth(), ring->GetContourImage().GetStrokeWidth());
    EXPECT_NEAR(whole.GetStrokeWidth().value / 1024.0, 2.0, 0.5);
}

TEST(ContourPart, WholeAndWrappingPartsCountContainAndBound) {
    auto image = Make({"####.", "####.", ".....", "....#"}, 10, 10);
    CContour* block = FirstContour(*image);
    CContour* dot = block->GetNextSibling();
    ASSERT_NE(dot, nullptr);
    int n = block->GetPixelCount();
    CSingleContourPart whole(block);
    EXPECT_EQ(whole.GetStart(), 0);
    EXPECT_EQ(whole.GetEnd(), n - 1);
    EXPECT_EQ(whole.GetPixelCount(), n);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(whole.Contains(CContourPixel(block, i)));
    EXPECT_FALSE(whole.Contains(CContourPixel(dot, 0)));
    EXPECT_EQ(whole.GetRect(), CImageRect(10, 10, 13, 11));
    EXPECT_EQ(whole.GetRect(), whole.GetRect());
    // Pixels 0 (13,11) .. 3 (10,11) along the bottom, 4 (10,10) .. 7 (13,10) along the top:
    // the wrap from 6 to 1 walks (12,10), (13,10), (13,11), (12,11).
    CSingleContourPart wrap(block, 6, 1);
    EXPECT_EQ(wrap.GetPixelCount(), n - 6 + 1 + 1);
    EXPECT_EQ(wrap.GetRect(), CImageRect(12, 10, 13, 11));
    EXPECT_TRUE(wrap.Contains(CContourPixel(block, 0)));
    EXPECT_TRUE(wrap.Contains(CContourPixel(block, 7)));
    EXPECT_FALSE(wrap.Contains(CContourPixel(block, 3)));
    // A part whose start equals its end contains the whole contour.
    CSingleContourPart closed(block, 2, 2);
    EXPECT_EQ(closed.GetPixelCount(), 1);
    EXPECT_TRUE(closed.Contains(CContourPixel(block, 5)));
    EXPECT_TRUE(wrap.Overlaps(CSingleContourPart(block, 1, 3)));
    EXPECT_FALSE(wrap.Overlaps(CSingleContourPart(block, 2, 4)));
    EXPECT_FALSE(wrap.Overlaps(CSingleContourPart(dot)));
    EXPECT_THROW(CSingleContourPart(CContourPixel(block, 0), CContourPixel(dot, 0)), Mrw::CInternalError);
    EXPECT_EQ(whole.GetLength(), block->GetArcLength(0, n - 1));
    EXPECT_EQ(MakeContourPart(CContourPixel(block, 1), CContourPixel(block, 4))->GetPixelCount(), 4);
    EXPECT_FALSE(MakeContourPart(CContourPixel(block, 1), CContourPixel(block, 1))->IsDefined());
    EXPECT_FALSE(MakeContourPart(CContourPixel(block, 1), CContourPixel(dot, 0))->IsDefined());
    EXPECT_THROW(CSingleContourPart().GetRect(), Mrw::CInternalError);
    EXPECT_THROW(CSingleContourPart().GetContourImage(), Mrw::CInternalError);
    EXPECT_FALSE(CSingleContourPart().IsDefined());
}

TEST(ContourPart, DistancesAndNearestPixels) {
    auto image = Make({"###", "###", "###"}, 100, 100);
    CSingleContourPart part(FirstContour(*image));
    EXPECT_EQ(part.GetDistance(CImagePoint(2100, 101)).value, 32767 * 32);
    EXPECT_EQ(part.GetDistance(CImagePoint(105, 101)).value, 3 * 32 * 32);
    EXPECT_EQ(part.GetDistance(CImagePoint(101, 101)).value, 32 * 32);
    // (101, 101) is one step from four boundary pixels; the first in part order wins
    // (the walk starts at the bottom right and runs left along the bottom).
    CContourPixel nearest = part.GetNearestPixel(CImagePoint(101, 101));
    EXPECT_EQ(nearest.index, 1);
    EXPECT_EQ(*GetCheckedObjectItemPtr(nearest), CShortPair(101, 102));
    CSingleContourPart later(FirstContour(*image), 2, 7);
    EXPECT_EQ(*GetCheckedObjectItemPtr(later.GetNearestPixel(CImagePoint(101, 101))), CShortPair(100, 101));
    EXPECT_FALSE(CSingleContourPart().GetNearestPixel(CImagePoint(0, 0)).IsDefined());
    // Only pixels whose outline runs within 45 degrees of the angle: down the right side.
    CContourPixel down = part.GetNearestPixelWithDirection(CImagePoint(100, 101), 90);
    ASSERT_TRUE(down.IsDefined());
    EXPECT_EQ(GetCheckedObjectItemPtr(down)->x, 102);
    EXPECT_FALSE(CSingleContourPart(FirstContour(*image), 0, 1).GetNearestPixelWithDirection(CImagePoint(0, 0), 0).IsDefined());
    // The sector seen from the centre towards the upper right.
    CContourPixel sector = part.GetNearestPixelInSector(CImagePoint(101, 101), -90, 0);
    ASSERT_TRUE(sector.IsDefined());
    CShortPair s = *GetCheckedObjectItemPtr(sector);
    EXPECT_TRUE(s.x >= 101 && s.y <= 101) << s.x << "," << s.y;
    EXPECT_FALSE(CSingleContourPart(FirstContour(*image), 3, 5).GetNearestPixelInSector(CImagePoint(101, 101), 80, 100).IsDefined());
}

TEST(ContourPart, PixelOnRayInsideARingIsTheNearestCrossingAhead) {
    auto ring = Make({"#######", "#.....#", "#.....#", "#.....#", "#######"}, 0, 0);
    CSingleContourPart outer(FirstContour(*ring));
    CContourPixel right = outer.GetPixelOnRay(CImagePoint(2, 2), 0);
    ASSERT_TRUE(right.IsDefined());
    EXPECT_EQ(*GetCheckedObjectItemPtr(right), CShortPair(6, 2));
    CContourPixel left = outer.GetPixelOnRay(CImagePoint(4, 2), 180);
    EXPECT_EQ(*GetCheckedObjectItemPtr(left), CShortPair(0, 2));
    CContourPixel up = outer.GetPixelOnRay(CImagePoint(3, 2), -90);
    EXPECT_EQ(*GetCheckedObjectItemPtr(up), CShortPair(3, 0));
    EXPECT_FALSE(CSingleContourPart(FirstContour(*ring), 10, 13).GetPixelOnRay(CImagePoint(3, 2), 90).IsDefined());
}

TEST(ContourPart, ExtremePixelsAndExtents) {
    auto image = Make({"..#..", ".###.", "#####"}, 20, 30);
    CSingleContourPart part(FirstContour(*image));
    EXPECT_EQ(*GetCheckedObjectItemPtr(part.GetExtremePixel(-90)), CShortPair(22, 30));
    EXPECT_EQ(*GetCheckedObjectItemPtr(part.GetExtremePixel(0)), CShortPair(24, 32));
    EXPECT_EQ(*GetCheckedObjectItemPtr(part.GetExtremePixel(180)), CShortPair(20, 32));
    EXPECT_FALSE(part.GetExtremePixelInRect(0, CImageRect(0, 0, 5, 5)).IsDefined());
    EXPECT_THROW(part.GetExtremePixelInRect(-32768, part.GetRect()), Mrw::CInternalError);
    EXPECT_EQ(part.GetExtent(0).value, 4 * 1024);
    EXPECT_EQ(part.GetExtent(90).value, 2 * 1024);
    EXPECT_NEAR(part.GetExtent(45).value / 1024.0, 4 / std::sqrt(2.0), 0.05);
    // A one-pixel-wide line: the outline passes each inner pixel twice, and the side facing
    // the direction decides which contour answers.
    auto line = Make({"#####", "..#..", "..#.."}, 0, 0);
    CSingleContourPart stroke(FirstContour(*line));
    CContourPixel bottom = stroke.GetExtremePixel(90);
    EXPECT_EQ(*GetCheckedObjectItemPtr(bottom), CShortPair(2, 2));
    CContourPixel right = stroke.GetExtremePixel(0);
    EXPECT_EQ(*GetCheckedObjectItemPtr(right), CShortPair(4, 0));
    // The top row at -90: (1, 0) is met first and met again; the step on its top edge,
    // pixel 4, answers.
    CContourPixel top = stroke.GetExtremePixel(-90);
    EXPECT_EQ(*GetCheckedObjectItemPtr(top), CShortPair(1, 0));
    EXPECT_EQ(top.index, 4);
    // The part from pixel 5 on meets the top row first at (2, 0), once.
    EXPECT_EQ(CSingleContourPart(FirstContour(*line), 5, 9).GetExtremePixel(-90).index, 5);
}

// Extreme pixels of whole contours against a scan of their pixels, twice-met pixels decided
// by the raster-to-contour map.
TEST(ContourPart, ExtremePixelInRectAgainstAScan) {
    std::mt19937 rng(17);
    for (int round = 0; round < 25; ++round) {
        auto image = FromSet(RandomSet(rng, 0, 0, 14, 10, 55));
        for (CContour* c = image->GetContourImage().GetFirstChild(); c; c = image->GetContourImage().NextContour(c)) {
            CSingleContourPart part(c);
            CImageRect r(round % 4, round % 3, 12, 9);
            for (int angle = -180; angle <= 180; angle += 15) {
                int64_t cs = CosDegreesFixed(angle), sn = SinDegreesFixed(angle), best = INT64_MIN;
                int bestIndex = -1, times = 0;
                for (int i = 0; i < c->GetPixelCount(); ++i) {
                    CShortPair p = c->GetPixels()[i];
                    if (!r.Contains(p.x, p.y)) continue;
                    int64_t v = p.x * cs + p.y * sn;
                    if (v > best) {
                        best = v;
                        bestIndex = i;
                        times = 1;
                    } else if (v == best && p == c->GetPixels()[bestIndex]) {
                        ++times;
                    }
                }
                CContourPixel got = part.GetExtremePixelInRect(angle, r);
                if (bestIndex < 0) {
                    EXPECT_FALSE(got.IsDefined());
                    continue;
                }
                ASSERT_TRUE(got.IsDefined());
                EXPECT_EQ(got.contour->GetPixels()[got.index], c->GetPixels()[bestIndex]);
                if (times == 1) { EXPECT_EQ(got.index, bestIndex); }
            }
        }
    }
}

struct CRecordingCanvas : IContourDrawing {
    std::vector<CShortPair> points;
    int calls = 0;
    void DrawPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count) override {
        ++calls;
        EXPECT_EQ(args.pen, 7u);
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < arrays[i]->GetSize(); ++k) points.push_back((*arrays[i])[k]);
    }
};

TEST(ContourPart, DrawHandsThePixelsToTheCanvas) {
    auto image = Make({"##", "##"}, 0, 0);
    CSingleContourPart part(FirstContour(*image), 1, 3);
    CRecordingCanvas canvas;
    part.Draw(&canvas, 7, 1, 0, 0);
    EXPECT_EQ(canvas.calls, 1);
    EXPECT_EQ(canvas.points, (std::vector<CShortPair>{{0, 1}, {0, 0}, {1, 0}}));
    CSingleContourPart(FirstContour(*image), 2, 2).Draw(&canvas, 7, 1, 0, 0);  // one pixel
    CSingleContourPart().Draw(&canvas, 7, 1, 0, 0);
    EXPECT_EQ(canvas.calls, 1);
    part.Draw(&NoContourDrawing(), 7, 1, 0, 0);
    EXPECT_THROW(part.Draw(nullptr, 7, 1, 0, 0), Mrw::CInternalError);
}

}  // namespace
