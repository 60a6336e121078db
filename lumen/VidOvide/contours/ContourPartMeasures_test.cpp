#include "lumen/VidOvide/contours/ContourPartMeasures.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

TEST(ContourPartMeasures, MainDirectionOfOneStretchWalkedBothWays) {
    auto bar = Make({"#####"}, 3, 7);
    CContour* c = FirstContour(*bar);
    int16_t left = IndexOf(*c, {3, 7}), right = IndexOf(*c, {7, 7});
    CSingleContourPart rightwards(c, left, right), leftwards(c, right, left);
    EXPECT_EQ(GetMainDirection(rightwards), 0);
    EXPECT_EQ(GetMainDirection(leftwards), 180);
    EXPECT_EQ(rightwards.DirectionCache(), 0);
    CImageLine line = GetMainLine(rightwards);
    EXPECT_EQ(line.angle, 0);
    EXPECT_EQ(line.point.y, 7);
    auto column = Make({"#", "#", "#", "#"}, 2, 2);
    CContour* k = FirstContour(*column);
    CSingleContourPart down(k, IndexOf(*k, {2, 2}), IndexOf(*k, {2, 5})), up(k, IndexOf(*k, {2, 5}), IndexOf(*k, {2, 2}));
    EXPECT_EQ(GetMainDirection(down), 90);
    EXPECT_EQ(GetMainDirection(up), -90);
    EXPECT_EQ(GetMainLine(down).point.x, 2);
    // Every pixel in one place.
    auto dot = Make({"#"}, 4, 4);
    CSingleContourPart still(FirstContour(*dot));
    EXPECT_EQ(GetMainDirection(still), -32768);
    // A diagonal stretch: 45 degrees, and a line point on the diagonal.
    auto diagonal = Make({"#...", ".#..", "..#.", "...#"}, 0, 0);
    CContour* d = FirstContour(*diagonal);
    CSingleContourPart slope(d, IndexOf(*d, {0, 0}), IndexOf(*d, {3, 3}));
    EXPECT_EQ(GetMainDirection(slope), 45);
    CImagePoint on = GetMainLine(slope).point;
    EXPECT_EQ(on.x, on.y);
    EXPECT_THROW(GetMainDirection(CSingleContourPart()), Mrw::CInternalError);
}

TEST(ContourPartMeasures, ChordDeviationsAndArea) {
    auto bar = Make({"#####"}, 0, 0);
    CContour* c = FirstContour(*bar);
    CSingleContourPart straight(c, IndexOf(*c, {0, 0}), IndexOf(*c, {4, 0}));
    EXPECT_EQ(GetChordDeviationNegative(straight).value, 0);
    EXPECT_EQ(GetChordDeviationPositive(straight).value, 0);
    EXPECT_EQ(GetConcavityDepth(straight, true, CFixedNumber(-1024)).value, 0);
    EXPECT_EQ(GetConcavityDepth(straight, false, CFixedNumber(-1024)).value, 0);
    EXPECT_EQ(GetConcavityDepth(straight, false, CFixedNumber(0)).value, 0);
    // A closed part: its start and end pixel are one pixel of the outline.
    int16_t first = IndexOf(*c, {1, 0});
    int16_t again = first;
    for (int i = first + 1; i < c->GetPixelCount(); ++i)
        if (c->GetPixels()[i] == CShortPair(1, 0)) again = int16_t(i);
    ASSERT_NE(again, first);
    CSingleContourPart closed(c, first, again);
    EXPECT_EQ(GetChordDeviationNegative(closed).value, closed.GetLength() * 512);
    EXPECT_EQ(GetChordDeviationPositive(closed).value, closed.GetLength() * 512);
    // The left and bottom side of a block: the corner bulges 4 / sqrt 2 from the chord.
    auto block = Make({"#####", "#####", "#####", "#####", "#####"}, 0, 0);
    CContour* b = FirstContour(*block);
    CSingleContourPart corner(b, IndexOf(*b, {4, 4}), IndexOf(*b, {0, 0}));  // bottom leftwards, then up
    double neg = GetChordDeviationNegative(corner).value / 1024.0, pos = GetChordDeviationPositive(corner).value / 1024.0;
    EXPECT_NEAR(std::max(neg, pos), 4 / std::sqrt(2.0), 0.1);
    EXPECT_EQ(std::min(neg, pos), 0);
    EXPECT_GT(GetChordArea(corner).value, 0);
    // A part that crosses its chord has no chord area.
    auto s = Make({"..###", ".#...", "###.."}, 0, 0);
    CContour* z = FirstContour(*s);
    CSingleContourPart crossing(z, IndexOf(*z, {0, 2}), IndexOf(*z, {4, 0}));
    if (GetChordDeviationNegative(crossing).value != 0 && GetChordDeviationPositive(crossing).value != 0) {
        EXPECT_THROW(GetChordArea(crossing), Mrw::CInternalError);
    }
}

// Skylines of columns two pixels wide; the top of the outline from the top-left pixel to the
// top-right one.
TEST(ContourPartMeasures, ConcavityDepthAgainstOpenCVConvexityDefects) {
    int concave = 0;
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> height(2, 14);
    for (int round = 0; round < 30; ++round) {
        int columns = 4 + round % 6;
        std::vector<int> tops;
        std::vector<std::string> rows(16, std::string(size_t(columns * 2), '.'));
        for (int c = 0; c < columns; ++c) {
            int h = height(rng);
            tops.push_back(16 - h);
            for (int y = 16 - h; y < 16; ++y) rows[size_t(y)][size_t(2 * c)] = rows[size_t(y)][size_t(2 * c + 1)] = '#';
        }
        auto image = Make(rows, 0, 0);
        CContour* k = FirstContour(*image);
        CSingleContourPart top(k, IndexOf(*k, {0, tops.front()}), IndexOf(*k, {2 * columns - 1, tops.back()}));
        int ours = GetConcavityDepth(top, true, CFixedNumber(-1024)).value;
        // OpenCV sees the stretch closed far below it, so that only its upper side is hull.
        std::vector<cv::Point> points;
        for (int i = 0; i < top.GetPixelCount(); ++i) points.emplace_back(top.PixelAt(i).x, top.PixelAt(i).y);
        points.emplace_back(2 * columns - 1, 200);
        points.emplace_back(0, 200);
        std::vector<int> hull;
        cv::convexHull(points, hull, false, false);
        std::sort(hull.begin(), hull.end());
        std::vector<cv::Vec4i> defects;
        if (hull.size() > 3) cv::convexityDefects(points, hull, defects);
        double deepest = 0;
        for (const cv::Vec4i& d : defects) deepest = std::max(deepest, d[3] / 256.0);
        EXPECT_NEAR(ours / 1024.0, deepest, 1.0) << round;
        concave += deepest > 1.5;
        int sum = GetConcavityDepth(top, true, CFixedNumber(0)).value;
        EXPECT_GE(sum, ours);
        EXPECT_EQ(GetConcavityDepth(top, true, CFixedNumber(ours + 2048)).value, 0);
    }
    EXPECT_GT(concave, 15);
    auto dot = Make({"##"}, 0, 0);
    CSingleContourPart two(FirstContour(*dot));
    EXPECT_EQ(GetConcavityDepth(two, true, CFixedNumber(-1024)).value, 0);
    EXPECT_THROW(GetConcavityDepth(two, true, CFixedNumber(-512)), Mrw::CInternalError);
}

TEST(ContourPartMeasures, DominantLinesAndCentroids) {
    auto bar = Make({"##", "##", "##", "##", "##", "##", "##", "##", "##", "##"}, 5, 3);
    CSingleContourPart whole(FirstContour(*bar));
    CImageLine column = GetDominantColumnLine(whole, CFixedNumber(1024));
    EXPECT_EQ(column.angle, 90);
    EXPECT_TRUE(column.point.x == 5 || column.point.x == 6) << column.point.x;
    EXPECT_EQ(column.point.y, 3);
    EXPECT_FALSE(GetDominantColumnLine(whole, CFixedNumber(3 * 1024)).point.IsDefined());
    // Rows hold two pixels each: too few for half the width... of a bar one pixel wide.
    CImageLine row = GetDominantRowLine(whole, CFixedNumber(512));
    EXPECT_EQ(row.angle, 0);
    auto wide = Make({"##########", "##########"}, 5, 3);
    CImageLine r = GetDominantRowLine(CSingleContourPart(FirstContour(*wide)), CFixedNumber(1024));
    EXPECT_TRUE(r.point.y == 3 || r.point.y == 4);
    EXPECT_EQ(r.point.x, 5);
    // A peak three wide fails.
    auto block = Make({"###", "###", "###", "###", "###", "###"}, 0, 0);
    CContour* b = FirstContour(*block);
    EXPECT_TRUE(GetDominantRowLine(CSingleContourPart(b, IndexOf(*b, {0, 0}), IndexOf(*b, {2, 0})), CFixedNumber(0)).point.IsDefined());
    auto square = Make({"###", "###", "###"}, 10, 20);
    CSingleContourPart ring(FirstContour(*square));
    EXPECT_EQ(GetCentroidX(ring).value, 1024);
    EXPECT_EQ(GetCentroidY(ring).value, 1024);
}

TEST(ContourPartMeasures, NearestPointsAndKeyPointsOfTwoParts) {
    auto image = Make({"###...###", "###...###", "###...###"}, 0, 0);
    CContour* a = image->GetContourImage().GetFirstChild();
    CContour* b = a->GetNextSibling();
    ASSERT_NE(b, nullptr);
    CSingleContourPart pa(a), pb(b);
    CImageSegment near = GetNearestPoints(pa, pb);
    EXPECT_EQ(std::abs(near.first.x - near.second.x), 4);
    EXPECT_EQ(near.first.y, near.second.y);
    CImageSegment key = GetNearestKeyPoints(pa, pb);
    EXPECT_TRUE(IsPixelBlackAt(*image, key.first));
    EXPECT_TRUE(IsPixelBlackAt(*image, key.second));
    double d = std::hypot(key.first.x - key.second.x, key.first.y - key.second.y);
    EXPECT_LE(d, 4.0 + 1.0);
    EXPECT_THROW(GetNearestKeyPoints(pa, CSingleContourPart()), Mrw::CInternalError);
}


// Our rule for the key points, built the other way round: steps are first handed to the
// boundary pixels that own them (the chain's last steps may circle pixel 0 again; that
// duplicate owns them and is no pixel of any part), then the part's pixels are walked in
// part order. Each crack point is mapped to the black pixel on the right of the step that
// leaves it.
struct SRefPoint {
    CShortPair point;
    int leaving;
};

std::vector<SRefPoint> ReferenceCrackPoints(const CSingleContourPart& part) {
    const CContour& c = *part.GetContour();
    const uint8_t* codes = c.GetCodes();
    int n = c.GetPixelCount(), count = c.GetCodeCount();
    std::vector<std::vector<int>> owned(size_t(n) + 1);
    std::vector<CShortPair> at(static_cast<size_t>(count));
    int x = c.GetStartPoint().x, y = c.GetStartPoint().y, owner = -1;
    for (int s = 0; s < count; ++s) {
        if (s == 0 || codes[s] != ((codes[s - 1] + 1) & 3)) ++owner;
        owned[size_t(owner)].push_back(s);
        at[size_t(s)] = CShortPair(x, y);
        x += ContourCodes::kStepX[codes[s]];
        y += ContourCodes::kStepY[codes[s]];
    }
    std::vector<SRefPoint> out;
    int m = part.GetPixelCount();
    for (int k = 0; k < m; ++k) {
        const std::vector<int>& steps = owned[size_t(part.IndexAt(k))];
        for (size_t t = 0; t < steps.size(); ++t) {
            int s = steps[t], next = (s + 1) % count;
            if (k == 0 && t == 0 && codes[s] >= 2) out.push_back({at[size_t(s)], s});
            if (k == m - 1 && codes[next] <= 1) continue;
            out.push_back({at[size_t(next)], next});
        }
    }
    return out;
}

CShortPair ReferencePixel(const CSingleContourPart& part, const SRefPoint& p) {
    int code = part.GetContour()->GetCodes()[p.leaving];
    return CShortPair(p.point.x + ContourCodes::kRightX[code], p.point.y + ContourCodes::kRightY[code]);
}

int64_t Squared(CShortPair a, CShortPair b) { return int64_t(a.x - b.x) * (a.x - b.x) + int64_t(a.y - b.y) * (a.y - b.y); }

CImageSegment ReferenceKeyPoints(const CSingleContourPart& a, const CSingleContourPart& b) {
    std::vector<SRefPoint> la = ReferenceCrackPoints(a), lb = ReferenceCrackPoints(b);
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < la.size(); ++i)
        for (size_t j = 0; j < lb.size(); ++j)
            if (Squared(la[i].point, lb[j].point) < Squared(la[bi].point, lb[bj].point)) bi = i, bj = j;
    CShortPair pa = ReferencePixel(a, la[bi]), pb = ReferencePixel(b, lb[bj]);
    if (pa == la[bi].point && pb == lb[bj].point) return {pa, pb};
    if (bi > 0 && Squared(ReferencePixel(a, la[bi - 1]), pb) < Squared(pa, pb)) pa = ReferencePixel(a, la[bi - 1]);
    if (bj > 0 && Squared(ReferencePixel(b, lb[bj - 1]), pa) < Squared(pa, pb)) pb = ReferencePixel(b, lb[bj - 1]);
    return {pa, pb};
}

bool IsBoundaryPixel(const CContour& c, CShortPair p) {
    for (int i = 0; i < c.GetPixelCount(); ++i)
        if (c.GetPixels()[i] == p) return true;
    return false;
}

TEST(ContourPartMeasures, KeyPointsFollowTheStatedRule) {
    std::mt19937 rng(45);
    int pairs = 0, wrapping = 0, empty = 0;
    for (int round = 0; round < 60; ++round) {
        PixelSet set = RandomSet(rng, 0, 0, 6 + round % 7, 5 + round % 5, 55);
        PixelSet other = RandomSet(rng, 10 + round % 4, round % 3, 5 + round % 4, 6, 60);
        set.insert(other.begin(), other.end());
        auto image = FromSet(set);
        std::vector<CContour*> contours;
        for (CContour* c = image->GetContourImage().GetFirstChild(); c; c = c->GetNextSibling()) {
            contours.push_back(c);
            for (CContour* hole : *c) contours.push_back(hole);
        }
        ASSERT_GE(contours.size(), 2u);
        auto randomPart = [&](CContour* c) {
            int n = c->GetPixelCount();
            std::uniform_int_distribution<int> index(0, n - 1);
            switch (rng() % 3) {
                case 0: return CSingleContourPart(c);
                default: return CSingleContourPart(c, int16_t(index(rng)), int16_t(index(rng)));
            }
        };
        for (int t = 0; t < 30; ++t) {
            CContour* ca = contours[rng() % contours.size()];
            CContour* cb = contours[rng() % contours.size()];
            CSingleContourPart a = randomPart(ca), b = randomPart(cb);
            wrapping += a.GetStart() > a.GetEnd();
            if (ReferenceCrackPoints(a).empty() || ReferenceCrackPoints(b).empty()) {
                // One pixel along a straight edge leaves no crack point.
                EXPECT_THROW(GetNearestKeyPoints(a, b), Mrw::CInternalError);
                ++empty;
                continue;
            }
            CImageSegment ours = GetNearestKeyPoints(a, b), ref = ReferenceKeyPoints(a, b);
            ASSERT_EQ(ours.first, ref.first) << round << " " << t;
            ASSERT_EQ(ours.second, ref.second) << round << " " << t;
            // Black pixels of the two outlines, never the white ones beside them.
            EXPECT_TRUE(set.count({ours.first.x, ours.first.y}) && IsBoundaryPixel(*ca, ours.first));
            EXPECT_TRUE(set.count({ours.second.x, ours.second.y}) && IsBoundaryPixel(*cb, ours.second));
            ++pairs;
        }
    }
    EXPECT_GT(wrapping, 300);
    EXPECT_GT(empty, 0);
    EXPECT_GT(pairs, 1000);
}

}  // namespace
