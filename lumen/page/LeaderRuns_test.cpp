// The join, run and kind tests of leaders at the height units 10 and 24, the final stage of the
// finder, and the moves of the interval array.
#include "lumen/page/LeaderRuns.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Marrow/Exception.h"

namespace {

// A line of W x H pixels whose ink is painted as boxes; rows count down from the top.
struct CLine {
    CLine(int w, int h, int base, int unit) : counts(size_t(w)), tops(size_t(w)), bottoms(size_t(w)) {
        data.width = w, data.height = h, data.base = base, data.unit = unit;
        Bind();
    }
    // Ink in columns [x0, x1), rows [y0, y1); the last box painted over a column wins.
    CLeaderInterval Box(int x0, int x1, int y0, int y1) {
        for (int x = x0; x < x1; ++x) {
            counts[size_t(x)] = int16_t(y1 - y0);
            tops[size_t(x)] = int16_t(data.height - y0);
            bottoms[size_t(x)] = int16_t(y1);
        }
        return {x0, y0, x1, y1, LK_UNCLASSIFIED, 1};
    }
    void Bind() { data.counts = counts.data(), data.tops = tops.data(), data.bottoms = bottoms.data(); }

    SLeaderLineData data;
    std::vector<int16_t> counts, tops, bottoms;
};

CLeaderIntervalArray Array(std::initializer_list<CLeaderInterval> records) {
    CLeaderIntervalArray a;
    for (const CLeaderInterval& r : records) a.Add(r);
    return a;
}

TEST(LeaderRuns, JoinTestAtBothUnits) {
    for (int h : {10, 24}) {
        const int far = 6 * h / 5, wideGap = 3 * h / 4;
        const struct {
            const char* name;
            int gap, widthA, heightA, widthB, topB, heightB;
            bool join;
        } kCases[] = {
            {"touching", 0, 3, 4, 3, 10, 4, true},
            {"gap 6h/5", far, 30, 4, 9, 10, 4, false},
            {"gap 6h/5 - 1, both wide", far - 1, 30, 4, 9, 10, 4, true},
            {"wide gap, A twice as wide as high", wideGap, 8, 4, 9, 10, 4, false},
            {"wide gap, A just wider", wideGap, 9, 4, 9, 10, 4, true},
            {"wide gap, B twice as wide as high", wideGap, 9, 4, 10, 10, 5, false},
            {"below the wide gap, narrow pieces", wideGap - 1, 2, 4, 2, 10, 4, true},
            {"overlap half the smaller height", 2, 3, 4, 3, 12, 6, true},
            {"overlap one row less", 2, 3, 4, 3, 13, 6, false},
        };
        for (const auto& c : kCases) {
            CLine line(200, 40, 30, h);
            const CLeaderInterval a = line.Box(5, 5 + c.widthA, 10, 10 + c.heightA);
            const CLeaderInterval b = line.Box(a.end + c.gap, a.end + c.gap + c.widthB, c.topB, c.topB + c.heightB);
            EXPECT_EQ(CanJoinLeaderIntervals(line.data, a, b), c.join) << c.name << " h " << h;
        }
        // One inked column between them refuses the join.
        CLine line(200, 40, 30, h);
        const CLeaderInterval a = line.Box(5, 8, 10, 14), b = line.Box(12, 15, 10, 14);
        EXPECT_TRUE(CanJoinLeaderIntervals(line.data, a, b));
        line.Box(10, 11, 0, 30);
        EXPECT_FALSE(CanJoinLeaderIntervals(line.data, a, b)) << h;
    }
}

TEST(LeaderRuns, RunTestAtBothUnits) {
    for (int h : {10, 24}) {
        const int minimum = 7 * h / 4;
        // One record: a candidate from 7h/4 columns.
        {
            CLine line(300, 40, 30, h);
            CLeaderIntervalArray one = Array({line.Box(100, 100 + minimum, 27, 30)});
            EXPECT_TRUE(IsLeaderRun(0, 0, line.data, one)) << h;
            one[0].end -= 1;
            EXPECT_FALSE(IsLeaderRun(0, 0, line.data, one)) << h;
        }
        // Gaps summing to exactly h/3 are not held to 5h/2; one more column is.
        for (int extra : {0, 1}) {
            CLine line(300, 40, 30, h);
            const int gap = h / 3 + extra;
            const CLeaderInterval a = line.Box(100, 100 + minimum / 2, 27, 30);
            const CLeaderInterval b = line.Box(a.end + gap, a.end + gap + minimum / 2 + 1, 27, 30);
            ASSERT_LT(b.end - a.start, 5 * h / 2);
            EXPECT_EQ(IsLeaderRun(0, 1, line.data, Array({a, b})), extra == 0) << h;
        }
        // On the base line, one row lower, with and without empty columns within 2h, longer
        // than 5h, near either edge.
        const int W = 20 * h;
        const struct {
            const char* name;
            int start, length, bottom;
            bool leftEmpty, rightEmpty, leader;
        } kCases[] = {
            {"on the base line, crowded", 8 * h, 2 * h, 30, false, false, true},
            {"one row lower, crowded", 8 * h, 2 * h, 31, false, false, false},
            {"one row lower, clear", 8 * h, 2 * h, 31, true, true, true},
            {"one row lower, left clear", 8 * h, 2 * h, 31, true, false, false},
            {"one row lower, right clear", 8 * h, 2 * h, 31, false, true, false},
            {"one row lower, longer than 5h", 8 * h, 5 * h + 1, 31, false, false, true},
            {"one row lower, 5h long", 8 * h, 5 * h, 31, false, false, false},
            {"near the left edge", 2 * h, 2 * h, 31, false, true, true},
            {"just off the left edge", 2 * h + 1, 2 * h, 31, false, true, false},
            {"near the right edge", W - 4 * h, 2 * h, 31, true, false, true},
            {"just off the right edge", W - 4 * h - 1, 2 * h, 31, true, false, false},
        };
        for (const auto& c : kCases) {
            CLine line(W, 40, 30, h);
            // Ink everywhere within 2h of the run, except for one empty column where asked.
            line.Box(std::max(0, c.start - 2 * h), c.start, 5, 30);
            line.Box(c.start + c.length, std::min(W, c.start + c.length + 2 * h), 5, 30);
            if (c.leftEmpty) line.counts[size_t(c.start - 2 * h)] = 0;
            if (c.rightEmpty) line.counts[size_t(c.start + c.length + 2 * h - 1)] = 0;
            CLeaderIntervalArray run = Array({line.Box(c.start, c.start + c.length, c.bottom - 3, c.bottom)});
            EXPECT_EQ(IsLeaderRun(0, 0, line.data, run), c.leader) << c.name << " h " << h;
        }
    }
    CLine line(100, 40, 30, 10);
    const CLeaderIntervalArray one = Array({line.Box(10, 30, 27, 30)});
    EXPECT_THROW(IsLeaderRun(0, 1, line.data, one), Mrw::CInternalError);
    EXPECT_THROW(IsLeaderRun(1, 0, line.data, one), Mrw::CInternalError);
}

TEST(LeaderRuns, KindsByTheMeanEdges) {
    const struct {
        const char* name;
        int h, top, bottom, kind;
    } kCases[] = {
        {"dots on the base line", 10, 27, 30, LK_ON_BASE},
        {"dots reaching below it", 10, 28, 32, LK_ON_BASE},
        {"dash one row above, h/15 = 0", 10, 26, 29, LK_FLOATING},
        {"dash one row above, h/15 = 1", 24, 26, 29, LK_ON_BASE},
        {"dash two rows above, h/15 = 1", 24, 20, 28, LK_FLOATING},
        {"dash one row above, high enough, h/15 = 1", 24, 20, 29, LK_ON_BASE},
        {"lower edge 9h/10 above", 10, 18, 21, LK_FLOATING},
        {"lower edge more than 9h/10 above", 10, 17, 20, LK_HIGH},
        {"high ink at h 24", 24, 4, 8, LK_HIGH},
        // Off the base line, but the upper edge less than h/4 above it: on it.
        {"thin line just above the base line", 24, 25, 26, LK_ON_BASE},
    };
    for (const auto& c : kCases) {
        CLine line(100, 40, 30, c.h);
        const CLeaderInterval r = line.Box(10, 40, c.top, c.bottom);
        EXPECT_EQ(GetLeaderKind(line.data, r), c.kind) << c.name;
    }
    // Means are rounded, halves up: lower edges 29 and 30 in the ratio 10 : 1 give 29 (a dash),
    // in the ratio 10 : 10 give 30 (on the base line).
    CLine line(100, 40, 30, 10);
    line.Box(10, 20, 26, 29);
    line.Box(20, 30, 26, 30);
    EXPECT_EQ(GetLeaderKind(line.data, {10, 26, 21, 30, 0, 2}), LK_FLOATING);
    EXPECT_EQ(GetLeaderKind(line.data, {10, 26, 30, 30, 0, 2}), LK_ON_BASE);
    EXPECT_THROW(GetLeaderKind(line.data, {10, 26, 10, 30, 0, 1}), Mrw::CInternalError);
    EXPECT_THROW(GetLeaderKind(line.data, {50, 26, 60, 30, 0, 1}), Mrw::CInternalError);  // no ink
    // The empty columns between pieces do not count: sparse dots on the base line stay on it,
    // dashes apart above it stay dashes.
    CLine apart(200, 40, 30, 24);
    for (int x = 10; x < 150; x += 14) apart.Box(x, x + 3, 27, 30);
    EXPECT_EQ(GetLeaderKind(apart.data, {10, 27, 150, 30, 0, 10}), LK_ON_BASE);
    CLine dashes(200, 40, 30, 24);
    for (int x = 10; x < 150; x += 14) dashes.Box(x, x + 8, 20, 22);
    EXPECT_EQ(GetLeaderKind(dashes.data, {10, 20, 150, 22, 0, 10}), LK_FLOATING);
}

// Dashes 3 apart join; the run spans them with its kind and count; a marked record passes
// unchanged in its place; a lone dot makes no leader.
TEST(LeaderRuns, FinalStageJoinsTestsAndCopiesMarkedRecords) {
    CLine line(200, 40, 30, 10);
    CLeaderIntervalArray in;
    in.Add(line.Box(2, 4, 27, 30));  // lone: too short
    CLeaderInterval marked = line.Box(20, 60, 10, 12);
    marked.kind = LK_MARKED;
    marked.pieces = 7;
    in.Add(marked);
    for (int x = 100; x < 129; x += 8) in.Add(line.Box(x, x + 5, 27, 30));  // 100 .. 129
    CLeaderIntervalArray out;
    out.Add({});
    FinishLeaderIntervals(line.data, in, out);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0].start, 20);
    EXPECT_EQ(out[0].kind, LK_MARKED);
    EXPECT_EQ(out[0].pieces, 7);
    EXPECT_EQ(out[1].start, 100);
    EXPECT_EQ(out[1].end, 129);
    EXPECT_EQ(out[1].top, 27);
    EXPECT_EQ(out[1].bottom, 30);
    EXPECT_EQ(out[1].kind, LK_ON_BASE);
    EXPECT_EQ(out[1].pieces, 4);
    // One record of 17 columns (7h/4): two pieces and a gap of h/3, not held to 5h/2.
    CLine tight(200, 40, 30, 10);
    CLeaderIntervalArray pieces;
    pieces.Add(tight.Box(50, 57, 27, 30));
    pieces.Add(tight.Box(60, 67, 27, 30));
    FinishLeaderIntervals(tight.data, pieces, out);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].end - out[0].start, 17);
}

TEST(LeaderRuns, ArrayMovesInPlaceAndOnTheHeap) {
    CLeaderIntervalArray small, big, target;
    for (int i = 0; i < 3; ++i) small.Add({i, 0, i + 1, 1, 0, 1});
    for (int i = 0; i < 11; ++i) big.Add({i, 0, i + 1, 1, 0, 1});
    ASSERT_TRUE(small.IsInline());
    ASSERT_FALSE(big.IsInline());
    EXPECT_EQ(big.GetCapacity(), 20);  // 10 + max(10 / 2, 10)
    // In place: copied into the target's own room; both keep their storage.
    target.MoveTo(small);
    EXPECT_TRUE(target.IsInline());
    EXPECT_EQ(target.GetSize(), 3);
    EXPECT_EQ(target[2].start, 2);
    EXPECT_EQ(small.GetSize(), 0);
    EXPECT_EQ(small.GetCapacity(), 10);
    EXPECT_TRUE(small.IsInline());
    // On the heap: the block is handed over, not copied.
    const CLeaderInterval* block = big.GetBuffer();
    target.MoveTo(big);
    EXPECT_EQ(target.GetBuffer(), block);
    EXPECT_EQ(target.GetSize(), 11);
    EXPECT_EQ(target.GetCapacity(), 20);
    EXPECT_TRUE(big.IsInline());
    EXPECT_EQ(big.GetCapacity(), 10);
    EXPECT_EQ(big.GetSize(), 0);
    // Records in place go into a target that holds a heap block: it keeps the block.
    small.Add({5, 0, 6, 1, 0, 1});
    target.MoveTo(small);
    EXPECT_EQ(target.GetBuffer(), block);
    EXPECT_EQ(target.GetSize(), 1);
    target.MoveTo(target);
    EXPECT_EQ(target.GetSize(), 1);
    // Room is made exactly as asked, and only when it grows; freeing returns in place.
    target.SetBufferSize(15);
    EXPECT_EQ(target.GetCapacity(), 20);
    target.SetBufferSize(33);
    EXPECT_EQ(target.GetCapacity(), 33);
    EXPECT_EQ(target[0].start, 5);
    target.FreeBuffer();
    EXPECT_TRUE(target.IsInline());
    EXPECT_EQ(target.GetCapacity(), 10);
    EXPECT_EQ(target.GetSize(), 0);
}

}  // namespace
