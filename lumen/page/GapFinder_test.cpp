// The gap finder against passages followed pixel row by pixel row, its column fallback
// against the blank columns of the image, and the gap period against summed overlaps.
#include "lumen/page/GapFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/page/InternalErrorAt_test.h"
#include "platform/Marrow/Exception.h"

namespace {

// White intervals of a pixel row, the outer ones open to columns -1 and 32767.
std::vector<std::pair<int, int>> WhiteIntervals(const Pixels& px, int y) {
    std::vector<std::pair<int, int>> out;
    int s = -1;
    for (int x = 0; x < px.w; ++x) {
        if (px.at(x, y)) {
            if (x > s && (x > 0 || s == -1)) out.push_back({s, x});
            while (x < px.w && px.at(x, y)) ++x;
            s = x;
        }
    }
    out.push_back({s, 32767});
    return out;
}

using Passage = std::tuple<int, int, int, int, int>;  // left, right, narrow, bottom start, end

// Every passage from the top row to the bottom row whose drift stays within d, found by a
// breadth-first walk over the white intervals of consecutive rows.
std::set<Passage> ReferencePassages(const Pixels& px, int d) {
    std::set<Passage> cur = {{-1, px.w + 1, px.w + 2, -1, px.w + 1}};
    for (int y = 0; y < px.h; ++y) {
        std::set<Passage> next;
        for (auto [s, e] : WhiteIntervals(px, y))
            for (auto [l, r, n, bs, be] : cur) {
                if (bs >= e || be <= s) continue;
                Passage p{std::max(l, s), std::min(r, e), std::min(n, std::min(e, be) - std::max(s, bs)), s, e};
                if (std::get<0>(p) - std::get<1>(p) <= d) next.insert(p);
            }
        cur.swap(next);
    }
    return cur;
}

// Runs of columns without ink.
std::vector<std::pair<int, int>> BlankColumnRuns(const Pixels& px) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < px.w;) {
        bool blank = true;
        for (int y = 0; y < px.h && blank; ++y) blank = !px.at(x, y);
        if (!blank) {
            ++x;
            continue;
        }
        int s = x;
        for (; x < px.w; ++x) {
            bool b = true;
            for (int y = 0; y < px.h && b; ++y) b = !px.at(x, y);
            if (!b) break;
        }
        out.push_back({s, x});
    }
    return out;
}

// A dense random line with a few blank bands.
Pixels DenseLine(std::mt19937& rng, int w, int h) {
    Pixels px = RandomPixels(rng, w, h, 55 + int(rng() % 30));
    for (int k = 0; k < 3; ++k) {
        int x0 = int(rng() % w), x1 = std::min(w, x0 + 1 + int(rng() % 4));
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < h; ++y) px.set(x, y, false);
    }
    return px;
}

TEST(GapFinder, PassagesMatchBreadthFirstWalk) {
    std::mt19937 rng(5);
    for (int round = 0; round < 150; ++round) {
        int w = 10 + int(rng() % 80), h = 3 + int(rng() % 14);
        Pixels px = DenseLine(rng, w, h);
        CGapFinder f(Encode(px), h);
        f.SetRecordLimit(1000);
        if (round % 3 == 0) f.SetMaxDrift(3 + int(rng() % 4));
        f.FindGaps();
        ASSERT_FALSE(f.FoundByColumns());
        auto ref = ReferencePassages(px, f.GetMaxDrift());
        const int n = f.GetGapCount();
        ASSERT_GE(n, 1);
        EXPECT_EQ(f.GetGap(0).left, 0);
        EXPECT_EQ(f.GetGap(n - 1).right, w);
        for (int i = 0; i < n; ++i) {
            const CGap& g = f.GetGap(i);
            // The first and the last gap had their outer bound set to the image edges.
            bool found = false;
            for (const auto& p : ref) {
                auto [l, r, nw, bs, be] = p;
                if (i == 0) l = 0;
                if (i == n - 1) r = w;
                if (l == g.left && r == g.right && nw == g.narrow && bs == g.bottomStart &&
                    std::min(be, 32767) == g.bottomEnd)
                    found = true;
            }
            ASSERT_TRUE(found) << "round " << round << " gap " << i << " [" << g.left << ", " << g.right << ")";
            if (i > 0) { ASSERT_LE(f.GetGap(i - 1).right, g.right); }
            if (g.IsStraight()) {
                for (int x = std::max(0, int(g.left)); x < std::min(w, int(g.right)); ++x)
                    for (int y = 0; y < h; ++y) ASSERT_FALSE(px.at(x, y)) << round;
            }
        }
        // Every blank band lies inside a straight gap.
        for (auto [s, e] : BlankColumnRuns(px)) {
            bool inside = false;
            for (int i = 0; i < n; ++i) {
                const CGap& g = f.GetGap(i);
                inside = inside || (g.IsStraight() && g.left <= s && g.right >= e);
            }
            EXPECT_TRUE(inside) << "round " << round << " blank [" << s << ", " << e << ")";
        }
    }
}

TEST(GapFinder, ColumnFallbackGivesBlankColumnRunsOfTheUnion) {
    std::mt19937 rng(9);
    for (int round = 0; round < 40; ++round) {
        int w = 30 + int(rng() % 60), h = 3 + int(rng() % 10);
        Pixels px = DenseLine(rng, w, h);
        // One dotted row: more white intervals than passages may be tracked.
        for (int x = 0; x < w; ++x) px.set(x, 0, x % 2 == 1);
        CGapFinder f(Encode(px), h);
        f.SetRecordLimit(w / 4);
        f.FindGaps();
        ASSERT_TRUE(f.FoundByColumns());
        // The union's black runs bound the gaps: the blank runs, with an empty gap at each
        // edge where ink touches it.
        std::vector<std::pair<int, int>> expected;
        int left = 0;
        for (int x = 0; x < w;) {
            bool ink = false;
            for (int y = 0; y < h && !ink; ++y) ink = px.at(x, y);
            if (!ink) {
                ++x;
                continue;
            }
            expected.push_back({left, x});
            for (; x < w; ++x) {
                bool b = false;
                for (int y = 0; y < h && !b; ++y) b = px.at(x, y);
                if (!b) break;
            }
            left = x;
        }
        expected.push_back({left, w});
        ASSERT_EQ(f.GetGapCount(), int(expected.size())) << round;
        for (int i = 0; i < f.GetGapCount(); ++i) {
            EXPECT_EQ(f.GetGap(i).left, expected[size_t(i)].first);
            EXPECT_EQ(f.GetGap(i).right, expected[size_t(i)].second);
            EXPECT_EQ(f.GetGap(i).narrow, expected[size_t(i)].second - expected[size_t(i)].first);
        }
    }
    // The record limit a line starts with.
    Pixels px(40, 10);
    CGapFinder f(Encode(px), 10);
    EXPECT_EQ(f.GetRecordLimit(), 20);
    EXPECT_EQ(f.GetMaxDrift(), 3);
}

// Black everywhere but a white band 2 columns wide whose left edge moves by shift columns,
// one column a row at most, from the top row to the bottom row.
Pixels DriftingBand(int shift) {
    const int h = 12, w = 30;
    Pixels px(w, h);
    for (int y = 0; y < h; ++y) {
        int c = 10 + (shift * y + (h - 1) / 2) / (h - 1);
        for (int x = 0; x < w; ++x) px.set(x, y, x < c || x >= c + 2);
    }
    return px;
}

TEST(GapFinder, DriftLimit) {
    {
        CGapFinder f(Encode(DriftingBand(5)), 9);
        ASSERT_EQ(f.GetMaxDrift(), 3);
        f.FindGaps();
        ASSERT_EQ(f.GetGapCount(), 3);
        EXPECT_EQ(f.GetGap(1).left - f.GetGap(1).right, 3);
        EXPECT_FALSE(f.GetGap(1).IsStraight());
        EXPECT_EQ(f.GetGap(1).narrow, 1);
    }
    {
        CGapFinder f(Encode(DriftingBand(6)), 9);
        f.FindGaps();
        EXPECT_EQ(f.GetGapCount(), 2);
    }
    // A blank image is one gap.
    CGapFinder blank(Encode(Pixels(25, 7)), 7);
    blank.FindGaps();
    ASSERT_EQ(blank.GetGapCount(), 1);
    EXPECT_EQ(blank.GetGap(0).left, 0);
    EXPECT_EQ(blank.GetGap(0).right, 25);
}

TEST(GapFinder, NonGapLengthAndNearestGap) {
    // Width 40: margins 2 and 4, letters between straight gaps of 3 and 5.
    Pixels px(40, 10);
    for (int y = 1; y < 9; ++y)
        for (int x = 0; x < 40; ++x) px.set(x, y, (x >= 2 && x < 10) || (x >= 13 && x < 22) || (x >= 27 && x < 36));
    CGapFinder f(Encode(px), 10);
    f.FindGaps();
    ASSERT_EQ(f.GetGapCount(), 4);
    EXPECT_EQ(f.GetTotalNonGapLength(), 26);
    struct {
        int x, index;
    } cases[] = {{0, 0}, {1, 0}, {5, 0}, {6, 1}, {11, 1}, {17, 1}, {18, 2}, {24, 2}, {31, 2}, {32, 3}, {37, 3}, {80, 3}};
    for (auto c : cases) EXPECT_EQ(f.FindNearestGap(c.x), c.index) << c.x;
    CGapFinder none(Encode(px), 10);
    EXPECT_EQ(none.FindNearestGap(5), -1);
    // A straight gap that the line widened over the whole image covers more than the line.
    f.GetGap(1).left = 0;
    f.GetGap(1).right = 40;
    ExpectInternalErrorAt([&] { (void)f.GetTotalNonGapLength(); }, "VidOvide/Gapfind", 314);
}

// The overlap score of gap b with gap a shifted right by d, as the period search defines it:
// rising from lo = b.start - a.end by one a lag to w + 1 (w the smaller width), flat between
// the two start and end distances, then falling to 0 at hi = b.end - a.start.
int Overlap(const CGapSpan& a, const CGapSpan& b, int d) {
    int lo = b.start - a.end, hi = b.end - a.start;
    int A = b.start - a.start, B = b.end - a.end;
    int w = std::min(a.end - a.start, b.end - b.start);
    if (d < lo || d >= hi) return 0;
    if (d >= std::max(A, B)) return hi - d;
    if (d <= std::min(A, B)) return d - lo + 1;
    return w + 1;
}

TEST(GapPeriod, MatchesSummedOverlaps) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        int min = 1 + int(rng() % 15), max = min + int(rng() % 30);
        std::vector<CGapSpan> gaps;
        int x = int(rng() % 5);
        int count = 2 + int(rng() % 25);
        for (int k = 0; k < count; ++k) {
            int w = 1 + int(rng() % 6);
            gaps.push_back({x, x + w});
            // Next gap far enough that no pair is nearer than min.
            x += w + std::max(min, 1) + int(rng() % 12);
        }
        CGapAutocorrelationPeriodFinder f(min, gaps, max);
        f.FindPeriod();
        int best = -1, first = 0, last = 0;
        for (int d = min; d < max; ++d) {
            int s = 0;
            for (size_t i = 0; i < gaps.size(); ++i)
                for (size_t j = i + 1; j < gaps.size(); ++j) s += Overlap(gaps[i], gaps[j], d);
            ASSERT_EQ(f.GetLagScores()[size_t(d)], s) << round << " lag " << d << " min " << min << " max " << max << " gaps " << [&] {
                std::string t;
                for (auto g : gaps) t += "(" + std::to_string(g.start) + "," + std::to_string(g.end) + ")";
                return t;
            }();
            if (s > best) {
                best = s;
                first = last = d;
            } else if (s == best) {
                last = d;
            }
        }
        ASSERT_EQ(f.GetScore(), best) << round;
        if (best >= 0) {
            EXPECT_EQ(f.GetFirstBestLag(), first);
            EXPECT_EQ(f.GetLastBestLag(), last);
        }
    }
}

TEST(GapPeriod, Examples) {
    {
        CGapAutocorrelationPeriodFinder f(5, {{0, 1}, {10, 11}}, 20);
        f.FindPeriod();
        EXPECT_EQ(f.GetScore(), 1);
        EXPECT_EQ(f.GetFirstBestLag(), 9);
        EXPECT_EQ(f.GetLastBestLag(), 10);
    }
    {
        CGapAutocorrelationPeriodFinder f(5, {{0, 3}, {10, 15}}, 20);
        f.FindPeriod();
        std::vector<int> scores(f.GetLagScores().begin() + 5, f.GetLagScores().end());
        EXPECT_EQ(scores, (std::vector<int>{0, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(f.GetScore(), 4);
        EXPECT_EQ(f.GetFirstBestLag(), 10);
        EXPECT_EQ(f.GetLastBestLag(), 11);
    }
    {
        CGapAutocorrelationPeriodFinder f(7, {{0, 1}, {10, 11}}, 7);
        f.FindPeriod();
        EXPECT_EQ(f.GetScore(), -1);
        EXPECT_EQ(f.GetFirstBestLag(), 7);
        EXPECT_EQ(f.GetLastBestLag(), 7);
    }
    ExpectInternalErrorAt([] { CGapAutocorrelationPeriodFinder(5, {}, 4); }, "Lumen/GapAutocorrelationPeriodFinder",
                          20);
    // max below 1 is raised to 1.
    CGapAutocorrelationPeriodFinder raised(0, {}, -3);
    raised.FindPeriod();
    EXPECT_EQ(raised.GetScore(), 0);
}

}  // namespace
