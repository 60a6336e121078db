// The cut finder: its profiles against column statistics counted pixel by pixel, the
// smoothing, the thresholds, and the places where cuts may and may not fall.
#include "lumen/page/CutFinder.h"

#include <gtest/gtest.h>

#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/page/InternalErrorAt_test.h"
#include "platform/Marrow/Exception.h"

namespace {

// An image of boxes: each {left, right, top, bottom} is black.
Pixels Boxes(int w, int h, std::initializer_list<std::array<int, 4>> boxes) {
    Pixels px(w, h);
    for (const auto& b : boxes)
        for (int y = b[2]; y < b[3]; ++y)
            for (int x = b[0]; x < b[1]; ++x) px.set(x, y);
    return px;
}

TEST(CutFinder, ProfilesMatchColumnStatistics) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        int w = 1 + int(rng() % 90), h = 1 + int(rng() % 40);
        Pixels px = RandomPixels(rng, w, h, int(rng() % 80));
        CCutFinder f(Encode(px), 30, h, 1, 1);
        for (int x = 0; x < w; ++x) {
            int black = 0, links = 0, top = 0, bottom = 0, changes = 0;
            for (int y = 0; y < h; ++y) {
                black += px.at(x, y);
                links += px.at(x, y) && px.at(x + 1, y);
                if (px.at(x, y) != px.at(x, y - 1)) ++changes;
            }
            if (px.at(x, h - 1)) ++changes;
            for (int y = 0; y < h; ++y)
                if (px.at(x, y)) {
                    top = h - y;
                    break;
                }
            for (int y = h - 1; y >= 0; --y)
                if (px.at(x, y)) {
                    bottom = y + 1;
                    break;
                }
            if (x == w - 1) links = 0;
            ASSERT_EQ(f.GetProjection()[x], black) << round << " x " << x;
            ASSERT_EQ(f.GetLinks()[x], links) << round << " x " << x;
            ASSERT_EQ(f.GetTop()[x], top) << round << " x " << x;
            ASSERT_EQ(f.GetBottom()[x], bottom) << round << " x " << x;
            ASSERT_EQ(f.GetCrossings()[x], changes) << round << " x " << x;
        }
    }
}

TEST(CutFinder, SmoothingOrderAndLevels) {
    EXPECT_EQ(CCutFinder::SmoothingPasses(4, 100), (std::vector<int>{1, 2, 1, 4, 1, 2, 1}));
    EXPECT_EQ(CCutFinder::SmoothingPasses(1, 100), (std::vector<int>{1}));
    // Too narrow for the pass at distance 4: the smoothing ends there.
    EXPECT_EQ(CCutFinder::SmoothingPasses(4, 7), (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(CCutFinder::SmoothingPasses(4, 1).empty());
    struct {
        int h, n;
    } levels[] = {{31, 1}, {32, 2}, {40, 2}, {63, 2}, {64, 4}, {100, 4}, {127, 4}, {128, 8}, {255, 8}};
    for (auto c : levels) EXPECT_EQ(CCutFinder::SmoothingLevel(c.h), c.n) << c.h;
}

TEST(CutFinder, SmoothingRemovesNarrowPeaksAndKeepsValleys) {
    // Ink 20 rows high with one column of a single pixel (a valley) and one column 1 pixel
    // taller than its neighbours on both sides (a peak).
    Pixels px = Boxes(30, 24, {{2, 10, 2, 22}, {10, 11, 21, 22}, {11, 28, 2, 22}, {20, 21, 0, 2}});
    CCutFinder f(Encode(px), 20, 22, 1, 1);
    EXPECT_EQ(f.GetProjection()[20], 22);
    EXPECT_EQ(f.GetSmoothedProjection()[20], 20);
    EXPECT_EQ(f.GetSmoothedProjection()[10], 1);
    // A one-column image is left as it is.
    CCutFinder narrow(Encode(Boxes(1, 5, {{0, 1, 1, 3}})), 64, 4, 1, 1);
    EXPECT_EQ(narrow.GetSmoothedProjection()[0], 2);
}

TEST(CutFinder, Thresholds) {
    struct {
        int h, dense, valleyMax, dipReach, dipRise, near, wideCeiling, merge;
    } cases[] = {
        {31, 16, 31, 9, 6, 6, 11, 3},
        {40, 20, 40, 12, 8, 8, 14, 5},
        {100, 50, 100, 30, 20, 20, 35, 12},
    };
    for (auto c : cases) {
        auto t = CCutFinder::ComputeThresholds(c.h);
        EXPECT_EQ(t.dense, c.dense) << c.h;
        EXPECT_EQ(t.valleyMax, c.valleyMax) << c.h;
        EXPECT_EQ(t.dipReach, c.dipReach) << c.h;
        EXPECT_EQ(t.dipRise, c.dipRise) << c.h;
        EXPECT_EQ(t.near, c.near) << c.h;
        EXPECT_EQ(t.wideCeiling, c.wideCeiling) << c.h;
        EXPECT_EQ(t.mergeDistance, c.merge) << c.h;
    }
}

// Checks every cut of a finder against the rules that hold for any line.
void CheckCuts(const CCutFinder& f, const Pixels& px, const char* what) {
    const int w = px.w;
    auto blank = [&](int x) { return f.GetProjection()[x] == 0; };
    const int te = f.GetThresholds().near;
    for (int i = 0; i < f.GetCutCount(); ++i) {
        const CCut& c = f.GetCut(i);
        ASSERT_GT(c.position, 0) << what;
        ASSERT_LT(c.position, w - 1 + 1) << what;
        ASSERT_FALSE(blank(c.position - 1) && blank(c.position)) << what << " cut " << c.position;
        if (i > 0) { ASSERT_LT(f.GetCut(i - 1).position, c.position) << what; }
        if (c.kind == CUT_VALLEY_BORDER) {
            if (i > 0) { EXPECT_GE(c.position - f.GetCut(i - 1).position, te) << what; }
            if (i + 1 < f.GetCutCount()) { EXPECT_GE(f.GetCut(i + 1).position - c.position, te) << what; }
        }
    }
}

TEST(CutFinder, CutsStayInsideInkedColumns) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        int w = 2 + int(rng() % 150), h = 8 + int(rng() % 60);
        Pixels px = RandomPixels(rng, w, h, 10 + int(rng() % 60));
        // Blank bands between letters.
        for (int k = 0; k < 4; ++k) {
            int x0 = int(rng() % w), x1 = std::min(w, x0 + 1 + int(rng() % 12));
            for (int x = x0; x < x1; ++x)
                for (int y = 0; y < h; ++y) px.set(x, y, false);
        }
        CCutFinder f(Encode(px), h - 2, h - 3, 1, 1);
        f.FindCuts();
        CheckCuts(f, px, "random");
        for (int i = 0; i < f.GetCutCount(); ++i) ASSERT_LT(f.GetCut(i).position, w - 1);
    }
}

TEST(CutFinder, BlankGapGetsNoCutInsideAndTouchingPairIsCut) {
    // Two letters 30 rows high, a blank gap of 12 columns, then two letters joined by a
    // 2-row bridge at the base.
    Pixels px = Boxes(120, 40, {{5, 25, 5, 35}, {37, 57, 5, 35}, {57, 67, 32, 34}, {67, 90, 5, 35}});
    CCutFinder f(Encode(px), 30, 35, 1, 1);
    f.FindCuts();
    CheckCuts(f, px, "boxes");
    bool bridgeCut = false;
    for (int i = 0; i < f.GetCutCount(); ++i) {
        int x = f.GetCut(i).position;
        EXPECT_FALSE(x > 25 && x < 37) << "cut inside the blank gap at " << x;
        bridgeCut = bridgeCut || (x >= 57 && x <= 67);
    }
    EXPECT_TRUE(bridgeCut);
}

TEST(CutFinder, InsertCutAndNearestCut) {
    Pixels px = Boxes(100, 20, {{0, 100, 5, 15}});
    CCutFinder f(Encode(px), 10, 15, 1, 1);
    f.FindCuts();
    f.Cuts().SetSize(0);
    EXPECT_EQ(f.FindNearestCut(50, false), -1);
    f.InsertCut(20, CUT_INSERTED);
    f.InsertCut(40, CUT_INSERTED);
    f.InsertCut(30, CUT_VALLEY);
    f.InsertCut(41, CUT_INSERTED);  // within one column of 40: nothing
    f.InsertCut(19, CUT_INSERTED);
    ASSERT_EQ(f.GetCutCount(), 3);
    EXPECT_EQ(f.GetCut(0).position, 20);
    EXPECT_EQ(f.GetCut(1).position, 30);
    EXPECT_EQ(f.GetCut(2).position, 40);
    EXPECT_EQ(f.GetCut(1).simple, 1);
    EXPECT_NE(f.GetCut(0).group, f.GetCut(1).group);
    ExpectInternalErrorAt([&] { f.InsertCut(101, CUT_INSERTED); }, "Lumen/Cutfind", 539);
    ExpectInternalErrorAt([&] { f.InsertCut(-1, CUT_INSERTED); }, "Lumen/Cutfind", 539);
    struct {
        int x;
        bool skip;
        int index;
    } cases[] = {
        {0, false, 0},   {20, false, 0},  {24, false, 0}, {25, false, 1},  // a tie goes right
        {26, false, 1},  {35, false, 2},  {39, false, 2}, {99, false, 2},
        {25, true, 1},   {31, true, 2},   {5, true, 0},  // 31: only an inserted cut lies right of it
    };
    for (auto c : cases) EXPECT_EQ(f.FindNearestCut(c.x, c.skip), c.index) << c.x << " " << c.skip;
}

TEST(CutFinder, RefinementPrefersTheSeamNextToBlank) {
    // A border cut started on the bridge, a blank column within reach: the refinement moves
    // it to the seam beside the blank column, the cheapest place there is.
    Pixels px = Boxes(60, 30, {{5, 20, 2, 28}, {20, 30, 26, 28}, {31, 50, 2, 28}});
    CCutFinder f(Encode(px), 26, 28, 10, 1);
    f.FindCuts();
    bool seam = false;
    for (int i = 0; i < f.GetCutCount(); ++i) {
        int x = f.GetCut(i).position;
        seam = seam || x == 30 || x == 31;
        EXPECT_GT(x, 0);
        EXPECT_LT(x, 59);
    }
    EXPECT_TRUE(seam);
}

TEST(CutFinder, EmptyImageIsAnInternalError) {
    EXPECT_THROW(CCutFinder(CRLEImage(), 10, 5, 1, 1), Mrw::CInternalError);
}

}  // namespace
