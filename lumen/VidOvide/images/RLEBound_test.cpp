// Bounds checked against a per-pixel reference: a bound given by one split column per line
// (left part the pixels left of it) has its positions, summary, extraction and shadows
// computed here from the pixels alone.
#include "lumen/VidOvide/images/RLEBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

struct RefBound {
    std::vector<int> pos;
    int leftEnd = 0, rightStart = 0;
    bool cutsInk = false;
};

// The bound that parts each line y at split[y], by the pixels.
RefBound Reference(const Pixels& px, const std::vector<int>& split, int startLeftEnd = 0) {
    RefBound r;
    r.leftEnd = startLeftEnd;
    r.rightStart = px.w;
    std::vector<int> leftEnds(static_cast<size_t>(px.h), -1);
    for (int y = 0; y < px.h; ++y) {
        const int s = split[size_t(y)];
        int p = RLE_BOUND_EMPTY;
        if (px.at(s - 1, y) && px.at(s, y)) {
            p = s;
            r.cutsInk = true;
            r.leftEnd = std::max(r.leftEnd, s);
        } else {
            for (int x = s; x < px.w; ++x)
                if (px.at(x, y)) {
                    p = x;
                    break;
                }
            for (int x = s - 1; x >= 0; --x)
                if (px.at(x, y)) {
                    leftEnds[size_t(y)] = x + 1;
                    r.leftEnd = std::max(r.leftEnd, x + 1);
                    break;
                }
        }
        r.pos.push_back(p);
        r.rightStart = std::min(r.rightStart, p);
    }
    // Contact: the left part of one line reaching the start of the right part of the line
    // next to it when that starts further left (8-connected touching is one such case).
    if (!r.cutsInk)
        for (int y = 0; y + 1 < px.h; ++y) {
            const int a = r.pos[size_t(y)], b = r.pos[size_t(y) + 1];
            if (b > a && leftEnds[size_t(y) + 1] >= a) r.cutsInk = true;
            if (b < a && leftEnds[size_t(y)] >= b) r.cutsInk = true;
        }
    return r;
}

void ExpectMatches(const CRLEBoundBody& b, const RefBound& r, const std::string& where) {
    SCOPED_TRACE(where);
    for (int y = 0; y < b.LineCount(); ++y) EXPECT_EQ(b.Position(y), r.pos[size_t(y)]) << "line " << y;
    EXPECT_EQ(b.LeftEnd(), r.leftEnd);
    EXPECT_EQ(b.RightStart(), r.rightStart);
    EXPECT_EQ(b.CutsInk(), r.cutsInk);
}

Pixels FromRows(const std::vector<std::string>& rows) {
    Pixels px(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x)
            if (rows[size_t(y)][size_t(x)] == '#') px.set(x, y);
    return px;
}

template <class F>
void ExpectInternalError(F f) {
    EXPECT_THROW(f(), Mrw::CInternalError);
}

TEST(RLEBound, MovesMatchThePixelReference) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + int(rng() % 60), h = 1 + int(rng() % 12);
        const Pixels px = RandomPixels(rng, w, h, int(rng() % 70));
        const CRLEImage image = Encode(px);
        CRLEBound bound = CRLEBound::CreateAtLeft(image);
        ExpectMatches(*bound, Reference(px, std::vector<int>(static_cast<size_t>(h), 0)), "left edge");
        // Straight cuts moving right.
        std::vector<int> split(static_cast<size_t>(h), 0);
        for (int x = bound->RightStart(); x <= w; x += 1 + int(rng() % 7)) {
            bound.MoveTo(x);
            std::fill(split.begin(), split.end(), x);
            ExpectMatches(*bound, Reference(px, split), "MoveTo " + std::to_string(x));
            if (bound->RightStart() > x) x = bound->RightStart() - 1;
        }
        // Paths moving right from the left edge, and the rightmost of two.
        CRLEBound a = CRLEBound::CreateAtLeft(image), b = a;
        std::vector<int> pa(static_cast<size_t>(h)), pb(static_cast<size_t>(h)), pmax(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            pa[size_t(y)] = int(rng() % (w + 1));
            pb[size_t(y)] = int(rng() % (w + 1));
            pmax[size_t(y)] = std::max(pa[size_t(y)], pb[size_t(y)]);
        }
        a.MoveToPath(pa.data(), h);
        b.MoveToPath(pb.data(), h);
        ExpectMatches(*b, Reference(px, pb), "MoveToPath");
        ExpectMatches(*a, Reference(px, pa), "MoveToPath");
        CRLEBound m = a;
        m.TakeRightmost(b);
        ExpectMatches(*m, Reference(px, pmax), "TakeRightmost");
        ExpectMatches(*a, Reference(px, pa), "the shared copy is unchanged");
    }
}

TEST(RLEBound, ExtractBetweenAndShadowsMatchThePixelReference) {
    std::mt19937 rng(12);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + int(rng() % 50), h = 1 + int(rng() % 10);
        const Pixels px = RandomPixels(rng, w, h, 45);
        const CRLEImage image = Encode(px);
        std::vector<int> sl(static_cast<size_t>(h)), sr(static_cast<size_t>(h));
        const bool straight = trial % 2;
        const int x0 = int(rng() % (w + 1)), x1 = x0 + int(rng() % (w + 1 - x0));
        for (int y = 0; y < h; ++y) {
            sl[size_t(y)] = straight ? x0 : int(rng() % (w + 1));
            sr[size_t(y)] = straight ? x1 : sl[size_t(y)] + int(rng() % (w + 1 - sl[size_t(y)]));
        }
        CRLEBound left = CRLEBound::CreateAtLeft(image), right = left;
        left.MoveToPath(sl.data(), h);
        right.MoveToPath(sr.data(), h);
        const RefBound rl = Reference(px, sl), rr = Reference(px, sr);
        for (bool trim : {false, true}) {
            int first = 0, last = h;
            if (trim) {
                auto differs = [&](int y) {
                    return std::min(rl.pos[size_t(y)], w) != std::min(rr.pos[size_t(y)], w);
                };
                while (first < last && !differs(first)) ++first;
                while (last > first && !differs(last - 1)) --last;
            }
            const CRLEImage cut = CRLEBoundBody::ExtractBetween(*left, *right, trim);
            if (first == last) {
                EXPECT_TRUE(cut.IsEmpty());
                continue;
            }
            ASSERT_FALSE(cut.IsEmpty());
            if (cut.GetWidth() > 0) {
                EXPECT_TRUE(cut.IsValid()) << "trial " << trial;
            }
            EXPECT_EQ(cut.GetWidth(), std::max(0, rr.leftEnd - rl.rightStart));
            Pixels want(cut.GetWidth(), last - first);
            for (int y = first; y < last; ++y)
                for (int x = sl[size_t(y)]; x < sr[size_t(y)]; ++x)
                    if (px.at(x, y)) want.set(x - rl.rightStart, y - first);
            EXPECT_EQ(Decode(cut), want) << "trial " << trial << " trim " << trim;
        }
        // Shadows of the right part of the left bound.
        std::vector<int16_t> top(size_t(w) + 1, -5), bottom(size_t(w) + 1, -5);
        left->TopShadow(top.data());
        left->BottomShadow(bottom.data());
        for (int x = 0; x <= w; ++x) {
            int firstTop = -1, firstBottom = -1;
            for (int y = 0; y < h && firstTop < 0; ++y)
                if (x >= sl[size_t(y)] && px.at(x, y)) firstTop = y;
            for (int y = h - 1; y >= 0 && firstBottom < 0; --y)
                if (x >= sl[size_t(y)] && px.at(x, y)) firstBottom = y;
            EXPECT_EQ(top[size_t(x)], firstTop < 0 ? 0 : h - firstTop) << x;
            EXPECT_EQ(bottom[size_t(x)], firstBottom < 0 ? 0 : firstBottom + 1) << x;
        }
    }
}

// A clean split in the gaps, chosen at random, is placed again by SetGap from its two
// limits; the result need not be the same split but must be clean and within them.
TEST(RLEBound, SetGapFindsACleanSplitWithinTheLimits) {
    std::mt19937 rng(13);
    int placed = 0;
    for (int trial = 0; trial < 2000 && placed < 300; ++trial) {
        const int w = 2 + int(rng() % 40), h = 1 + int(rng() % 8);
        const Pixels px = RandomPixels(rng, w, h, 35);
        std::vector<int> split(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            std::vector<int> gaps;
            for (int x = 0; x <= w; ++x)
                if (!(px.at(x - 1, y) && px.at(x, y))) gaps.push_back(x);
            split[size_t(y)] = gaps[rng() % gaps.size()];
        }
        const RefBound r = Reference(px, split);
        if (r.cutsInk) continue;
        const CRLEImage image = Encode(px);
        CRLEBound bound = CRLEBound::CreateAtLeft(image);
        if (r.rightStart < bound->RightStart()) continue;
        ++placed;
        bound.SetGap(r.leftEnd, r.rightStart);
        EXPECT_EQ(bound->LeftEnd(), r.leftEnd);
        EXPECT_EQ(bound->RightStart(), r.rightStart);
        EXPECT_FALSE(bound->CutsInk());
        std::vector<int> got(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) got[size_t(y)] = std::min(bound->Position(y), w);
        const RefBound check = Reference(px, got);
        EXPECT_FALSE(check.cutsInk) << "trial " << trial;
        EXPECT_LE(check.leftEnd, r.leftEnd);
        EXPECT_GE(check.rightStart, r.rightStart);
        for (int y = 0; y < h; ++y) EXPECT_EQ(bound->Position(y), check.pos[size_t(y)]);
    }
    EXPECT_GE(placed, 100);
}

TEST(RLEBound, SetGapWithoutAnySplitIsAnInternalError) {
    // Two lines crossing diagonally: no clean split with the left ink ending by column 2.
    const CRLEImage image = Encode(FromRows({"##...", "..###"}));
    CRLEBound bound = CRLEBound::CreateAtLeft(image);
    ExpectInternalError([&] { bound.SetGap(2, 2); });
    ExpectInternalError([&] { bound.SetGap(6, 2); });   // beyond the width
    ExpectInternalError([&] { bound.SetGap(1, 3); });   // a straight cut whose left end is 2
}

TEST(RLEBound, EdgeCasesOfTheSummary) {
    // An empty line: 0x7FFF there, no say in RightStart.
    const CRLEImage withEmpty = Encode(FromRows({"...##..", ".......", "....#.."}));
    const CRLEBound b = CRLEBound::CreateAtLeft(withEmpty);
    EXPECT_EQ(b->Position(1), RLE_BOUND_EMPTY);
    EXPECT_EQ(b->RightStart(), 3);
    EXPECT_EQ(b->LeftEnd(), 0);
    EXPECT_FALSE(b->CutsInk());
    // All empty: RightStart is the width.
    EXPECT_EQ(CRLEBound::CreateAtLeft(Encode(FromRows({"....", "...."})))->RightStart(), 4);

    // Diagonal contact across a straight cut at 3: one line ends at 3, the next starts there.
    const CRLEImage diagonal = Encode(FromRows({"###...", "...###"}));
    CRLEBound d = CRLEBound::CreateAtLeft(diagonal);
    d.MoveTo(3);
    EXPECT_TRUE(d->CutsInk());
    EXPECT_EQ(d->LeftEnd(), 3);
    EXPECT_EQ(d->RightStart(), 3);
    CRLEBound apart = CRLEBound::CreateAtLeft(Encode(FromRows({"###....", "....###"})));
    apart.MoveTo(4);
    EXPECT_FALSE(apart->CutsInk());

    // MoveTo left of RightStart.
    CRLEBound late = CRLEBound::CreateAtLeft(withEmpty);
    late.MoveTo(5);
    ExpectInternalError([&] { late.MoveTo(4); });
    const int shortPath[1] = {3};
    ExpectInternalError([&] { late.MoveToPath(shortPath, 1); });
}

TEST(RLEBound, ErodeFreesOnlyThinContacts) {
    struct Case {
        std::vector<std::string> rows;
        int x;
        bool freed;
        int position[3];
    } cases[] = {
        // One pixel of the run left of the cut: that pixel goes right.
        {{"........", ".###....", "........"}, 2, true, {RLE_BOUND_EMPTY, 1, RLE_BOUND_EMPTY}},
        // One pixel right of the cut: the run goes left.
        {{"........", "###.....", "........"}, 2, true, {RLE_BOUND_EMPTY, RLE_BOUND_EMPTY, RLE_BOUND_EMPTY}},
        // Two pixels on both sides stay cut.
        {{"........", "####....", "........"}, 2, false, {RLE_BOUND_EMPTY, 2, RLE_BOUND_EMPTY}},
    };
    for (const Case& c : cases) {
        CRLEBound b = CRLEBound::CreateAtLeft(Encode(FromRows(c.rows)));
        b.MoveTo(c.x);
        ASSERT_TRUE(b->CutsInk());
        b.Erode(1);
        EXPECT_EQ(!b->CutsInk(), c.freed) << c.rows[1];
        for (int y = 0; y < 3; ++y) EXPECT_EQ(b->Position(y), c.position[y]) << c.rows[1] << " " << y;
    }
    CRLEBound b = CRLEBound::CreateAtLeft(Encode(FromRows({"###"})));
    ExpectInternalError([&] { b.Erode(0); });
}

TEST(RLEBound, CompareEqualWithinAndPaths) {
    const CRLEImage image = Encode(FromRows({"##..##..##", "##..##..##", "##..##..##"}));
    CRLEBound a = CRLEBound::CreateAtLeft(image);
    EXPECT_EQ(a->Compare(*a), 0);
    CRLEBound b = a;
    b.MoveTo(3);
    CRLEBound c = b;
    c.MoveTo(7);
    EXPECT_EQ(b->Compare(*c), -1);
    EXPECT_EQ(c->Compare(*b), 1);
    EXPECT_EQ(b->Compare(*b.Duplicate()), 0);
    EXPECT_TRUE(b->EqualWithin(*c, 4));
    EXPECT_FALSE(b->EqualWithin(*c, 3));

    // Crossing bounds: one right of the other in line 0, left of it in line 2.
    CRLEBound p = a, q = a;
    const int pp[3] = {2, 6, 6}, pq[3] = {6, 6, 2};
    p.MoveToPath(pp, 3);
    q.MoveToPath(pq, 3);
    EXPECT_EQ(p->Compare(*q), 2);

    // Equal bounds extract nothing when trimmed.
    EXPECT_TRUE(CRLEBoundBody::ExtractBetween(*b, *b.Duplicate(), true).IsEmpty());
    EXPECT_FALSE(CRLEBoundBody::ExtractBetween(*b, *b, false).IsEmpty());

    // A clean path right of b ending its left ink by 6 and starting by 8 exists; right of c
    // none does.
    EXPECT_TRUE(b->ExistsPathRightOf(6, 8));
    EXPECT_FALSE(c->ExistsPathRightOf(6, 8));
    EXPECT_FALSE(b->ExistsPathRightOf(1, 1));  // wholly left of b
    // Other image.
    CRLEBound other = CRLEBound::CreateAtLeft(Encode(FromRows({"##", "##", "##"})));
    ExpectInternalError([&] { a.TakeRightmost(other); });
    ExpectInternalError([&] { (void)a->EqualWithin(*other, 0); });
    ExpectInternalError([&] { (void)a->EqualWithin(*a, -1); });
}

// Every clean split within the limits, by brute force over the pixels: in each line the right
// part starts at a run (or is empty), the left ink ends at or before a, the right ink starts
// at or after b, and no two lines touch across the split.
std::vector<std::vector<int>> CleanSplits(const Pixels& px, int a, int b) {
    std::vector<std::vector<int>> starts(static_cast<size_t>(px.h));
    for (int y = 0; y < px.h; ++y) {
        for (int x = 0; x < px.w; ++x)
            if (px.at(x, y) && !px.at(x - 1, y)) starts[size_t(y)].push_back(x);
        starts[size_t(y)].push_back(px.w);  // the right part empty
    }
    std::vector<std::vector<int>> found;
    std::vector<size_t> pick(static_cast<size_t>(px.h), 0);
    for (;;) {
        std::vector<int> split(static_cast<size_t>(px.h));
        for (int y = 0; y < px.h; ++y) split[size_t(y)] = starts[size_t(y)][pick[size_t(y)]];
        const RefBound r = Reference(px, split);
        const int minPos = *std::min_element(r.pos.begin(), r.pos.end());
        if (!r.cutsInk && r.leftEnd <= a && minPos >= b) found.push_back(r.pos);
        int y = 0;
        while (y < px.h && ++pick[size_t(y)] == starts[size_t(y)].size()) {
            pick[size_t(y)] = 0;
            ++y;
        }
        if (y == px.h) break;
    }
    return found;
}

TEST(RLEBound, ExistsPathRightOfAnswersOnlyWithACleanPath) {
    // Runs crossing column 5 in every line: no clean path within (5, 5) at all, though both
    // limits lie right of a bound at the left edge.
    const CRLEImage crossed = Encode(FromRows({"....##....", "....##....", "....##...."}));
    const CRLEBound atLeft = CRLEBound::CreateAtLeft(crossed);
    EXPECT_FALSE(atLeft->ExistsPathRightOf(5, 5));
    EXPECT_TRUE(atLeft->ExistsPathRightOf(6, 6));  // right of the runs, all right parts empty
    // A bound whose right parts are all empty has nothing right of it.
    CRLEBound atEnd = atLeft;
    atEnd.MoveTo(10);
    EXPECT_FALSE(atEnd->ExistsPathRightOf(11, 11));

    // Against the brute force on random images and bounds: true only when some clean path
    // within the limits lies right of the bound, false whenever there is no clean path.
    std::mt19937 rng(14);
    int yes = 0, none = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 4);
        const Pixels px = RandomPixels(rng, w, h, 40);
        const CRLEImage image = Encode(px);
        CRLEBound bound = CRLEBound::CreateAtLeft(image);
        std::vector<int> path(static_cast<size_t>(h));
        for (int& x : path) x = int(rng() % (w + 1));
        bound.MoveToPath(path.data(), h);
        const int a = int(rng() % (w + 3)) - 1, b = int(rng() % (w + 3)) - 1;
        const bool ours = bound->ExistsPathRightOf(a, b);
        const auto splits = CleanSplits(px, a, b);
        bool right = false;
        for (const auto& q : splits) {
            bool atOrRight = true, strictly = false;
            for (int y = 0; y < h; ++y) {
                atOrRight = atOrRight && q[size_t(y)] >= bound->Position(y);
                strictly = strictly || q[size_t(y)] > bound->Position(y);
            }
            right = right || (atOrRight && strictly);
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        if (ours) {
            EXPECT_TRUE(right);
        }
        if (splits.empty()) {
            EXPECT_FALSE(ours);
        }
        yes += ours;
        none += splits.empty();
    }
    EXPECT_GT(yes, 100);
    EXPECT_GT(none, 100);
}

TEST(RLEBound, MoveToKeepsTheLeftEndOfACrookedGap) {
    // The gap set here is crooked: line 0's left part ends at 6, line 2's right part starts at
    // 3 (the empty line between keeps them apart). A straight cut at 4 then cuts line 2 but
    // leaves line 0 as it was, so the left end stays 6, not the cut column.
    const Pixels px = FromRows({"######..##", "..........", "#..#######"});
    CRLEBound bound = CRLEBound::CreateAtLeft(Encode(px));
    bound.SetGap(6, 3);
    EXPECT_FALSE(bound->CutsInk());
    bound.MoveTo(4);
    ExpectMatches(*bound, Reference(px, {8, 4, 4}), "MoveTo 4 after the crooked gap");
    EXPECT_EQ(bound->LeftEnd(), 6);
}

TEST(RLEBound, CopiesStayWhereTheyWere) {
    CRLEImage image = Encode(FromRows({"#.#.#", "#.#.#"}));
    CRLEBound a = CRLEBound::CreateAtLeft(image);
    a.MoveTo(1);
    Mrw::CPtr<CRLEBoundBody> held(a.GetBody());
    Mrw::CPtr<CRLEBoundBody> copy = DetachRLEBoundBody(held);
    EXPECT_NE(copy.Get(), held.Get());
    EXPECT_EQ(DetachRLEBoundBody(std::move(copy)).Get() != nullptr, true);
    EXPECT_TRUE(DetachRLEBoundBody(nullptr).IsNull());
    CRLEBound b = a;
    b.MoveTo(3);
    EXPECT_EQ(a->Position(0), 2);
    EXPECT_EQ(b->Position(0), 4);
    // A writer of the caller's image detaches; the bound keeps the runs it cut.
    image.GetWritableRunData()[0] = RLE_LINE_END;
    EXPECT_EQ(Decode(b->Image()), FromRows({"#.#.#", "#.#.#"}));
    // The spacing test's pair of windows on one line.
    CRLEBound cell = a.Duplicate();
    cell.MoveToColumns(3, 4);
    CRLEBound next = cell.Duplicate();
    next.MoveToColumns(5, 5);
    const CRLEImage between = CRLEBound::CombineToImage(cell, next, 1);
    EXPECT_EQ(between.GetHeight(), 2);
    EXPECT_EQ(Decode(between), FromRows({"#", "#"}));
}

}  // namespace
