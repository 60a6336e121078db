// The best path against an enumeration of every path on random small graphs, its tie order,
// and the space rules on hand-made paths.
#include "lumen/LineFrag/LineFragmentPath.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "lumen/LineFrag/LineFragmentTables_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/OverhangTable.h"
#include "lumen/public/RecognizerContext.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace LineFrag;

int G(const char* name) { return GetGraphemeByName(name); }

CContextGraphemeSet Alphabet(std::initializer_list<const char*> names)
{
    CContextGraphemeSet set;
    for (const char* n : names) set.Add(G(n));
    return set;
}

CRecVariant Variant(const char* name, int weight, uint32_t flags = 0)
{
    CRecVariant v;
    v.grapheme = G(name);
    v.weight = static_cast<int16_t>(weight);
    v.flags = flags;
    return v;
}

SPathArc Arc(int target, std::initializer_list<CRecVariant> variants, int quality = 256)
{
    SPathArc a;
    a.target = target;
    a.widthQuality = quality;
    for (const CRecVariant& v : variants) a.variants.Insert(v);
    return a;
}

int64_t Cost(const SPathArc& a, const CContextGraphemeSet* alphabet)
{
    const int w = PathWeight(a.variants, a.onWeakCuts, alphabet);
    const int64_t x = int64_t{55 - w} * a.widthQuality;
    return x >= 0 ? (2 * x + 256) / 512 : -((-2 * x + 256) / 512);
}

// The best score from v over every path that follows undecided arcs to a vertex without one.
int64_t BestByEnumeration(const std::vector<SPathVertex>& g, int v, const CContextGraphemeSet* alphabet)
{
    bool any = false;
    int64_t best = 0;
    for (const SPathArc& a : g[size_t(v)].arcs) {
        if (a.decided) continue;
        const int64_t s = BestByEnumeration(g, a.target, alphabet) - Cost(a, alphabet);
        if (!any || s > best) best = s;
        any = true;
    }
    return any ? best : 0;
}

// Every complete path from v, with its score.
void EnumeratePaths(const std::vector<SPathVertex>& g, int v, int64_t score, const CContextGraphemeSet* alphabet,
                    const std::function<void(int64_t)>& done)
{
    bool any = false;
    for (const SPathArc& a : g[size_t(v)].arcs) {
        if (a.decided) continue;
        any = true;
        EnumeratePaths(g, a.target, score - Cost(a, alphabet), alphabet, done);
    }
    if (!any) done(score);
}

TEST(SelectBestPath, MatchesEnumerationOnRandomGraphs)
{
    const CContextGraphemeSet alphabet = Alphabet({"a", "b", "c", "d", "e"});
    const char* names[] = {"a", "b", "c", "d", "e", "x"};
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + int(rng() % 7);
        std::vector<SPathVertex> g(static_cast<size_t>(n));
        for (int v = 0; v + 1 < n; ++v) {
            const int arcs = int(rng() % 4);
            for (int k = 0; k < arcs; ++k) {
                const int target = v + 1 + int(rng() % std::min(3, n - 1 - v));
                SPathArc a = Arc(target, {}, (rng() % 3 == 0) ? 384 : 256);
                const int variants = int(rng() % 3);
                for (int i = 0; i < variants; ++i)
                    a.variants.Insert(Variant(names[rng() % 6], 10 * int(rng() % 6),
                                              (rng() % 4 == 0) ? RVF_Minus : (rng() % 5 == 0) ? 4u : 0u));
                a.decided = rng() % 7 == 0;
                a.onWeakCuts = rng() % 3 == 0;
                g[size_t(v)].arcs.push_back(a);
            }
        }
        std::vector<int64_t> best;
        const std::vector<SPathStep> path = SelectBestPath(g, &alphabet, &best);
        for (int v = 0; v < n; ++v) ASSERT_EQ(best[size_t(v)], BestByEnumeration(g, v, &alphabet)) << round << " " << v;

        int start = 0;
        auto hasArc = [&](int v) {
            for (const SPathArc& a : g[size_t(v)].arcs)
                if (!a.decided) return true;
            return false;
        };
        while (start < n && !hasArc(start)) ++start;
        if (start == n) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        // The path starts there, follows undecided arcs to a dead end and scores the best of
        // all the paths from there.
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front().vertex, start);
        int64_t sum = 0;
        int v = start;
        for (const SPathStep& s : path) {
            ASSERT_EQ(s.vertex, v);
            const SPathArc& a = g[size_t(v)].arcs[size_t(s.arc)];
            ASSERT_FALSE(a.decided);
            sum -= Cost(a, &alphabet);
            v = a.target;
        }
        EXPECT_FALSE(hasArc(v));
        int64_t top = INT64_MIN;
        EnumeratePaths(g, start, 0, &alphabet, [&](int64_t s) { top = std::max(top, s); });
        EXPECT_EQ(sum, top) << round;
    }
}

TEST(SelectBestPath, TieOrder)
{
    const CContextGraphemeSet alphabet = Alphabet({"a", "b"});
    // Two arcs to the same target with equal scores and first weights; the first variants'
    // estimates decide in the order c, o, j, C, r, the smaller distance winning. The pattern
    // numbers run the other way and must not decide.
    auto withEstimates = [](CRecVariant v, uint32_t flags, int value) {
        v.flags |= flags;
        v.c[1] = v.o[1] = v.j[2] = v.C[0] = v.r[1] = static_cast<int16_t>(value);
        v.o[2] = v.r[2] = static_cast<int16_t>(100 - value);
        return v;
    };
    struct Case {
        const char* what;
        uint32_t firstFlags, secondFlags;
        int firstValue, secondValue;
        int winner;
    } cases[] = {
        {"c decides before o", RVF_CEstimate | RVF_OEstimate, RVF_CEstimate | RVF_OEstimate, 5, 3, 1},
        {"o alone", RVF_OEstimate, RVF_OEstimate | RVF_REstimate, 2, 3, 0},
        {"j before C", RVF_JEstimate | RVF_BigCEstimate, RVF_JEstimate | RVF_BigCEstimate, 4, 1, 1},
        {"C before r", RVF_BigCEstimate | RVF_REstimate, RVF_BigCEstimate | RVF_REstimate, 1, 4, 0},
        {"r last", RVF_REstimate, RVF_REstimate, 9, 2, 1},
        {"no common estimate", RVF_CEstimate, RVF_OEstimate, 9, 2, 0},
        {"equal values", RVF_OEstimate, RVF_OEstimate, 2, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<SPathVertex> g(2);
        g[0].arcs.push_back(Arc(1, {withEstimates(Variant("a", 40), c.firstFlags, c.firstValue)}));
        g[0].arcs.push_back(Arc(1, {withEstimates(Variant("b", 40), c.secondFlags, c.secondValue)}));
        const auto path = SelectBestPath(g, &alphabet);
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].arc, c.winner) << c.what;
    }

    // Equal scores: the higher first weight wins, even when that variant does not qualify.
    std::vector<SPathVertex> g(2);
    g[0].arcs.push_back(Arc(1, {Variant("a", 40)}));
    g[0].arcs.push_back(Arc(1, {Variant("x", 50), Variant("a", 40)}));
    EXPECT_EQ(SelectBestPath(g, &alphabet)[0].arc, 1);
}

// A merged arc over pieces that read poorly may carry a weight reckoned before the pieces
// lost theirs: it scores no better than the pieces, less its bonus, and loses a tie to them.
TEST(SelectBestPath, MergedArcsAgainstTheirPieces)
{
    const CContextGraphemeSet alphabet = Alphabet({"r", "n", "m", "i"});
    auto merged = [](SPathArc a, int bonus) {
        a.merged = true;
        a.mergeBonus = bonus;
        return a;
    };
    struct Case {
        const char* what;
        int merged, bonus;
        bool split;
    } cases[] = {
        {"held above the pieces (20 + 20)", 40, 0, true},
        {"a tie with the pieces", 5, 0, true},
        {"below the pieces", 3, 0, true},
        {"a bonus that beats them", 40, 1, false},
        {"a bonus within its own weight", 3, 5, true},
    };
    for (const Case& c : cases) {
        std::vector<SPathVertex> g(3);
        g[0].arcs.push_back(Arc(1, {Variant("r", 30)}));
        g[0].arcs.push_back(merged(Arc(2, {Variant("m", c.merged)}), c.bonus));
        g[1].arcs.push_back(Arc(2, {Variant("n", 30)}));
        EXPECT_EQ(SelectBestPath(g, &alphabet).size(), c.split ? 2u : 1u) << c.what;
    }
    // Three pieces count as well (a merge made from a merged arc); without pieces the merged
    // arc stands on its own weight.
    std::vector<SPathVertex> g(4);
    g[0].arcs.push_back(Arc(1, {Variant("i", 50)}));
    g[0].arcs.push_back(merged(Arc(3, {Variant("m", 55)}), 0));
    g[1].arcs.push_back(Arc(2, {Variant("i", 50)}));
    g[2].arcs.push_back(Arc(3, {Variant("i", 50)}));
    EXPECT_EQ(SelectBestPath(g, &alphabet).size(), 3u);
    EXPECT_EQ(SplitCost(g, 0, 3, 3, &alphabet), 15);
    EXPECT_EQ(SplitCost(g, 0, 3, 2, &alphabet), INT64_MAX);
    std::vector<SPathVertex> alone(2);
    alone[0].arcs.push_back(merged(Arc(1, {Variant("m", 20)}), 0));
    EXPECT_EQ(SelectBestPath(alone, &alphabet).size(), 1u);
}

TEST(SelectBestPath, WeightsAndEmptyGraphs)
{
    const CContextGraphemeSet alphabet = Alphabet({"a", "fi"});
    struct Case {
        const char* what;
        SPathArc arc;
        int weight;
    } cases[] = {
        {"outside the alphabet", Arc(1, {Variant("x", 50)}), 0},
        {"first qualifying", Arc(1, {Variant("x", 50), Variant("a", 30)}), 30},
        {"ligature", Arc(1, {Variant("fi", 50)}), 45},
        {"low flags 4", Arc(1, {Variant("a", 50, 4)}), 45},
        {"ligature with flags 4", Arc(1, {Variant("fi", 50, 0x14)}), 40},
        {"marked", Arc(1, {Variant("a", 50, RVF_Plus)}), 50},
    };
    for (const Case& c : cases) EXPECT_EQ(PathWeight(c.arc.variants, false, &alphabet), c.weight) << c.what;
    SPathArc marked = Arc(1, {Variant("a", 50, RVF_Plus), Variant("a", 20)});
    EXPECT_EQ(PathWeight(marked.variants, true, &alphabet), 20);
    EXPECT_EQ(PathWeight(marked.variants, false, nullptr), 0);

    // No qualifying variant: w = 0 loses round(55 * 300 / 256) = 64.
    std::vector<SPathVertex> g(2);
    g[0].arcs.push_back(Arc(1, {Variant("x", 50)}, 300));
    std::vector<int64_t> best;
    EXPECT_EQ(SelectBestPath(g, &alphabet, &best).size(), 1u);
    EXPECT_EQ(best[0], -64);

    // Vertices without arcs score 0 and give no path; so does an empty graph.
    std::vector<SPathVertex> bare(3);
    EXPECT_TRUE(SelectBestPath(bare, &alphabet, &best).empty());
    EXPECT_EQ(best, std::vector<int64_t>(3, 0));
    EXPECT_TRUE(SelectBestPath({}, &alphabet).empty());
}

// A path of one-letter words: arcs 10 wide with the given gaps, over cuts of kind 0.
struct SPath {
    std::vector<SSpaceVertex> vertices;
    std::vector<SSpaceArc> arcs;
};

SPath Letters(const std::vector<int>& gaps, const char* letter = "a", uint8_t gapFlags = 3)
{
    SPath p;
    int x = 0;
    const int n = int(gaps.size()) + 1;
    for (int i = 0; i <= n; ++i) {
        SSpaceVertex v;
        v.gapFlags = gapFlags;
        v.final = i == n;
        p.vertices.push_back(v);
    }
    for (int i = 0; i < n; ++i) {
        SSpaceArc a;
        a.source = i;
        a.target = i + 1;
        a.imageLeft = x;
        a.imageRight = x + 10;
        a.grapheme = G(letter);
        a.widthMeasure = 10;
        a.size = 10;
        p.arcs.push_back(a);
        x += 10 + (i < n - 1 ? gaps[size_t(i)] : 0);
        if (i < n - 1) {
            p.vertices[size_t(i + 1)].leftX = x - gaps[size_t(i)];
            p.vertices[size_t(i + 1)].rightX = x;
        }
    }
    return p;
}

std::vector<uint8_t> Marks(const SPath& p)
{
    std::vector<uint8_t> m;
    for (size_t i = 1; i + 1 < p.vertices.size(); ++i) m.push_back(p.vertices[i].marks);
    return m;
}

SSpaceSettings Settings(int space = 5, int sure = 9)
{
    SSpaceSettings s;
    s.spaceThreshold = space;
    s.sureSpaceThreshold = sure;
    s.heightUnit = 24;
    s.minimumGapHeight = 3;
    return s;
}

TEST(LineFragment, MarkSpacesByThresholdsAndGapFlags)
{
    SPath p = Letters({2, 7, 12});
    MarkSpaces(p.vertices, p.arcs, Settings());
    EXPECT_EQ(Marks(p), (std::vector<uint8_t>{0, SM_Candidate, SM_Candidate | SM_Sure}));
    EXPECT_EQ(p.vertices[1].gapWidth, 2);
    EXPECT_EQ(p.vertices[3].gapWidth, 12);

    // Flags without the space bits, a cut through ink and a line without space marks.
    SPath noFlags = Letters({2, 7, 12}, "a", 0);
    MarkSpaces(noFlags.vertices, noFlags.arcs, Settings());
    EXPECT_EQ(Marks(noFlags), (std::vector<uint8_t>{0, 0, 0}));
    SPath onlyCandidates = Letters({2, 7, 12}, "a", 1);
    MarkSpaces(onlyCandidates.vertices, onlyCandidates.arcs, Settings());
    EXPECT_EQ(Marks(onlyCandidates), (std::vector<uint8_t>{0, SM_Candidate, SM_Candidate}));
    SPath ink = Letters({2, 7, 12});
    ink.vertices[3].cutKind = 1;
    SSpaceSettings none = Settings();
    none.noSpaceMarks = true;
    MarkSpaces(ink.vertices, ink.arcs, none);
    EXPECT_EQ(Marks(ink), (std::vector<uint8_t>{0, 0, 0}));

    // Neighbouring arcs that do not share their vertex.
    SPath broken = Letters({2, 7});
    broken.arcs[1].source = 0;
    EXPECT_THROW(MarkSpaces(broken.vertices, broken.arcs, Settings()), Mrw::CInternalError);
}

TEST(LineFragment, ThinSingleLetterWords)
{
    // Five one-letter words, four candidate gaps: the narrowest loses its space, then the run
    // left of it no longer qualifies.
    SPath p = Letters({10, 8, 12, 9});
    MarkSpaces(p.vertices, p.arcs, Settings(5, 100));
    EXPECT_EQ(Marks(p), (std::vector<uint8_t>{SM_Candidate, 0, SM_Candidate, SM_Candidate}));

    // Seven words: thinning repeats until no run qualifies; gaps of equal width go together.
    SPath seven = Letters({9, 8, 10, 11, 8, 12});
    MarkSpaces(seven.vertices, seven.arcs, Settings(5, 100));
    EXPECT_EQ(Marks(seven), (std::vector<uint8_t>{SM_Candidate, 0, SM_Candidate, SM_Candidate, 0, SM_Candidate}));

    // Sure spaces never go.
    SPath sure = Letters({10, 10, 10, 10});
    MarkSpaces(sure.vertices, sure.arcs, Settings(5, 9));
    EXPECT_EQ(Marks(sure), std::vector<uint8_t>(4, SM_Candidate | SM_Sure));

    // Three arcs with two candidates; and a run of three at the start.
    SPath three = Letters({7, 6});
    MarkSpaces(three.vertices, three.arcs, Settings(5, 100));
    EXPECT_EQ(Marks(three), (std::vector<uint8_t>{SM_Candidate, 0}));
    SPath atStart = Letters({7, 6, 8, 2, 1});
    MarkSpaces(atStart.vertices, atStart.arcs, Settings(5, 100));
    EXPECT_EQ(Marks(atStart), (std::vector<uint8_t>{SM_Candidate, 0, SM_Candidate, 0, 0}));
}

TEST(LineFragment, PunctuationEndsWords)
{
    // A dash followed by a tight gap: its target becomes a sure space and a word break.
    SPath p = Letters({2, 2});
    p.arcs[1].grapheme = G("--");
    MarkSpaces(p.vertices, p.arcs, Settings());
    EXPECT_EQ(Marks(p)[1], SM_Sure | SM_WordBreak);

    // A period between two cuts of strength 2 with a wide clearance marks a word break.
    SPath dot = Letters({3, 3});
    dot.arcs[1].grapheme = G(".");
    dot.arcs[1].widthMeasure = 4;
    for (SSpaceVertex& v : dot.vertices) v.strength = 2;
    MarkSpaces(dot.vertices, dot.arcs, Settings());
    EXPECT_EQ(Marks(dot)[1], SM_Candidate | SM_WordBreak);
    // The same period on a weak cut is left alone.
    SPath weak = Letters({3, 3});
    weak.arcs[1].grapheme = G(".");
    weak.arcs[1].touchesWeakCut = true;
    for (SSpaceVertex& v : weak.vertices) v.strength = 2;
    MarkSpaces(weak.vertices, weak.arcs, Settings());
    EXPECT_EQ(Marks(weak)[1], 0);
}

TEST(LineFragment, NarrowGapsAndIsSpaceBetween)
{
    SSpaceSettings s = Settings(5, 9);
    SSpaceVertex outer;
    // e at or above h, or G below twice the outer extents: never a space.
    outer.leftX = 0, outer.rightX = 3;
    EXPECT_FALSE(NarrowGapIsSpace(20, 24, outer, outer, s));
    EXPECT_FALSE(NarrowGapIsSpace(5, 10, outer, outer, s));
    outer.rightX = 0;
    outer.gapHeight = 2;
    EXPECT_TRUE(NarrowGapIsSpace(4, 6, outer, outer, s));    // e >= 3m, G >= round(24 / 6)
    EXPECT_FALSE(NarrowGapIsSpace(4, 5, outer, outer, s));   // e >= 2m needs G >= 6
    EXPECT_TRUE(NarrowGapIsSpace(6, 5, outer, outer, s));
    s.minimumGapHeight = 20;                                  // 2e below it: the threshold rule
    EXPECT_TRUE(NarrowGapIsSpace(4, 6, outer, outer, s));
    EXPECT_FALSE(NarrowGapIsSpace(4, 5, outer, outer, s));
    // The outer cuts count by their extent, the white they have gathered plus their spread.
    s.minimumGapHeight = 3;
    EXPECT_TRUE(NarrowGapIsSpace(5, 6, outer, outer, s));
    outer.accumulatedExtent = 3;
    EXPECT_FALSE(NarrowGapIsSpace(5, 6, outer, outer, s));
    EXPECT_TRUE(NarrowGapIsSpace(6, 6, outer, outer, s));

    // On the path the narrow gap itself is the source cut's extent: a gap of 2 that has gathered
    // 3 more columns of white reads as a space (5 against twice its neighbours' 2).
    for (const int gathered : {0, 3}) {
        SPath narrow = Letters({2, 2, 2});
        narrow.vertices[2].gapHeight = 6;
        narrow.vertices[2].accumulatedExtent = gathered;
        MarkSpaces(narrow.vertices, narrow.arcs, Settings());
        EXPECT_EQ(Marks(narrow), (std::vector<uint8_t>{0, uint8_t(gathered ? SM_Candidate : 0), 0})) << gathered;
    }

    SPath p = Letters({2, 2});
    s = Settings(5, 9);
    for (const char* end : {".", ",", "--"}) {
        p.arcs[0].grapheme = G(end);
        EXPECT_TRUE(IsSpaceBetween(p.arcs[0], p.arcs[1], p.vertices, s)) << end;
    }
    p.arcs[0].grapheme = G("a");
    EXPECT_FALSE(IsSpaceBetween(p.arcs[0], p.arcs[1], p.vertices, s));
    p.arcs[0].continuation = true;
    EXPECT_TRUE(IsSpaceBetween(p.arcs[0], p.arcs[1], p.vertices, s));
    p.arcs[0].continuation = false;
    p.arcs[1].imageLeft += 4;  // gap 6
    EXPECT_TRUE(IsSpaceBetween(p.arcs[0], p.arcs[1], p.vertices, s));
    p.arcs[1].imageLeft -= 4;
    p.arcs[1].source = 0;
    EXPECT_THROW(IsSpaceBetween(p.arcs[0], p.arcs[1], p.vertices, s), Mrw::CInternalError);
}

TEST(LineFragment, SideBearingsWidenTheGap)
{
    CLineFragmentTables tables;
    SSpaceSettings s = Settings();
    s.bearings = &GetOverhangTable();
    // Find two graphemes with rows and one without, and check the rule against the rows.
    const int f = G("f"), a = G("a");
    const COverhangRow* rf = s.bearings->Find(f, 0);
    const COverhangRow* ra = s.bearings->Find(a, 0);
    SSpaceArc left, right;
    left.size = right.size = 20;
    left.grapheme = f, right.grapheme = a;
    int expected = 0;
    auto round100 = [](int64_t x) { return int(x >= 0 ? (2 * x + 100) / 200 : -((-2 * x + 100) / 200)); };
    if (rf && ra) {
        if (rf->group == ra->group && rf->right >= 0 && ra->left >= 0)
            expected = OverhangOverlap(*rf, 20, *ra, 20);
        else
            expected = round100(int64_t{ra->left} * 20 + int64_t{rf->right} * 20);
    } else if (rf) {
        expected = round100(int64_t{rf->right} * 20);
    } else if (ra) {
        expected = round100(int64_t{ra->left} * 20);
    }
    EXPECT_EQ(BearingCorrection(left, right, s), std::max(0, expected));
    left.grapheme = right.grapheme = 0;
    EXPECT_EQ(BearingCorrection(left, right, s), 0);
}

TEST(LineFragment, WidthRulesAndBreakPositions)
{
    struct Case { int language, kind; bool narrow; SWidthRule rule; } cases[] = {
        {0, 1, false, {3, 4, 8}}, {1, 0, false, {2, 3, 8}}, {1, 4, true, {2, 3, 8}},
        {1, 1, true, {3, 4, 8}},  {1, 1, false, {4, 5, 4}}, {1, 2, false, {3, 4, 8}},
        {1, 3, false, {3, 4, 8}}, {1, 5, false, {3, 4, 8}},
    };
    for (const Case& c : cases) {
        const SWidthRule r = WidthRule(c.language, c.kind, c.narrow);
        EXPECT_EQ(r.a, c.rule.a) << c.language << " " << c.kind;
        EXPECT_EQ(r.b, c.rule.b);
        EXPECT_EQ(r.d, c.rule.d);
    }
    EXPECT_THROW(WidthRule(1, 6, false), Mrw::CInternalError);
    // round(h * 3 / 4) and round(h / 4) for h = 30.
    EXPECT_EQ(RoundedRatio(30 * 3, 4), 23);
    EXPECT_EQ(RoundedRatio(30 * 2, 3), 20);
    EXPECT_EQ(RoundedRatio(30, 4), 8);

    CBreakPositions b;
    EXPECT_EQ(b.FindNext(0), -1);
    EXPECT_EQ(b.Add(20), 0);
    EXPECT_EQ(b.Add(10), 0);
    EXPECT_EQ(b.Add(30), 2);
    EXPECT_EQ(b.Add(20), 1);
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b.FindNext(5), 10);
    EXPECT_EQ(b.FindNext(10), 20);
    EXPECT_EQ(b.FindNext(29), 30);
    EXPECT_EQ(b.FindNext(30), -1);
    EXPECT_EQ(b.FindNext(99), -1);
}

}  // namespace
