// The grid period of fixed-pitch gaps: exact rational periods, the narrowing of the range,
// the score floor, ties, pieces and the grid positions.
#include "lumen/page/GridPeriodFinder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lumen/page/GapFinder.h"
#include "lumen/page/InternalErrorAt_test.h"
#include "platform/Marrow/Exception.h"

using Mrw::rational;

namespace {

// Gaps `width` wide centred on round(first + k * pitch), k = 0 .. count - 1.
std::vector<CGridSegment> Periodic(double pitch, int count, int width = 3, double first = 5) {
    std::vector<CGridSegment> v;
    for (int k = 0; k < count; ++k) {
        int c = int(std::lround(first + k * pitch));
        v.push_back({c - width / 2, c - width / 2 + width, 0});
    }
    return v;
}

TEST(GridPeriod, RecoversRationalPitch) {
    for (double pitch : {10.5, 12.25, 17.0, 24.375}) {
        auto segs = Periodic(pitch, 40);
        CGridPeriodFinder f(segs, 1, 1, 8);
        f.MinPeriod = rational(int(pitch) - 4);
        f.MaxPeriod = rational(int(pitch) + 4);
        ASSERT_TRUE(f.FindPeriod(1)) << pitch;
        EXPECT_LE(std::abs(double(f.GetBestPeriod()) - pitch), 0.125) << pitch;
        EXPECT_NE(f.GetBestPhase(), CGridPeriodFinder::kNoPhase);
        // One grid line by every gap.
        const auto& pos = f.GetPositions();
        ASSERT_GE(pos.GetSize(), 38);
        for (int k = 1; k < pos.GetSize(); ++k) EXPECT_NEAR(pos[k] - pos[k - 1], pitch, 1.0);
    }
}

TEST(GridPeriod, FewerThanFiveSegmentsFail) {
    auto segs = Periodic(10, 4);
    CGridPeriodFinder f(segs, 1, 1, 1);
    f.MinPeriod = rational(8);
    f.MaxPeriod = rational(12);
    EXPECT_FALSE(f.FindPeriod(1));
    EXPECT_FALSE(f.IsFound());
    auto one = Periodic(10, 1);
    CGridPeriodFinder g(one, 1, 1, 1);
    g.MinPeriod = rational(8);
    EXPECT_FALSE(g.FindPeriod(1));
}

TEST(GridPeriod, PiecesShareTheirEndSegment) {
    auto segs = Periodic(10, 12);
    segs[5].breakMark = 1;
    segs[0].breakMark = 1;   // the first and the last segment make no piece
    segs[11].breakMark = 1;
    CGridPeriodFinder f(segs, 1, 1, 1);
    f.MinPeriod = rational(9);
    f.MaxPeriod = rational(11);
    ASSERT_TRUE(f.FindPeriod(1));
    ASSERT_EQ(f.GetPieceCount(), 2);
    int a, b;
    f.GetPiece(0, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    f.GetPiece(1, a, b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(f.GetBestPeriod(), rational(10));
    EXPECT_EQ(f.GetPiecePositionStart(0), 0);
    EXPECT_GT(f.GetPiecePositionStart(1), 0);
}

TEST(GridPeriod, LaterPeriodWinsTies) {
    // A short line of gaps every 10.5 columns: periods 10 and 11 both fit it fully.
    auto segs = Periodic(10.5, 5, 3, 3);
    CGridPeriodFinder f(segs, 0, 1, 1);
    f.UseAutocorrelation = 0;
    CGridPeriodFinder::SFit a = f.FitPiece(0, 4, rational(10)), b = f.FitPiece(0, 4, rational(11));
    ASSERT_EQ(1000 * a.covered / a.total, 1000 * b.covered / b.total);
    f.MinPeriod = rational(10);
    f.MaxPeriod = rational(11);
    ASSERT_TRUE(f.FindPeriod(1));
    EXPECT_EQ(f.GetBestPeriod(), rational(11));
}

TEST(GridPeriod, ScoreBelowMinScoreCountsAsZero) {
    // Two halves with phases 5 apart: one phase for the whole line covers half of it, one
    // phase a piece covers all of it.
    std::vector<CGridSegment> segs;
    for (int k = 0; k < 8; ++k) segs.push_back({10 * k, 10 * k + 2, 0});
    segs.back().breakMark = 1;
    for (int k = 1; k < 8; ++k) segs.push_back({75 + 10 * k, 75 + 10 * k + 2, 0});
    CGridPeriodFinder f(segs, 0, 1, 1);
    f.UseAutocorrelation = 0;
    f.MinPeriod = f.MaxPeriod = rational(10);
    CGridPeriodFinder::SFit whole = f.FitPiece(0, int(segs.size()) - 1, rational(10));
    int wholeScore = 1000 * whole.covered / whole.total;
    ASSERT_LT(wholeScore, 800);
    ASSERT_TRUE(f.FindPeriod(3));
    EXPECT_EQ(f.GetBestPhase(), CGridPeriodFinder::kNoPhase);  // found piece by piece
    EXPECT_NE(f.GetPiecePhase(0), f.GetPiecePhase(1));
    // 1000 gaps every 10 columns, 200 of them moved half a period off the grid: 799 of the
    // 1000 segments are covered (the first end segment counts, the last does not), and with
    // the segments as the denominator the score is 799.
    std::vector<CGridSegment> many;
    for (int k = 0; k < 1000; ++k) {
        int c = 10 * k + ((k % 5 == 2 && k < 1000 - 1) ? 5 : 0);
        many.push_back({c - 1, c + 2, 0});
    }
    CGridPeriodFinder g(many, 0, 1, 1);
    g.UseAutocorrelation = 0;
    g.MinPeriod = g.MaxPeriod = rational(10);
    CGridPeriodFinder::SFit fit = g.FitPiece(0, 999, rational(10));
    ASSERT_EQ(fit.covered, 799);
    EXPECT_FALSE(g.FindPeriod(3));
    g.MinScore = 799;
    EXPECT_TRUE(g.FindPeriod(3));
}

TEST(GridPeriod, AutocorrelationNarrowsTheRange) {
    // Gaps starting every 10 columns, each one column wider than the one before: the
    // autocorrelation peaks at lag 10 alone.
    std::vector<CGridSegment> segs;
    for (int k = 0; k < 7; ++k) segs.push_back({10 * k, 10 * k + 1 + k, 0});
    std::vector<CGapSpan> spans;
    for (auto s : segs) spans.push_back({s.start, s.end});
    CGapAutocorrelationPeriodFinder ac(5, spans, 21);
    ac.FindPeriod();
    ASSERT_EQ(ac.GetFirstBestLag(), 10);
    ASSERT_EQ(ac.GetLastBestLag(), 10);
    CGridPeriodFinder f(segs, 0, 1, 1);
    f.MinPeriod = rational(5);
    f.MaxPeriod = rational(20);
    f.FindPeriod(1);
    EXPECT_EQ(f.MinPeriod, rational(9));
    EXPECT_EQ(f.MaxPeriod, rational(11));
    // A range no wider than the tolerance is kept.
    CGridPeriodFinder g(segs, 0, 1, 1);
    g.MinPeriod = rational(5);
    g.MaxPeriod = rational(7);
    g.FindPeriod(1);
    EXPECT_EQ(g.MinPeriod, rational(5));
    EXPECT_EQ(g.MaxPeriod, rational(7));
}

TEST(GridPeriod, InternalErrors) {
    std::vector<CGridSegment> segs = Periodic(10, 8);
    const std::string source = "Lumen/GridPeriodFinder";
    ExpectInternalErrorAt([&] { CGridPeriodFinder(segs, -1, 1, 1); }, source, 149);
    ExpectInternalErrorAt([&] { CGridPeriodFinder(segs, 0, 0, 1); }, source, 149);
    CGridPeriodFinder f(segs, 0, 1, 1);
    ExpectInternalErrorAt([&] { f.FindPeriod(1); }, source, 156);  // no range
    f.MinPeriod = rational(9);
    f.MaxPeriod = rational(11);
    ExpectInternalErrorAt([&] { f.FindPeriod(4); }, source, 409);
    ExpectInternalErrorAt([&] { f.FindPeriod(-1); }, source, 409);
    // A range that ends below 1 after raising its start fails quietly.
    CGridPeriodFinder g(segs, 0, 1, 1);
    g.UseAutocorrelation = 0;
    g.MinPeriod = rational(-5);
    g.MaxPeriod = rational(1, 2);
    EXPECT_FALSE(g.FindPeriod(1));
}

}  // namespace
