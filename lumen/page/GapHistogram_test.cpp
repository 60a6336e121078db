// The gap histogram's two builds and the word-space thresholds read from it.
#include "lumen/page/GapHistogram.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/Marrow/Exception.h"

namespace {

// Intervals for the given gap widths: a margin gap first and last, letters 10 wide.
std::vector<CGapInterval> GapsOf(const std::vector<int>& widths) {
    // Returns two intervals more than there are widths; the margins bound the range and are not
    // counted as gaps.
    std::vector<CGapInterval> v;
    int x = 0;
    v.push_back({0, 2});
    x = 2;
    for (int w : widths) {
        x += 10;
        v.push_back({int16_t(x), int16_t(x + w)});
        x += w;
    }
    x += 10;
    v.push_back({int16_t(x), int16_t(x + 2)});
    return v;
}

CGapHistogram Build(const std::vector<int>& widths, int n, uint32_t flags = 0, int offset = 0) {
    CGapHistogram h;
    h.flags = flags;
    auto v = GapsOf(widths);
    // Index 0 and the last index are the margins, so exactly the given widths are counted.
    h.BuildFromIntervals(n, offset, v.data(), 0, int(v.size()) - 1);
    return h;
}

TEST(GapHistogram, FewerThanFiveWidthsAreNeverSpread) {
    std::vector<int> widths;
    // Widths 0, 4, 8 and 12, five times each: enough gaps for the spreading test, but one distinct
    // width short of the five it needs.
    for (int k = 0; k < 20; ++k) widths.push_back(4 * (k % 4));
    CGapHistogram h = Build(widths, 20);
    EXPECT_EQ(h.size, 30);
    EXPECT_EQ(h.bins[0], 5);
    EXPECT_EQ(h.bins[1], 0);
    EXPECT_EQ(h.bins[5], 0);
    EXPECT_EQ(h.total, 20);
    EXPECT_EQ(h.gapCount, 20);
}

TEST(GapHistogram, QuantizedWidthsAreSpread) {
    std::vector<int> widths;
    // Five distinct widths, three times each, all multiples of 4 but not of 8, so the step found
    // is 4.
    for (int k = 0; k < 15; ++k) widths.push_back(4 * (k % 5));
    CGapHistogram h = Build(widths, 20);
    for (int b : {0, 4, 8, 12, 16}) {
        for (int t = 1; t < 4; ++t) EXPECT_EQ(h.bins[size_t(b + t)], h.bins[size_t(b)]) << b + t;
        EXPECT_EQ(h.bins[size_t(b)], 3);
    }
    // Each of the 15 gaps now counts in four bins, and the total follows the bins.
    EXPECT_EQ(h.total, 15 * 4);
    // Widths at odd places too: not spread.
    widths.push_back(3);
    // The added width 3 fails the step of 2 at once, so bin 5 stays empty although bin 4 is
    // filled.
    CGapHistogram odd = Build(widths, 20);
    EXPECT_EQ(odd.bins[5], 0);
}

TEST(GapHistogram, SmallGapsAreClearedWhenTheyDominate) {
    // 12 gaps of width 0 to 3 among 20, line height 30: cleared while the black extent stays
    // below 8.
    std::vector<int> widths = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 9, 11, 14, 17, 20, 23, 26, 29};
    for (int extent : {7, 8}) {
        CGapHistogram h;
        h.flags = GAP_HISTOGRAM_SMALL_GAPS;
        auto v = GapsOf(widths);
        // Letters as wide as gives the wanted black extent (in units of 30).
        int x = 0;
        // 22 intervals have 21 letters between them. Extent 7 gives letters of 11 and 231 / 30 =
        // 7; extent 8 gives letters of 12 and 252 / 30 = 8.
        int letter = (extent * 30) / int(v.size() - 1) + 1;
        for (auto& g : v) {
            int w = g.end - g.start;
            g.start = int16_t(x);
            g.end = int16_t(x + w);
            x += w + letter;
        }
        h.BuildFromIntervals(30, 0, v.data(), 0, int(v.size()) - 1);
        ASSERT_EQ(h.blackExtent, extent);
        if (extent < 8)
            for (int b = 0; b <= 3; ++b) EXPECT_EQ(h.bins[size_t(b)], 0) << b;
        else
            EXPECT_EQ(h.bins[0], 3);
    }
    // Without the flag nothing is cleared.
    CGapHistogram plain = Build(widths, 30);
    EXPECT_EQ(plain.bins[0], 3);
}

TEST(GapHistogram, WideGapsCountInTheLastBin) {
    // The scale of 30 gives 45 as the last bin: 44 keeps its own bin, while 45 and 100 share the
    // last one.
    CGapHistogram h = Build({2, 3, 44, 45, 100}, 30);
    EXPECT_EQ(h.size, 45);
    EXPECT_EQ(h.bins[44], 1);
    EXPECT_EQ(h.bins[45], 2);
    CGapHistogram wide = Build({2, 3, 74, 75, 100}, 30, GAP_HISTOGRAM_WIDE);
    EXPECT_EQ(wide.size, 75);
    EXPECT_EQ(wide.bins[74], 1);
    EXPECT_EQ(wide.bins[75], 2);
    // The offset is taken from every width, never below bin 0.
    CGapHistogram off = Build({1, 5, 9}, 30, 0, 3);
    // 1 - 3 = -2 is clamped to 0; 5 and 9 land in bins 2 and 6.
    EXPECT_EQ(off.bins[0], 1);
    EXPECT_EQ(off.bins[2], 1);
    EXPECT_EQ(off.bins[6], 1);
}

TEST(GapHistogram, SmoothingAboveHeightForty) {
    CGapHistogram h = Build({3, 3, 4, 10}, 60);  // window 3
    EXPECT_EQ(h.bins[1], 2);  // 1 + 2 + 3
    // Bins 2 to 4 hold both gaps of 3 and the one of 4.
    EXPECT_EQ(h.bins[2], 3);
    EXPECT_EQ(h.bins[3], 3);
    EXPECT_EQ(h.bins[4], 1);
    // The gap of 10 already shows two bins below its width, because the window reaches upward.
    EXPECT_EQ(h.bins[8], 1);
}

TEST(GapHistogram, Threshold) {
    // 30 with 7/2 gives 600 / 7, rounded to 86, less 1. 20 with 400 gives 0.5, rounded to 1, less
    // 1. A zero ratio takes its own branch and also ends at 0.
    struct {
        int n, num, den, threshold;
    } cases[] = {{30, 3, 1, 99}, {30, 7, 2, 85}, {20, 400, 1, 0}, {20, 0, 1, 0}, {25, 1, 1, 249}};
    for (auto c : cases) {
        CGapHistogram h;
        h.ratioNumerator = c.num;
        h.ratioDenominator = c.den;
        auto v = GapsOf({2, 3});
        h.BuildFromIntervals(c.n, 0, v.data(), 0, int(v.size()) - 1);
        EXPECT_EQ(h.threshold, c.threshold) << c.n << " " << c.num << "/" << c.den;
    }
}

// Kind 1 with an odd style switches the search mode on; height 30 and ratio 3/1 give a threshold
// of 99.
struct FakePath : IGapPathSource {
    std::vector<int> extents, widths;
    uint32_t mode = 0;
    int kind = 1;
    uint32_t style = 1;
    uint32_t GetModeWord() const override { return mode; }
    int GetLineHeight() const override { return 30; }
    void GetLineRatio(int& n, int& d) const override { n = 3, d = 1; }
    int GetLineStrokeCorrection() const override { return 1; }
    int GetLineKind() const override { return kind; }
    uint32_t GetLineStyle() const override { return style; }
    int GetPathLength() const override { return int(widths.size()); }
    int GetSplitterExtent(int r) const override { return extents[size_t(r)]; }
    int GetPictureWidth(int r) const override { return widths[size_t(r)]; }
};

TEST(GapHistogram, PathForm) {
    FakePath p;
    p.widths = {20, 20, 20, 20};
    // The stroke correction of 1 turns the first three extents into 2, 3 and -1.
    p.extents = {3, 4, 0, 99};  // the last recognizer's splitter is not a gap
    CGapHistogram h;
    h.BuildFromPath(p, 0);
    EXPECT_EQ(h.scale, 30);
    EXPECT_EQ(h.bins[2], 1);
    EXPECT_EQ(h.bins[3], 1);
    EXPECT_EQ(h.bins[0], 1);  // -1 is clipped
    EXPECT_EQ(h.total, 3);
    EXPECT_EQ(h.gapCount, 3);
    // Four pictures of 20 make 80, and 80 / 30 truncates to 2.
    EXPECT_EQ(h.blackExtent, 2);
    EXPECT_EQ(h.threshold, 99);
    EXPECT_EQ(h.state & GAP_STATE_SEARCH_MODE, 1u);
    EXPECT_NE(h.state & GAP_STATE_RESTRICTED, 0u);  // fewer than 12 gaps
    p.kind = 0;
    // Builds again on the same object, so this also checks that scale and state are replaced and
    // not merged. The passed 40 wins over the line height of 30.
    h.BuildFromPath(p, 40);
    EXPECT_EQ(h.scale, 40);
    EXPECT_EQ(h.state & GAP_STATE_SEARCH_MODE, 0u);
}

// A histogram filled directly: counts per bin.
CGapHistogram Direct(int S, std::vector<int> bins, int G = 0, int mode = 1) {
    // Bypasses both builds, so no clearing, spreading or smoothing touches the bins, and size,
    // total and gapCount must be set here to agree with them.
    CGapHistogram h;
    h.scale = S;
    h.size = int(bins.size()) - 1;
    h.bins.assign(bins.begin(), bins.end());
    int n = 0;
    for (int b : bins) n += b;
    h.total = n;
    h.gapCount = n;
    h.blackExtent = G;
    h.state = uint32_t(mode);
    h.threshold = 0;
    return h;
}

TEST(GapThresholds, NoValleyGivesTheDefault) {
    std::vector<int> bins(46, 0);
    // The filled bins touch and nothing follows them, so the walk reports no valley and t1 falls
    // back to 3 * 30 / 5 = 18, with t2 raised to match.
    bins[0] = 4, bins[1] = 9, bins[2] = 3;
    CGapHistogram h = Direct(30, bins, 5);
    EXPECT_TRUE(h.ComputeGapThresholds());
    EXPECT_EQ(h.t1, 18);
    EXPECT_EQ(h.t2, 18);
    EXPECT_NE(h.state & GAP_STATE_FOUND, 0u);
    EXPECT_EQ(h.state & GAP_STATE_PENDING, 0u);
}

TEST(GapThresholds, ClearAndBestValleys) {
    // Letter gaps 2 to 4, word spaces 20 to 23, S = 30: a clear valley from 5 to 20.
    std::vector<int> bins(46, 0);
    bins[2] = 10, bins[3] = 20, bins[4] = 8, bins[20] = 3, bins[21] = 4, bins[23] = 2;
    CGapHistogram h = Direct(30, bins, 5);
    // Set by hand because FinishBuild, which derives it, does not run here.
    h.threshold = 4;
    EXPECT_TRUE(h.FindClearValley());
    EXPECT_EQ(h.t1, 10);  // floor(sqrt(5 * 20))
    EXPECT_TRUE(h.ComputeGapThresholds());
    EXPECT_EQ(h.t1, 10);
    EXPECT_GE(h.t2, 1);
    EXPECT_LE(h.t2, h.t1);
    // The same valley narrower than S / 3 is no clear valley, but the best one.
    std::vector<int> near(46, 0);
    // The valley from 5 to 12 is 7 bins wide, short of the 10 a clear one needs. It still passes
    // as strong: the left mean is about 2.9, so 12 exceeds three times it.
    near[2] = 10, near[3] = 20, near[4] = 8, near[12] = 3, near[13] = 4, near[14] = 2;
    CGapHistogram b = Direct(30, near, 5);
    b.threshold = 4;  // the valley must start above S / (4 + 6) = 3
    EXPECT_FALSE(b.FindClearValley());
    EXPECT_TRUE(b.FindBestValley());
    EXPECT_EQ(b.t1, 7);  // floor(sqrt(5 * 12))
    // Fewer than 5 gaps: the best valley never answers.
    CGapHistogram few = Direct(30, near, 5);
    few.threshold = 4;
    // The bins and total stay the same, so the refusal comes from the gap count alone.
    few.gapCount = 4;
    EXPECT_FALSE(few.FindBestValley());
}

TEST(GapThresholds, ValleyBeforeALastBinOfTwoGapsIsRejected) {
    std::vector<int> bins(46, 0);
    // The valley from 4 to 45 is wide enough and 2 of 22 gaps pass the share test, so the overflow
    // rule is what rejects it.
    bins[2] = 10, bins[3] = 10, bins[45] = 2;
    CGapHistogram h = Direct(30, bins, 5);
    EXPECT_FALSE(h.FindClearValley());
    bins[45] = 3;
    CGapHistogram k = Direct(30, bins, 5);
    EXPECT_TRUE(k.FindClearValley());
}

TEST(GapThresholds, RestrictedSearchFallsBackAndThresholdsAreOrdered) {
    // A fixed seed repeats the same histograms on each run, so a reported round can be reproduced.
    std::mt19937 rng(2);
    for (int round = 0; round < 400; ++round) {
        int S = 6 + int(rng() % 60);
        std::vector<int> bins(size_t(3 * S / 2 + 1), 0);
        // n may be 0, which covers a histogram without gaps; the default thresholds must still be
        // in order.
        int n = int(rng() % 40);
        for (int k = 0; k < n; ++k) bins[rng() % bins.size()] += 1 + int(rng() % 3);
        // The black extent runs from 0 to 29 and the mode from 0 to 3, so rounds can fall on both
        // sides of the limit of 12 and with the search mode off.
        CGapHistogram h = Direct(S, bins, int(rng() % 30), int(rng() % 4));
        // Odd rounds set a restriction bit and so try the clear valley first before the full
        // search.
        if (round % 2) h.state |= 0x4;
        h.threshold = int(rng() % 5);
        ASSERT_TRUE(h.ComputeGapThresholds()) << round;
        ASSERT_GE(h.t2, 1) << round;
        ASSERT_LE(h.t2, h.t1) << round;
        ASSERT_NE(h.state & GAP_STATE_FOUND, 0u);
    }
}

TEST(GapThresholds, BinStatistics) {
    CGapHistogram h = Direct(30, {1, 0, 3, 0, 0});
    int count;
    double mean, variance;
    h.GetBinStatistics(0, 5, count, mean, variance);
    EXPECT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(mean, 1.5);
    // The squares sum to 3 * 2 * 2 = 12 over 4 gaps, less the squared mean 2.25.
    EXPECT_DOUBLE_EQ(variance, 12.0 / 4 - 2.25);
    h.GetBinStatistics(3, 5, count, mean, variance);
    // Bins 3 and 4 are empty; the count of 1 is the divisor guard, not a gap.
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(mean, 0);
}

}  // namespace
