// The quality predictor against a brute-force search of random stretches, and the cascade of
// language processors with processors of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/Context/FragmentAnalyzer.h"
#include "lumen/Context/QualityPredictor.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CFragmentAnalyzer;
using Context::CQualityPredictor;
using Context::ILanguageProcessor;
using Context::SGeneratorArc;
using Context::SGeneratorStretch;
using Context::SGeneratorVariant;
using LineFrag::CContextVariant;

constexpr int kBase = 22001, kLetters = 4;

CImageRecognizer* Token(int id) { return reinterpret_cast<CImageRecognizer*>(uintptr_t(0x20000 + 32 * id)); }

int64_t Cost(const SGeneratorVariant& v, int32_t m)
{
    const int64_t c = int64_t(55 - v.weight) * m;
    return c > 0 ? (c + 128) / 256 : (c - 128) / 256;
}

// The best score over every path and every labelling of its arcs with states, each arc read
// by its first usable variant of the state's set.
int64_t BruteBest(const SGeneratorStretch& s, const CQualityPredictor&, const std::vector<std::vector<bool>>& in)
{
    int64_t best = INT64_MIN;
    auto first = [&](const SGeneratorArc& a, int state) {
        for (int v = 0; v < int(a.variants.size()); ++v)
            if (!a.variants[size_t(v)].excluded && in[size_t(state)][size_t(a.variants[size_t(v)].grapheme - kBase)]) return v;
        return -1;
    };
    auto walk = [&](auto&& self, int p, int prevState, int64_t score, bool started) -> void {
        if (p == s.last) {
            if (started && prevState >= 1) best = std::max(best, score);
            return;
        }
        for (const SGeneratorArc& a : s.vertices[size_t(p)].arcs)
            for (int st = prevState; st <= std::min(2, prevState + 1); ++st) {
                const int v = first(a, st);
                if (v < 0) continue;
                self(self, a.target, st, score - Cost(a.variants[size_t(v)], a.multiplier), true);
            }
    };
    walk(walk, s.first, 0, 0, false);
    return best;
}

TEST(QualityPredictor, BestScoreMatchesBruteForce)
{
    std::mt19937 rng(123);
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        SGeneratorStretch s;
        const int n = 1 + int(rng() % 5);
        s.last = n;
        s.vertices.resize(size_t(n) + 1);
        int id = 0;
        for (int p = 0; p < n; ++p)
            for (int a = 0; a < 1 + int(rng() % 2); ++a) {
                SGeneratorArc arc;
                arc.arc = Token(id++);
                arc.target = std::min(n, p + 1 + int(rng() % 2));
                arc.multiplier = 128 + int(rng() % 256);
                for (int v = 0; v < 1 + int(rng() % 3); ++v) {
                    SGeneratorVariant var;
                    var.grapheme = kBase + int(rng() % kLetters);
                    var.weight = int16_t(10 + rng() % 50);
                    var.excluded = rng() % 5 == 0;
                    arc.variants.push_back(var);
                }
                s.vertices[size_t(p)].arcs.push_back(arc);
            }
        CGraphemeSet sets[9];
        const CGraphemeSet* ptrs[9];
        std::vector<std::vector<bool>> in(3, std::vector<bool>(kLetters));
        for (int i = 0; i < 9; ++i) {
            sets[i].Clear();
            ptrs[i] = &sets[i];
        }
        for (int st = 0; st < 3; ++st)
            for (int l = 0; l < kLetters; ++l)
                if (rng() % 2) {
                    sets[st].Add(kBase + l);  // kind 0
                    in[size_t(st)][size_t(l)] = true;
                }
        CQualityPredictor q(s, ptrs);
        int32_t score = 0;
        const auto& path = q.FindBestPath(score);
        const int64_t expected = BruteBest(s, q, in);
        if (expected == INT64_MIN) {
            EXPECT_EQ(score, CQualityPredictor::Undefined) << "round " << round;
            EXPECT_TRUE(path.empty());
        } else {
            ++found;
            EXPECT_EQ(score, expected) << "round " << round;
            EXPECT_FALSE(path.empty());
        }
    }
    EXPECT_GT(found, 100);
}

TEST(QualityPredictor, OnePositionIsAnInternalError)
{
    SGeneratorStretch s;
    s.vertices.resize(1);
    CGraphemeSet sets[9];
    const CGraphemeSet* ptrs[9];
    for (int i = 0; i < 9; ++i) {
        sets[i].Clear();
        ptrs[i] = &sets[i];
    }
    CQualityPredictor q(s, ptrs);
    int32_t score = 0;
    EXPECT_THROW(q.FindBestPath(score), Mrw::CInternalError);
}

// A processor that hands out prepared readings and logs what it is asked.
struct CFakeProcessor : ILanguageProcessor {
    int level = 0, kind = 1;
    uint16_t language = 0;
    int32_t estimate = 100;
    std::vector<CContextVariant> readings;
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool throws = false;
    int Level() const override { return level; }
    int Kind() const override { return kind; }
    uint16_t Language() const override { return language; }
    void BeginFragment() override { log->push_back("begin " + name); }
    void EndFragment() override { log->push_back("end " + name); }
    int32_t BestEstimate() const override { return estimate; }
    void Generate(std::vector<CContextVariant>& out, int32_t&) override
    {
        log->push_back("run " + name);
        if (throws) throw std::runtime_error("fails");
        for (const auto& v : readings) out.push_back(v);
    }
};

struct CContextFake : Context::IFragmentAnalysisContext {
    uint16_t requested = 0;
    std::vector<uint16_t> languages;
    std::map<const void*, std::pair<int, int>> weights;  // by arc: (weight, reference)
    CTranslationTable table;
    uint16_t RequestedLanguage() const override { return requested; }
    std::vector<uint16_t> LanguageList() const override { return languages; }
    bool IsPlausible(const CContextVariant&) const override { return true; }
    uint16_t ModelLanguage(const LineFrag::CModel*) const override { return 0; }
    bool HasWordProperty(const LineFrag::CModel*) const override { return false; }
    bool InSecondLanguageSet(char16_t) const override { return false; }
    uint16_t PrimaryLanguage(uint16_t l) const override { return l; }
    const CTranslationTable& Translations() const override { return table; }
    std::pair<int, int> LetterWeights(const CContextVariant::SLetter& l) const override
    {
        return weights.count(l.Arc) ? weights.at(l.Arc) : std::pair<int, int>{50, 50};
    }
};

const LineFrag::CModel& WordModel()
{
    static const LineFrag::CModel m(LineFrag::EModelKind::Word);
    return m;
}

// A reading of no letters: the judgement's letter tests pass, and spelled ones with a long
// tail and no model word are accepted.
CContextVariant Reading(int32_t weight1, bool accepted)
{
    CContextVariant v;
    v.Weight1 = weight1;
    v.Model = &WordModel();
    if (accepted) {
        v.Flags |= CContextVariant::CV_Spelled;
        v.TailEnd = 6;
    }
    return v;
}

TEST(FragmentAnalysis, TheBestWordSkipsHigherLevelsButNotLowerOnes)
{
    std::vector<std::string> log;
    CFakeProcessor a, b, c, d;
    for (auto* p : {&a, &b, &c, &d}) p->log = &log;
    a.name = "a", a.level = 0, a.readings = {Reading(100, false)};  // the best word, not accepted
    b.name = "b", b.level = 1, b.readings = {Reading(90, false)};
    c.name = "c", c.level = 2;
    d.name = "d", d.level = 3;
    CContextFake context;
    std::vector<CContextVariant> results;
    CFragmentAnalyzer analyzer(results, context, {&d, &c, &b, &a}, 100, 3);
    EXPECT_TRUE(analyzer.RunCascade());  // the level-2 group succeeds without running
    EXPECT_TRUE(analyzer.BestWord());
    EXPECT_EQ(log, (std::vector<std::string>{"begin a", "run a", "end a", "begin b", "run b", "end b"}));
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(analyzer.Remaining().size(), 1u);  // the emergency group never ran
}

TEST(FragmentAnalysis, TheEmergencyLevelRunsOnlyOnNothing)
{
    for (const bool produced : {false, true}) {
        std::vector<std::string> log;
        CFakeProcessor a, d;
        a.log = d.log = &log;
        a.name = "a", a.level = 1;
        if (produced) a.readings = {Reading(50, false)};
        d.name = "d", d.level = 3, d.readings = {Reading(10, false)};
        CContextFake context;
        std::vector<CContextVariant> results;
        CFragmentAnalyzer analyzer(results, context, {&a, &d}, 100, 2);
        EXPECT_FALSE(analyzer.RunCascade());
        EXPECT_EQ(std::count(log.begin(), log.end(), "run d"), produced ? 0 : 1);
    }
    // No path at all: only the emergency level runs.
    std::vector<std::string> log;
    CFakeProcessor a, d;
    a.log = d.log = &log;
    a.name = "a", a.level = 0, d.name = "d", d.level = 3;
    CContextFake context;
    std::vector<CContextVariant> results;
    CFragmentAnalyzer analyzer(results, context, {&a, &d}, ILanguageProcessor::NoEstimate, 0);
    analyzer.RunCascade();
    EXPECT_EQ(log, (std::vector<std::string>{"begin d", "run d", "end d"}));
}

TEST(FragmentAnalysis, AnExceptionDetachesTheGroup)
{
    std::vector<std::string> log;
    CFakeProcessor a, b;
    a.log = b.log = &log;
    a.name = "a", b.name = "b", a.throws = true, a.estimate = 100, b.estimate = 50;
    CContextFake context;
    std::vector<CContextVariant> results;
    CFragmentAnalyzer analyzer(results, context, {&a, &b}, 100, 2);
    EXPECT_THROW(analyzer.RunCascade(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"begin a", "begin b", "run a", "end a", "end b"}));
    EXPECT_THROW(analyzer.AcceptProcessorVariants({}, nullptr, nullptr), Mrw::CInternalError);
}

TEST(FragmentAnalysis, WeakLettersByTheirGaps)
{
    CContextFake context;
    const struct {
        int gap;
        bool weak;
    } cases[] = {{5, true}, {4, false}};
    for (const auto& c : cases) {
        CContextVariant tmp;
        tmp.Length = 3;
        tmp.Letters = new CContextVariant::SLetter[3];
        for (int i = 0; i < 3; ++i) {
            tmp.Letters[i].Arc = Token(100 + i);
            tmp.Letters[i].VariantIndex = 1;
            context.weights[Token(100 + i)] = {50 - c.gap, 50};
        }
        EXPECT_EQ(Context::HasWeakLetters(tmp, context), c.weak) << c.gap;
    }
    // One letter below 30 is weak at once; letters on one arc count once.
    CContextVariant v;
    v.Length = 2;
    v.Letters = new CContextVariant::SLetter[2];
    v.Letters[0].Arc = v.Letters[1].Arc = Token(200);
    v.Letters[0].VariantIndex = v.Letters[1].VariantIndex = 1;
    context.weights[Token(200)] = {42, 50};  // a gap of 8, once
    EXPECT_FALSE(Context::HasWeakLetters(v, context));
    context.weights[Token(200)] = {29, 29};
    EXPECT_TRUE(Context::HasWeakLetters(v, context));
}

TEST(FragmentAnalysis, ProcessorsOfOneLevelByEstimateAndLanguage)
{
    CContextFake context;
    context.requested = 7;
    context.languages = {9, 7};
    std::vector<CContextVariant> results;
    CFragmentAnalyzer analyzer(results, context, {}, 100, 2);
    CFakeProcessor high, low;
    high.language = 9, high.estimate = 100;
    low.language = 7;
    const struct {
        int32_t lowEstimate;
        bool requestedFirst;
    } cases[] = {{95, true}, {94, false}};
    for (const auto& c : cases) {
        low.estimate = c.lowEstimate;
        EXPECT_EQ(analyzer.CompareProcessors(low, high), c.requestedFirst) << c.lowEstimate;
        EXPECT_EQ(analyzer.CompareProcessors(high, low), !c.requestedFirst) << c.lowEstimate;
    }
    // Equal estimates, neither in the requested language: the earlier in the list first.
    context.requested = 0;
    low.estimate = 100;
    EXPECT_TRUE(analyzer.CompareProcessors(high, low));
    // Equal estimates: kind 3 first; an estimate before none.
    CFakeProcessor k3, none;
    k3.kind = 3, k3.estimate = 100;
    none.estimate = ILanguageProcessor::NoEstimate;
    EXPECT_TRUE(analyzer.CompareProcessors(k3, high));
    EXPECT_FALSE(analyzer.CompareProcessors(high, k3));
    EXPECT_TRUE(analyzer.CompareProcessors(low, none));
    EXPECT_FALSE(analyzer.CompareProcessors(none, low));
}

}  // namespace
