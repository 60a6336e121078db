// The path generator against a brute-force enumeration of every level-labelled path of small
// random graphs, PCRE2 for the machine-driven mode, and the search's own limits.
#include "lumen/Context/GLDGenerator.h"

#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lumen/Context/CutHeuristics.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CGLDGenerator;
using Context::SGeneratorArc;
using Context::SGeneratorStretch;
using Context::SGeneratorVariant;
using Path = std::vector<std::pair<const void*, int>>;  // (arc, variant)

// Our graphemes "a".."d", far from the catalog's.
constexpr int kBase = 21001, kLetters = 4;

CImageRecognizer* Token(int id) { return reinterpret_cast<CImageRecognizer*>(uintptr_t(0x10000 + 32 * id)); }

struct SGraph {
    SGeneratorStretch stretch;
    std::map<int, uint8_t> levels;  // grapheme -> level mask of class 0
};

// Positions 0..n; from each position one or two arcs of one step or two, each with one to
// three variants. single: every grapheme stands in one level.
SGraph RandomGraph(std::mt19937& rng, bool single, int maxPositions = 5)
{
    SGraph g;
    const int n = 1 + int(rng() % unsigned(maxPositions));
    g.stretch.first = 0;
    g.stretch.last = n;
    g.stretch.vertices.resize(size_t(n) + 1);
    int id = 0;
    for (int p = 0; p < n; ++p) {
        const int arcs = 1 + int(rng() % 2);
        for (int a = 0; a < arcs; ++a) {
            SGeneratorArc arc;
            arc.arc = Token(id++);
            arc.target = std::min(n, p + 1 + int(rng() % 2));
            arc.leftCut = int(rng() % 8);
            arc.rightCut = int(rng() % 8);
            const int vs = 1 + int(rng() % 3);
            for (int v = 0; v < vs; ++v) {
                SGeneratorVariant var;
                var.grapheme = kBase + int(rng() % kLetters);
                var.weight = int16_t(20 + rng() % 36);
                arc.variants.push_back(var);
            }
            g.stretch.vertices[size_t(p)].arcs.push_back(arc);
        }
    }
    for (int l = 0; l < kLetters; ++l) {
        const uint8_t m = single ? uint8_t(1u << (rng() % 3)) : uint8_t(1 + rng() % 7);
        g.levels[kBase + l] = m;
    }
    return g;
}

struct SSets {
    CGraphemeSet sets[9];
    const CGraphemeSet* pointers[9];
    explicit SSets(const std::map<int, uint8_t>& levels)
    {
        for (int i = 0; i < 9; ++i) {
            sets[i].Clear();
            pointers[i] = &sets[i];
        }
        for (const auto& [g, m] : levels)
            for (int k = 0; k < 3; ++k)
                if (m & (1 << k)) sets[k].Add(g);
    }
};

const CTranslationTable& Letters()
{
    static CTranslationTable* table = [] {
        auto* t = new CTranslationTable;
        for (int l = 0; l < kLetters; ++l) {
            const char16_t text[2] = {char16_t(u'a' + l), 0};
            AddTranslation(kBase + l, text, TF_Small, *t, *DefaultTranslationGeometry());
        }
        return t;
    }();
    return *table;
}

// Whether the characters can be given levels: start in the lead or body, never fall, rise by
// at most one, end in the body or tail.
bool Labelled(const std::vector<int>& graphemes, const std::map<int, uint8_t>& levels)
{
    uint8_t reach = 3;  // levels the next character may take
    uint8_t last = 0;
    for (int g : graphemes) {
        last = reach & levels.at(g);
        if (last == 0) return false;
        reach = uint8_t((last | (last << 1)) & 7);
    }
    return (last & 6) != 0;
}

struct SBrute {
    Path path;
    std::vector<int> graphemes;
    int64_t score;
};

// Every valid path with its score; penalties from rules when given.
std::vector<SBrute> Brute(const SGraph& g, const Context::CCutRuleTable* rules)
{
    std::vector<SBrute> out;
    std::vector<const SGeneratorArc*> arcs;
    std::vector<int> variants;
    auto walk = [&](auto&& self, int p) -> void {
        if (p == g.stretch.last) {
            SBrute b;
            b.score = 0;
            for (size_t i = 0; i < arcs.size(); ++i) {
                const SGeneratorVariant& v = arcs[i]->variants[size_t(variants[i])];
                b.path.push_back({arcs[i]->arc, variants[i]});
                b.graphemes.push_back(v.grapheme);
                b.score += CGLDGenerator::VariantScore(v, arcs[i]->multiplier, false);
                if (i > 0 && rules != nullptr)
                    b.score -= Context::CutPairScore(arcs[i - 1]->variants[size_t(variants[i - 1])].grapheme, v.grapheme,
                                                     *rules, arcs[i - 1]->rightCut, arcs[i]->leftCut);
            }
            if (Labelled(b.graphemes, g.levels)) out.push_back(b);
            return;
        }
        for (const SGeneratorArc& a : g.stretch.vertices[size_t(p)].arcs)
            for (int v = 0; v < int(a.variants.size()); ++v) {
                arcs.push_back(&a);
                variants.push_back(v);
                self(self, a.target);
                arcs.pop_back();
                variants.pop_back();
            }
    };
    walk(walk, g.stretch.first);
    return out;
}

struct SGot {
    Path path;
    int64_t score;
};

std::vector<SGot> Enumerate(CGLDGenerator& gen, int limit = 100000)
{
    std::vector<SGot> got;
    for (int i = 0; i < limit && gen.HasMorePaths(); ++i) {
        const auto& p = gen.GetNextPath();
        if (p.empty()) continue;
        SGot s;
        for (const auto& item : p) s.path.push_back({item.arc, item.variantIndex});
        s.score = gen.LastScore();
        got.push_back(s);
    }
    return got;
}

const Context::CDominanceTable kNoDominance;

TEST(PathGenerator, EveryValidPathOnceBestFirst)
{
    std::mt19937 rng(64);
    size_t total = 0;
    for (int round = 0; round < 300; ++round) {
        const bool single = round % 2 == 0;
        const SGraph g = RandomGraph(rng, single);
        const SSets sets(g.levels);
        CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr);
        gen.SetMode(2);
        const std::vector<SGot> got = Enumerate(gen);
        std::map<Path, int64_t> expected;
        for (const SBrute& b : Brute(g, nullptr)) expected[b.path] = b.score;
        std::set<Path> seen;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_TRUE(seen.insert(got[i].path).second) << "round " << round << ": a path came twice";
            ASSERT_TRUE(expected.count(got[i].path)) << "round " << round << ": an invalid path";
            EXPECT_EQ(got[i].score, expected[got[i].path]);
            // With one level a grapheme the estimates are exact, so the order is too.
            if (single && i > 0) {
                EXPECT_LE(got[i].score, got[i - 1].score) << "round " << round;
            }
        }
        EXPECT_EQ(seen.size(), expected.size()) << "round " << round;
        total += expected.size();
    }
    EXPECT_GT(total, 1000u);  // the graphs are not all dead ends
}

TEST(PathGenerator, PairPenaltiesEnterTheScore)
{
    std::mt19937 rng(65);
    const Context::CCutRuleTable& rules = Context::GetCutRuleTable();
    int penalized = 0, firstBest = 0, nonEmpty = 0;
    for (int round = 0; round < 100; ++round) {
        SGraph g = RandomGraph(rng, true);
        // Real letters, so that the cut rules have something to say.
        static const char* kNames[kLetters] = {"r", "n", "m", "i"};
        std::map<int, int> real;
        for (int l = 0; l < kLetters; ++l) real[kBase + l] = GetGraphemeByName(kNames[l]);
        for (auto& v : g.stretch.vertices)
            for (auto& a : v.arcs)
                for (auto& var : a.variants) var.grapheme = real[var.grapheme];
        std::map<int, uint8_t> levels;
        for (const auto& [ours, m] : g.levels) levels[real[ours]] = m;
        g.levels = levels;
        const SSets sets(g.levels);
        CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, &rules, false, nullptr, nullptr);
        gen.SetMode(2);
        const std::vector<SGot> got = Enumerate(gen);
        std::map<Path, int64_t> expected;
        for (const SBrute& b : Brute(g, &rules)) expected[b.path] = b.score;
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        for (const SGot& s : got) EXPECT_EQ(s.score, expected.at(s.path)) << "round " << round;
        penalized += std::count_if(got.begin(), got.end(), [&](const SGot& s) {
            int64_t plain = 0;
            for (const auto& [arc, v] : s.path)
                for (const auto& vx : g.stretch.vertices)
                    for (const auto& a : vx.arcs)
                        if (a.arc == arc) plain += CGLDGenerator::VariantScore(a.variants[size_t(v)], 256, false);
            return plain != s.score;
        });
        if (!got.empty()) {
            int64_t best = INT64_MIN;
            for (const auto& [p, sc] : expected) best = std::max(best, sc);
            firstBest += got[0].score == best;
            nonEmpty++;
        }
    }
    EXPECT_GT(penalized, 20);  // the rules did have something to say
    // The estimates ignore the penalties still to come, so the first reading is the best one
    // only mostly: on these graphs in 51 of 60.
    EXPECT_GT(firstBest * 4, nonEmpty * 3);
}

bool Pcre2Accepts(const std::u16string& expression, const std::u16string& word)
{
    int error;
    PCRE2_SIZE offset;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    if (code == nullptr) return false;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(word.data()), word.size(), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return rc >= 0;
}

TEST(PathGenerator, MachineModeGivesOnlyWhatTheExpressionAccepts)
{
    std::mt19937 rng(66);
    const std::u16string expressions[] = {u"a[bc]*d?", u"(ab|ba)+", u"[a-d]c"};
    size_t accepted = 0;
    for (int round = 0; round < 120; ++round) {
        const std::u16string& e = expressions[round % 3];
        const bool propagate = round % 2 == 1;
        const SGraph g = RandomGraph(rng, false);
        const SSets sets(g.levels);
        Mrw::CPtr<IMachine> machine(RegExp::CRegExpCompiler().Compile(e.c_str(), nullptr, 0));
        Mrw::CPtr<INondeterministicMachineState> start(new RegExp::CNondeterministicMachineState);
        start->Init(machine->CreateState(nullptr).Get());
        CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, propagate, nullptr, start);
        gen.SetMode(0);
        std::set<Path> expected;
        for (const SBrute& b : Brute(g, nullptr)) {
            std::u16string word;
            for (int gr : b.graphemes) word.push_back(char16_t(u'a' + gr - kBase));
            if (Pcre2Accepts(e, word)) expected.insert(b.path);
        }
        std::set<Path> seen;
        for (const SGot& s : Enumerate(gen)) ASSERT_TRUE(seen.insert(s.path).second);
        EXPECT_EQ(seen, expected) << "round " << round;
        accepted += expected.size();
    }
    EXPECT_GT(accepted, 30u);
}

// Two arcs in a row, each with two variants of equal weight of one body grapheme.
SGraph TwoByTwo()
{
    SGraph g;
    g.stretch.last = 2;
    g.stretch.vertices.resize(3);
    for (int p = 0; p < 2; ++p) {
        SGeneratorArc a;
        a.arc = Token(p);
        a.target = p + 1;
        a.variants = {{kBase, 40}, {kBase, 40}};
        g.stretch.vertices[size_t(p)].arcs.push_back(a);
    }
    g.levels[kBase] = 2;
    return g;
}

TEST(PathGenerator, EqualEstimatesAreTakenLastInFirstOut)
{
    const SGraph g = TwoByTwo();
    const SSets sets(g.levels);
    CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr);
    gen.SetMode(2);
    std::vector<std::pair<int, int>> order;
    for (const SGot& s : Enumerate(gen)) order.push_back({s.path[0].second, s.path[1].second});
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(gen.HasMorePaths());
    EXPECT_TRUE(gen.GetNextPath().empty());  // after the end: no reading, no error
}

TEST(PathGenerator, TheThousandthNodeEndsTheSearch)
{
    SGraph g;
    const int n = 12;
    g.stretch.last = n;
    g.stretch.vertices.resize(size_t(n) + 1);
    for (int p = 0; p < n; ++p) {
        SGeneratorArc a;
        a.arc = Token(p);
        a.target = p + 1;
        a.variants = {{kBase, 50}, {kBase, 45}, {kBase, 40}};
        g.stretch.vertices[size_t(p)].arcs.push_back(a);
    }
    g.levels[kBase] = 2;
    const SSets sets(g.levels);
    CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr);
    gen.SetMode(2);
    const std::vector<SGot> got = Enumerate(gen);
    EXPECT_EQ(gen.NodeCount(), CGLDGenerator::MaxNodes);
    EXPECT_FALSE(gen.HasMorePaths());
    EXPECT_LT(got.size(), 531441u);  // far fewer than the 3^12 readings
    EXPECT_GT(got.size(), 50u);
    // A new mode starts afresh.
    gen.SetMode(2);
    EXPECT_EQ(gen.NodeCount(), 0);
    EXPECT_EQ(gen.GetNextPath().size(), size_t(n));
}

struct CRejects : Context::ITrigramChecker {
    int32_t bad;
    explicit CRejects(int32_t g) : bad(g) {}
    bool Check(const int32_t* g, int count, int) const override { return std::find(g, g + count, bad) == g + count; }
};

TEST(PathGenerator, ModesAndTheirChecks)
{
    SGraph g = TwoByTwo();
    g.stretch.vertices[1].arcs[0].variants[1].grapheme = kBase + 1;  // "a" then "a" or "b"
    g.levels[kBase + 1] = 2;
    const SSets sets(g.levels);
    const CRejects checker(kBase + 1);
    CGLDGenerator gen(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, false, &checker, nullptr);
    EXPECT_THROW(gen.SetMode(0), Mrw::CInternalError);  // no machine state
    EXPECT_THROW(gen.SetMode(3), Mrw::CInternalError);
    // Mode 1 cuts a reading off at the rejected body letter; mode 2 yields only rejected ones.
    gen.SetMode(1);
    for (const SGot& s : Enumerate(gen)) EXPECT_EQ(s.path[1].second, 0);
    gen.SetMode(2);
    const std::vector<SGot> rejected = Enumerate(gen);
    ASSERT_EQ(rejected.size(), 2u);
    for (const SGot& s : rejected) EXPECT_EQ(s.path[1].second, 1);

    CGLDGenerator plain(g.stretch, sets.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr);
    EXPECT_THROW(plain.SetMode(1), Mrw::CInternalError);  // no checker

    // Nothing leaves the first position: no reading at all.
    SGraph empty = TwoByTwo();
    empty.levels[kBase] = 1;  // lead only: no path can end
    const SSets leadOnly(empty.levels);
    CGLDGenerator none(empty.stretch, leadOnly.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr);
    none.SetMode(2);
    EXPECT_TRUE(none.GetNextPath().empty());
    EXPECT_FALSE(none.HasMorePaths());
}

TEST(PathGenerator, DominanceAndExclusionDropVariants)
{
    SGraph g = TwoByTwo();
    g.stretch.vertices[0].arcs[0].variants = {{kBase, 50}, {kBase + 1, 45}, {kBase + 2, 30}};
    g.stretch.vertices[0].arcs[0].variants[2].excluded = true;
    g.levels[kBase + 1] = 2;
    g.levels[kBase + 2] = 2;
    const SSets sets(g.levels);
    const Context::CDominanceTable dominance = {{kBase, {{kBase + 1, 5}}}};
    CGLDGenerator gen(g.stretch, sets.pointers, Letters(), dominance, nullptr, false, nullptr, nullptr);
    gen.SetMode(2);
    for (const SGot& s : Enumerate(gen)) EXPECT_EQ(s.path[0].second, 0);
    const Context::CDominanceTable wide = {{kBase, {{kBase + 1, 6}}}};
    CGLDGenerator kept(g.stretch, sets.pointers, Letters(), wide, nullptr, false, nullptr, nullptr);
    kept.SetMode(2);
    EXPECT_EQ(Enumerate(kept).size(), 4u);

    SGraph bad = TwoByTwo();
    bad.stretch.first = 3;
    const SSets s2(bad.levels);
    EXPECT_THROW(CGLDGenerator(bad.stretch, s2.pointers, Letters(), kNoDominance, nullptr, false, nullptr, nullptr),
                 Mrw::CInternalError);
}

}  // namespace
