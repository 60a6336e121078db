// The processors' variant search: the budgets of its stages, one stage over a scripted path
// search, and the word tests that size and end it.
#include "lumen/Context/Models/LanguageProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/RegExpCompanion_test.h"
#include "lumen/Context/Trigramms/TestFiles_test.h"
#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/Context/Models/WordPathSearch.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using LineFrag::SPathItem;
using namespace Models;

// Paths handed out in order; a path of one element whose grapheme is the index of its reading
// in the processor's script (an empty path stays empty).
class CScriptedSearch final : public IVariantPathSearch {
public:
    explicit CScriptedSearch(std::vector<std::vector<SPathItem>> paths) : m_paths(std::move(paths)) {}
    void SetStage(int stage) override { stages.push_back(stage); }
    bool HasMorePaths() const override { return m_next < m_paths.size(); }
    std::vector<SPathItem> NextPath() override
    {
        ++taken;
        return m_paths[m_next++];
    }
    std::vector<int> stages;
    int taken = 0;

private:
    std::vector<std::vector<SPathItem>> m_paths;
    size_t m_next = 0;
};

class CSearchProcessor : public CLanguageProcessor {
public:
    CSearchProcessor(Context::CContextAnalyzer& analyzer, int searchKind)
        : CLanguageProcessor(analyzer, searchKind, 0, nullptr)
    {
    }
    int GetKind() const override { return PK_Word; }

    // What the stages were asked; with recordOnly each answers the next of answers.
    struct SCall {
        int stage, budget, steps;
        bool operator==(const SCall&) const = default;
    };
    int SearchStage(IVariantPathSearch& search, int stage, int budget, int maxSteps) override
    {
        calls.push_back({stage, budget, maxSteps});
        if (!recordOnly) return CLanguageProcessor::SearchStage(search, stage, budget, maxSteps);
        const size_t k = calls.size() - 1;
        if (k < dictionaryBestAfter.size() && dictionaryBestAfter[k]) m_dictionaryWordBest = true;
        return k < answers.size() ? answers[k] : 0;
    }
    std::unique_ptr<IVariantPathSearch> CreatePathSearch() override
    {
        return std::make_unique<CScriptedSearch>(std::vector<std::vector<SPathItem>>{});
    }
    bool HasMachine() const override { return machine; }
    // A state of expression when one is given.
    Mrw::CPtr<INondeterministicMachineState> CreateMachine() override
    {
        if (expression.empty()) return nullptr;
        Mrw::CPtr<IMachine> m(RegExp::CRegExpCompiler().Compile(expression.c_str(), nullptr, 0));
        Mrw::CPtr<INondeterministicMachineState> start(new RegExp::CNondeterministicMachineState);
        start->Init(m->CreateState(nullptr).Get());
        return start;
    }
    SWordStatistics WordStatistics() const override { return statistics; }
    bool HasLineOption(uint32_t bit) const override { return bit == 0x10 && lineOption; }
    bool PassesStrongVariantTest(const CContextVariant&) const override { return strong; }
    int MainRecognitionWeight(const SPathItem& item) const override
    {
        return scripted ? item.variantIndex : CLanguageProcessor::MainRecognitionWeight(item);
    }
    // The reading script[grapheme] of a one-element path.
    std::unique_ptr<CContextVariant> MakePathVariant(const SPathItem* path, int length) const override
    {
        if (!scripted) return CLanguageProcessor::MakePathVariant(path, length);
        if (length != 1 || path[0].grapheme < 0 || path[0].grapheme >= int(script.size())) return nullptr;
        return std::make_unique<CContextVariant>(script[size_t(path[0].grapheme)]);
    }

    int Estimate(int length) const { return BestModelEstimate(length, false); }
    SWordStatistics OwnStatistics() const { return CLanguageProcessor::WordStatistics(); }
    bool OwnStrongTest(const CContextVariant& v) const { return CLanguageProcessor::PassesStrongVariantTest(v); }
    std::unique_ptr<IVariantPathSearch> OwnPathSearch() { return CLanguageProcessor::CreatePathSearch(); }

    using CLanguageProcessor::m_bestPath;
    using CLanguageProcessor::m_bestPathLength;
    using CLanguageProcessor::m_bestPathWeight;
    using CLanguageProcessor::m_bestWeight;
    using CLanguageProcessor::m_dictionaryApplies;
    using CLanguageProcessor::m_searched;
    using CLanguageProcessor::m_trigramChecker;
    using CLanguageProcessor::m_weakPath;

    std::vector<SCall> calls;
    std::vector<int> answers;
    std::vector<bool> dictionaryBestAfter;
    bool recordOnly = true, machine = false, lineOption = false, strong = true;
    // Paths of real arcs: their readings and weights are the arcs' own.
    bool scripted = true;
    std::u16string expression;
    SWordStatistics statistics;
    std::vector<CContextVariant> script;
};

class VariantSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const modeltest::SGlobalTable table;  // the small data names graphemes
        s_dir = TrigrammTest::TempDir("variant_search");
        Trigramms::WriteLanguageDataFile(TrigrammTest::SmallData(4), TrigrammTest::Name(s_dir / "small.amt"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    // The global translations and the side bearings, which the line fragments read too.
    const CLineFragmentTables tables;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    modeltest::CFlaggedAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
    Trigramms::CTrigrammChecker checker{TrigrammTest::Name(s_dir / "small.amt"), TrigrammTest::English()};
    CLeftContext in, out;
    CContextFragment word{&out, &in, nullptr, 0, 1};
    static std::filesystem::path s_dir;

    // A processor of one model reading "a" and "b", bound to the word with a best path of n
    // elements of main weight weight each.
    std::unique_ptr<CSearchProcessor> Processor(Context::CContextAnalyzer& a, int kind = SK_Ordinary, int n = 2,
                                                int weight = 50)
    {
        auto p = std::make_unique<CSearchProcessor>(a, kind);
        p->AddModel(std::make_unique<modeltest::CFixedModel>(a, modeltest::FirstLanguage(*text), u"ab"));
        EXPECT_TRUE(p->Initialize());
        p->BeginWord(&word, {});
        p->m_bestPath.assign(size_t(n), SPathItem{nullptr, weight, 0});
        p->m_bestPathLength = n;
        return p;
    }

    // A processor of ordinary words, prepared with its grid sets and searching by its own means
    // (no record, no script), whose one model is a fixed model of body, set in held; none where
    // it does not prepare.
    std::unique_ptr<CSearchProcessor> OwnSearch(const char16_t* body, const modeltest::CFixedModel*& held,
                                                bool dictionary = false)
    {
        auto p = std::make_unique<CSearchProcessor>(analyzer, SK_Ordinary);
        auto model = std::make_unique<modeltest::CFixedModel>(analyzer, modeltest::FirstLanguage(*text), body);
        if (dictionary) model->GiveDictionary();
        held = model.get();
        p->AddModel(std::move(model));
        if (!p->Initialize()) return nullptr;
        p->BuildGridSets();
        p->recordOnly = false;
        p->scripted = false;
        return p;
    }
};
std::filesystem::path VariantSearch::s_dir;

// The budgets by what the processor has and how the word looks, and how what a stage leaves
// passes on to the later ones.
TEST_F(VariantSearch, StageBudgetsAndStepLimits)
{
    using SCall = CSearchProcessor::SCall;
    struct Case {
        const char* name;
        uint32_t options;
        int kind;
        bool machine, trigrams, dictionary, reliable;
        std::vector<int> answers;
        std::vector<bool> dictionaryBest;
        std::vector<SCall> calls;
    };
    const SWordStatistics reliable{16, 7, 21, 4};
    const std::vector<Case> cases = {
        {"machine and checker, stage 0 makes 20", 0, SK_Ordinary, true, true, true, false, {20, 20}, {},
         {{0, 40, 600}, {1, 20, 60}, {2, 15, 20}}},
        {"stage 0 makes nothing", 0, SK_Ordinary, true, true, true, false, {0, 0}, {},
         {{0, 40, 600}, {1, 30, 70}, {2, 15, 60}}},
        {"a dictionary word is best after stage 0", 0, SK_Ordinary, true, true, true, false, {3}, {true},
         {{0, 40, 600}}},
        {"reliable word", 0, SK_Ordinary, true, true, true, true, {10, 5}, {}, {{0, 10, 150}, {1, 5, 25}, {2, 5, 5}}},
        {"no machine, a checker", 0, SK_Ordinary, false, true, true, false, {30}, {}, {{1, 30, 150}, {2, 10, 10}}},
        {"no checker: stage 1's budget goes to stage 2", 0, SK_Ordinary, true, false, true, false, {0}, {},
         {{0, 40, 600}, {2, 15, 20}}},
        {"another search kind", 0, SK_MixedWords, true, true, true, false, {}, {}, {{2, 15, 15}}},
        {"nothing, dictionary not applying", 0, SK_Ordinary, false, false, false, false, {}, {}, {{2, 15, 15}}},
        {"nothing, other kind", 0, SK_Identifiers, false, false, false, false, {}, {}, {{2, 10, 10}}},
        {"machine, dictionary not applying", 0, SK_Ordinary, true, true, false, false, {10, 10}, {},
         {{0, 10, 150}, {1, 10, 50}, {2, 10, 10}}},
        {"option 0x400, ordinary", 0x400, SK_Ordinary, true, true, true, false, {15}, {}, {{1, 15, 75}, {2, 5, 5}}},
        {"option 0x400, no checker", 0x400, SK_Ordinary, true, false, true, false, {}, {}, {{2, 5, 5}}},
        {"option 0x400, mixed words", 0x400, SK_MixedWords, true, true, true, false, {}, {}, {}},
        {"option 0x400, identifiers", 0x400, SK_Identifiers, true, true, true, false, {}, {}, {}},
        {"option 0x400, emergency", 0x400, SK_Emergency, true, true, true, false, {}, {}, {}},
        {"option 0x2000 turns the checker off", 0x2000, SK_Ordinary, true, true, true, false, {0}, {},
         {{0, 40, 600}, {2, 15, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::CFlaggedAnalyzer flagged(Mrw::CPtr<ITextLanguage>(text.Get()), c.options);
        auto p = Processor(flagged, c.kind);
        p->machine = c.machine;
        p->m_trigramChecker = c.trigrams ? &checker : nullptr;
        p->m_dictionaryApplies = c.dictionary;
        p->m_weakPath = false;
        if (c.reliable) p->statistics = reliable;
        p->answers = c.answers;
        p->dictionaryBestAfter = c.dictionaryBest;
        p->SearchVariants();
        EXPECT_EQ(p->calls, c.calls);
        p->EndWord();
    }
}

// A weak best path searches only while its line asks for it; what makes a word reliable.
TEST_F(VariantSearch, WeakPathsAndReliableWords)
{
    auto p = Processor(analyzer);
    p->m_dictionaryApplies = true;
    p->m_weakPath = true;
    p->SearchVariants();
    EXPECT_EQ(p->calls, (std::vector<CSearchProcessor::SCall>{{2, 15, 15}}));  // the budgets of a doubtful word
    p->calls.clear();
    p->lineOption = true;  // unless its line asks for the dictionary's budgets
    p->SearchVariants();
    EXPECT_EQ(p->calls, (std::vector<CSearchProcessor::SCall>{{2, 15, 40}}));
    p->EndWord();

    struct Case {
        const char* name;
        int pathLength, weight;
        SWordStatistics statistics;
        bool weak, lineOption;
        bool reliable;
    };
    const SWordStatistics good{16, 7, 21, 4};
    const Case cases[] = {
        {"good", 3, 30, good, false, false, true},
        {"no element weighs 30", 3, 29, good, false, false, false},
        {"weak path", 3, 30, good, true, false, false},
        {"marked line", 3, 30, good, false, true, false},
        {"small", 3, 30, {15, 7, 21, 4}, false, false, false},
        {"spread", 3, 30, {16, 8, 21, 4}, false, false, false},
        {"count A", 3, 30, {16, 7, 20, 4}, false, false, false},
        {"count B", 3, 30, {16, 7, 21, 5}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = Processor(analyzer, SK_Ordinary, c.pathLength, c.weight);
        q->statistics = c.statistics;
        q->m_weakPath = c.weak;
        q->lineOption = c.lineOption;
        EXPECT_EQ(q->IsReliableWord(), c.reliable);
        q->EndWord();
    }
    // The share of strong elements must pass 30 percent: 4 of 13 is 30, 4 of 12 is 33.
    for (const auto& [n, reliable] : {std::pair{13, false}, std::pair{12, true}}) {
        auto q = Processor(analyzer, SK_Ordinary, n, 0);
        for (int i = 0; i < 4; ++i) q->m_bestPath[size_t(i)].variantIndex = 30;
        q->statistics = good;
        EXPECT_EQ(q->IsReliableWord(), reliable) << n;
        q->EndWord();
    }
}

// One stage over scripted paths: empty paths cost a step, the budget and the step limit end it,
// and so does the first reading whose bound cannot reach the best weight. A reading that can
// reach it only as a dictionary word must be one.
TEST_F(VariantSearch, OneStageEndsAtItsBudgetItsStepsOrTheFirstHopelessPath)
{
    analyzer.Initialize();
    auto p = std::make_unique<CSearchProcessor>(analyzer, SK_Ordinary);
    auto model = std::make_unique<modeltest::CFixedModel>(analyzer, modeltest::FirstLanguage(*text), u"ab");
    model->GiveDictionary();
    const modeltest::CFixedModel& held = *model;
    p->AddModel(std::move(model));
    ASSERT_TRUE(p->Initialize());
    p->recordOnly = false;
    // Length bonus 10; a dictionary word of two letters weighs 6, the model's own word 0.
    for (const int w : {0, -12, -20, 0}) {
        CContextVariant v = modeltest::Word({u"a", u"b"});
        v.Weight1 = w;
        p->script.push_back(std::move(v));
    }
    auto path = [](int reading) { return std::vector<SPathItem>{SPathItem{nullptr, 0, reading}}; };
    struct Case {
        const char* name;
        std::vector<std::vector<SPathItem>> paths;
        int stage, budget, steps;
        bool searched;
        int made, taken;
        std::vector<bool> mustBeInDictionary;
    };
    const std::vector<Case> cases = {
        {"the hopeless third reading ends the stage", {path(0), {}, path(1), path(2), path(3)}, 0, 10, 10, false, 2, 4,
         {false, true}},
        {"the budget", {path(0), path(3), path(0)}, 1, 2, 10, false, 2, 2, {false, false}},
        {"the steps, empty paths included", {{}, {}, path(0)}, 2, 10, 2, false, 0, 2, {}},
        {"after a stage has run the model's own weight bounds", {path(0), path(1)}, 2, 10, 10, true, 1, 2, {false}},
        {"no budget", {path(0)}, 0, 0, 10, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->BeginWord(&word, {});
        p->m_bestPath.assign(2, SPathItem{nullptr, 50, 0});
        p->m_bestPathLength = 2;
        p->m_bestPathWeight = 77;
        p->m_bestWeight = 0;
        p->m_dictionaryApplies = true;
        p->m_searched = c.searched;
        CScriptedSearch search(c.paths);
        EXPECT_EQ(p->SearchStage(search, c.stage, c.budget, c.steps), c.made);
        EXPECT_EQ(search.taken, c.taken);
        ASSERT_EQ(held.Variants().size(), c.mustBeInDictionary.size());
        for (size_t i = 0; i < held.Variants().size(); ++i) {
            const CContextVariant& v = held.Variants()[i];
            EXPECT_EQ(v.Has(VF_MustBeInDictionary), c.mustBeInDictionary[i]) << i;
            EXPECT_EQ(v.PathRank, int(i) + 1);
            EXPECT_EQ(v.ReferenceWeight, 77);
            EXPECT_EQ(v.Has(VF_FoundInStage0), c.stage == 0);
            EXPECT_EQ(v.Has(VF_FoundInStage1), c.stage == 1);
        }
        p->EndWord();
    }
    EXPECT_THROW(p->AddUnknownSubstitutions(nullptr, 1, 0, 1), Mrw::CInternalError);
    const SPathItem one{nullptr, 0, 0};
    EXPECT_THROW(p->AddUnknownSubstitutions(&one, 0, 0, 1), Mrw::CInternalError);
}

// A dictionary word of the best path ends the search when it is strong and sure: long pieces
// and no line end, or else no mark, standard letters and clean cuts.
TEST_F(VariantSearch, ConfidentWordsAndUnsureFragments)
{
    analyzer.Initialize();
    auto p = Processor(analyzer);
    p->BuildGridSets();
    auto spelled = [](std::vector<std::u16string> letters, int shortest) {
        CContextVariant v = modeltest::Word(letters);
        v.Flags |= CContextVariant::CV_Spelled;
        v.ShortestPiece = int16_t(shortest);
        return v;
    };
    const std::u16string newLine(1, NewLineCharacter());
    struct Case {
        const char* name;
        CContextVariant variant;
        bool strong;
        bool confident;
    };
    CContextVariant marked = spelled({u"a", u"b"}, 2);
    marked.Flags |= CContextVariant::CV_MarkedPlace;
    CContextVariant plain = spelled({u"a", u"b"}, 2);
    plain.Flags &= ~uint32_t(CContextVariant::CV_Spelled);
    Case cases[] = {
        {"long pieces", spelled({u"a", u"b", u"c", u"d", u"e", u"f"}, 6), true, true},
        {"not strong", spelled({u"a", u"b", u"c", u"d", u"e", u"f"}, 6), false, false},
        {"no dictionary word", std::move(plain), true, false},
        {"short, clean", spelled({u"a", u"b"}, 2), true, true},
        {"short, marked", std::move(marked), true, false},
        // Long pieces with a line end go on to the letter tests, where no translation spells
        // the line end.
        {"a line end", spelled({u"a", u"b", u"c", u"d", u"e", newLine}, 6), true, false},
        {"a letter read as a small capital", spelled({u"Aa", u"b"}, 2), true, false},
    };
    // "A" read as "a" is a small-capital form: not the standard reading of an ordinary word.
    cases[6].variant.SetLetterText(0, u"a");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->strong = c.strong;
        EXPECT_EQ(p->IsConfidentWord(c.variant), c.confident);
    }
    CContextVariant ranked = spelled({u"a"}, 1);
    ranked.PathRank = 3;
    EXPECT_THROW(p->IsConfidentWord(ranked), Mrw::CInternalError);

    // Runs of letters read from one fragment, each counted once when a letter of it is unsure.
    auto* f1 = reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000));
    auto* f2 = reinterpret_cast<CImageRecognizer*>(uintptr_t(0x2000));
    struct Run {
        std::vector<CImageRecognizer*> arcs;
        std::vector<bool> unsure;
        int count;
    };
    const Run runs[] = {
        {{f1}, {true}, 1},
        {{f1}, {false}, 0},
        {{f1, f1, f2}, {true, true, false}, 1},
        {{f1, f2, f1}, {true, false, true}, 2},
        {{f1, f1, f2, f2}, {false, true, true, false}, 2},
    };
    for (const Run& r : runs) {
        std::vector<std::u16string> letters;
        for (bool u : r.unsure) letters.push_back(u ? u"Aa" : u"a");
        CContextVariant v = modeltest::Word(letters);
        for (size_t i = 0; i < r.arcs.size(); ++i) {
            v.Letters[i].Arc = r.arcs[i];
            if (r.unsure[i]) v.SetLetterText(int(i), u"a");
        }
        EXPECT_EQ(p->CountUnsureFragments(v), r.count) << testing::PrintToString(r.unsure);
    }
    p->EndWord();
}

// A rendered word read through a hypothesis, its arcs offering look-alikes after the oracle's
// reading, and the word from the first cut to the last.
// The recognition session of a rendered line, over the fixture's tables.
struct SLineSession {
    explicit SLineSession(const CContextGraphemeSet& alphabet)
    {
        fragtest::RegisterClasses();
        fragtest::Alphabet() = alphabet;
        m_previous = SetCreateRecognizerContextFunction(&fragtest::CreateAlphabetContext);
        Mrw::CPtr<fragtest::COptionParams> params(new fragtest::COptionParams);
        session.SelectParams(session.AttachParams(Mrw::CPtr<IRecognizerParams>(params.Get())), 1);
    }
    ~SLineSession() { SetCreateRecognizerContextFunction(m_previous); }
    SLineSession(const SLineSession&) = delete;
    SLineSession& operator=(const SLineSession&) = delete;
    CreateRecognizerContextFunction m_previous = nullptr;
    CRecognizerSession session;
};

struct SGraphWord {
    explicit SGraphWord(const std::string& text, const std::vector<std::vector<std::pair<const char*, int>>>& more)
        : line(fragtest::RenderLine(text)), glyphs(wordtest::GlyphsOf(line)), session(wordtest::AlphabetOf(glyphs)),
          answers(glyphs), piece(Joined(line)), h(CLeftContext(), &piece, 1, 0, nullptr)
    {
        h.RecognizePiece(0);
        const std::vector<CImageRecognizer*>& arcs = h.Fragment(0).GetPath();
        for (size_t i = 0; i < arcs.size(); ++i) {
            if (i < more.size())
                for (const auto& [name, weight] : more[i]) {
                    CRecVariant v;
                    v.grapheme = GetGraphemeByName(name);
                    v.weight = int16_t(weight);
                    arcs[i]->GetResult().Insert(v);
                }
            path.push_back({arcs[i], 0, arcs[i]->GetResult()[0].grapheme});
        }
        auto* first = new CWordSplitter(0);
        h.Append(first);
        first->OnStart();
        word = new CContextFragment(&h.outputContext, &h.inputContext, nullptr, 0, h.CutCount() - 1);
        first->InsertSplitterSorted(word, new CWordSplitter(h.CutCount() - 1));
    }
    static CQueuedPiece Joined(fragtest::SRenderedLine& line)
    {
        LineFrag::InstallSegmentFragmentCreatorForTest();
        fragtest::JoinSegments(*line.line);
        return wordtest::PieceOf(*line.line, 0);
    }
    fragtest::SRenderedLine line;
    std::vector<oracle::SGlyph> glyphs;
    SLineSession session;
    oracle::COracle answers;
    CQueuedPiece piece;
    CNormalHypothesis h;
    CContextFragment* word = nullptr;
    std::vector<SPathItem> path;
};

std::u16string TextOf(const std::vector<SPathItem>& path)
{
    std::u16string s;
    for (const SPathItem& item : path) s += GetGraphemeText(item.grapheme).View();
    return s;
}

// The letters of a reading, each its whole text.
std::u16string TextOf(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text;
    return s;
}

// The recognition score of a path: what every weight falls short of 55.
int ScoreOf(const std::vector<SPathItem>& path)
{
    int s = 0;
    for (const SPathItem& item : path) s -= 55 - item.arc->GetResult()[item.variantIndex].weight;
    return s;
}

// The word's stretch of the graph and every reading of it, best first, once each; a stage the
// search cannot steer gives nothing.
TEST_F(VariantSearch, WordGraphReadingsBestFirst)
{
    SGraphWord w("lab", {{{"I", 50}, {"1", 40}}, {{"e", 45}}});
    const std::optional<Context::SGeneratorStretch> stretch = BuildWordStretch(*w.word, w.path);
    ASSERT_TRUE(stretch.has_value());
    EXPECT_EQ(stretch->first, w.h.CutIndexOf(w.path.front().arc->Source));
    EXPECT_EQ(stretch->last, w.h.CutIndexOf(w.path.back().arc->Target));
    EXPECT_TRUE(stretch->lastIsGraphEnd);

    CGraphemeSet sets[9];
    const CGraphemeSet* pointers[9];
    for (int i = 0; i < 9; ++i) {
        sets[i].Clear();
        pointers[i] = &sets[i];
    }
    for (const char* g : {"l", "a", "b", "I", "1", "e"}) sets[1].Add(GetGraphemeByName(g));
    CWordPathSearch search(*stretch, pointers, GetGlobalTranslationTable(), nullptr, nullptr, nullptr);
    for (const int stage : {0, 1}) {
        search.SetStage(stage);
        EXPECT_FALSE(search.HasMorePaths()) << stage;
        EXPECT_TRUE(search.NextPath().empty());
    }
    search.SetStage(2);
    std::vector<std::u16string> got;
    int previous = INT32_MAX;
    while (search.HasMorePaths()) {
        const std::vector<SPathItem> path = search.NextPath();
        if (path.empty()) continue;
        got.push_back(TextOf(path));
        EXPECT_LE(ScoreOf(path), previous) << testing::PrintToString(got);
        previous = ScoreOf(path);
    }
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], u"lab");
    EXPECT_EQ(got[1], u"Iab");
    EXPECT_EQ(got[2], u"leb");
    EXPECT_EQ(got[5], u"1eb");

    // A best path that leaves a piece of the graph out is no one stretch; nor is a word outside
    // a hypothesis, or one without a best path.
    EXPECT_FALSE(BuildWordStretch(*w.word, {w.path[0], w.path[2]}).has_value());
    EXPECT_FALSE(BuildWordStretch(word, w.path).has_value());
    EXPECT_FALSE(BuildWordStretch(*w.word, {}).has_value());
}

// The processor's own search over the word's graph: the readings it offers within the stage's
// budget and steps, the best path's own among them, and the bound that ends the stage.
TEST_F(VariantSearch, SearchOverTheWordGraphKeepsItsBudgets)
{
    analyzer.Initialize();
    SGraphWord w("lab", {{{"I", 50}, {"1", 40}}, {{"e", 45}}});
    const modeltest::CFixedModel* model = nullptr;
    auto p = OwnSearch(u"labIe1", model);
    ASSERT_NE(p, nullptr);
    const modeltest::CFixedModel& held = *model;
    struct Case {
        const char* name;
        int budget, steps;
        int32_t best;
        int made;
    };
    const Case cases[] = {
        {"every reading", 10, 10, NoWeight, 6},
        {"the budget", 4, 10, NoWeight, 4},
        {"the steps", 10, 3, NoWeight, 3},
        {"the bound of the third reading", 10, 10, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->BeginWord(w.word, w.path);
        ASSERT_NE(p->BestPathWeight(), NoWeight);
        // A word whose best path no model kept is not searched.
        EXPECT_EQ(p->OwnPathSearch(), nullptr);
        p->AddPath(w.path.data(), int(w.path.size()));
        ASSERT_FALSE(p->Variants().empty());
        // The bound of a reading: the length bonus of three letters, the model's estimate and
        // its recognition weight (0, -5, -10 for "lab", "Iab", "leb"): a best weight 7 below
        // the best path's bound lets two readings through.
        p->m_bestWeight = c.best == NoWeight ? NoWeight : LengthBonus(3) + p->Estimate(3) - 7;
        std::unique_ptr<IVariantPathSearch> search = p->OwnPathSearch();
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(p->SearchStage(*search, 2, c.budget, c.steps), c.made);
        std::vector<std::u16string> offered;
        for (const CContextVariant& v : held.Variants()) {
            offered.push_back(TextOf(v));
            EXPECT_FALSE(v.Has(VF_FoundInStage0) || v.Has(VF_FoundInStage1));
        }
        if (c.made >= 2) {
            ASSERT_GE(offered.size(), 2u);
            EXPECT_EQ(offered[0], u"lab");
            EXPECT_EQ(offered[1], u"Iab");
        }
        p->EndWord();
    }
}

// The dictionary stage reads only what the machine accepts, best first, marked as found there.
TEST_F(VariantSearch, MachineStageOffersWhatTheMachineAccepts)
{
    analyzer.Initialize();
    SGraphWord w("lab", {{{"I", 50}, {"1", 40}}, {{"e", 45}}});
    const modeltest::CFixedModel* model = nullptr;
    auto p = OwnSearch(u"labIe1", model);
    ASSERT_NE(p, nullptr);
    const modeltest::CFixedModel& held = *model;
    p->machine = true;
    p->expression = u"1eb|Iab|xyz";
    p->BeginWord(w.word, w.path);
    p->AddPath(w.path.data(), int(w.path.size()));
    p->m_bestWeight = NoWeight;  // no bound: "1eb" weighs 25 less than the best path
    std::unique_ptr<IVariantPathSearch> search = p->OwnPathSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(p->SearchStage(*search, 0, 10, 150), 2);
    std::vector<std::u16string> offered;
    for (const CContextVariant& v : held.Variants()) {
        offered.push_back(TextOf(v));
        EXPECT_TRUE(v.Has(VF_FoundInStage0));
    }
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"Iab", u"1eb"}));
    p->EndWord();
    // Without a machine state the stage has nothing to read.
    p->expression.clear();
    p->BeginWord(w.word, w.path);
    p->AddPath(w.path.data(), int(w.path.size()));
    search = p->OwnPathSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(p->SearchStage(*search, 0, 10, 150), 0);
    p->EndWord();
}

// A word none of whose models kept its best path is searched only when that path reads digits
// among letters, only with a dictionary and its machine, and then for dictionary words only.
TEST_F(VariantSearch, UnkeptWordsWithDigitsAmongLettersAreSearchedForDictionaryWords)
{
    analyzer.Initialize();
    struct Case {
        const char* lookAlike;
        bool machine, dictionary, searched;
    } cases[] = {
        {"1", true, true, true},
        {"1", false, true, false},
        {"1", true, false, false},
        {"I", true, true, false},  // letters only: the emergency model reads it as printed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lookAlike) + (c.machine ? " machine" : "") + (c.dictionary ? " dictionary" : ""));
        SGraphWord w("lab", {{{c.lookAlike, 60}}});
        ASSERT_EQ(TextOf(w.path), Mrw::CUnicodeString::FromUtf8(std::string(c.lookAlike) + "ab").View());
        const modeltest::CFixedModel* model = nullptr;
        auto p = OwnSearch(u"lab", model, c.dictionary);
        ASSERT_NE(p, nullptr);
        const modeltest::CFixedModel& held = *model;
        p->machine = c.machine;
        p->expression = u"lab";
        p->BeginWord(w.word, w.path);
        p->AddPath(w.path.data(), int(w.path.size()));
        ASSERT_TRUE(held.Variants().empty());
        p->m_bestWeight = NoWeight;
        std::unique_ptr<IVariantPathSearch> search = p->OwnPathSearch();
        ASSERT_EQ(search != nullptr, c.searched);
        if (search != nullptr) {
            EXPECT_EQ(p->SearchStage(*search, 0, 10, 150), 1);
            ASSERT_EQ(held.Variants().size(), 1u);
            const CContextVariant& v = held.Variants()[0];
            EXPECT_EQ(std::u16string(v.Letters[0].Text) + v.Letters[1].Text + v.Letters[2].Text, u"lab");
            EXPECT_TRUE(v.Has(VF_MustBeInDictionary));
        }
        p->EndWord();
    }
}

// The word statistics over the best path of a small line, and the word's test of a strong
// reading.
TEST_F(VariantSearch, WordStatisticsAndStrongReadings)
{
    analyzer.Initialize();
    SGraphWord w("lag", {});
    w.h.inputContext.countedCharacters = 25;
    auto p = std::make_unique<CSearchProcessor>(analyzer, SK_Ordinary);
    p->AddModel(std::make_unique<modeltest::CFixedModel>(analyzer, modeltest::FirstLanguage(*text), u"lag"));
    ASSERT_TRUE(p->Initialize());
    p->BuildGridSets();
    p->scripted = false;
    const std::vector<SPathItem> la(w.path.begin(), w.path.begin() + 2);
    p->BeginWord(w.word, la);
    SWordStatistics s = p->OwnStatistics();
    EXPECT_EQ(s.size, w.word->Height());
    EXPECT_EQ(s.spread, 0);  // both letters stand on the base line
    EXPECT_EQ(s.countA, 25);
    EXPECT_EQ(s.countB, 0);
    p->EndWord();
    // A descender moves the spread, but by less than half a letter's height.
    p->BeginWord(w.word, w.path);
    s = p->OwnStatistics();
    EXPECT_GT(s.spread, 0);
    EXPECT_LT(2 * s.spread, w.path[0].arc->GetImage().GetRect().Height());

    CContextVariant plain;
    {
        std::unique_ptr<CContextVariant> v(
            CContextVariant::Create(w.path.data(), int(w.path.size()), 0, GetGlobalTranslationTable()));
        ASSERT_NE(v, nullptr);
        plain = *v;
    }
    struct Case {
        const char* name;
        std::function<void(CContextVariant&)> change;
        bool strong;
    };
    const Case cases[] = {
        {"plain", [](CContextVariant&) {}, true},
        {"doubtful", [](CContextVariant& v) { v.Flags |= CContextVariant::CV_Doubtful; }, false},
        {"an uncertain character", [](CContextVariant& v) { v.UnknownCount = 1; }, false},
        {"unusual leading punctuation", [](CContextVariant& v) { v.Flags |= CContextVariant::CV_LeadingPunctuator; },
         false},
        {"unusual trailing punctuation", [](CContextVariant& v) { v.Flags |= CContextVariant::CV_TrailingPunctuator; },
         false},
        {"a comparison penalty", [](CContextVariant& v) { v.Weight3 = -1; }, false},
        {"a fourth term against it", [](CContextVariant& v) { v.Weight4 = -1, v.Flags |= CContextVariant::CV_Weight4Valid; },
         false},
        {"a fourth term not computed", [](CContextVariant& v) { v.Weight4 = -1; }, true},
        {"the last letter reads a later variant", [](CContextVariant& v) { v.Letters[v.Length - 1].VariantIndex = 1; },
         false},
        {"a middle letter reads a later variant", [](CContextVariant& v) { v.Letters[1].VariantIndex = 1; }, true},
    };
    for (const Case& c : cases) {
        CContextVariant v(plain);
        c.change(v);
        EXPECT_EQ(p->OwnStrongTest(v), c.strong) << c.name;
    }
    // A substitution's variant at the word's start.
    w.path.front().arc->GetResult()[0].flags |= 0x200;
    EXPECT_FALSE(p->OwnStrongTest(plain));
    w.path.front().arc->GetResult()[0].flags &= ~0x200u;
    p->EndWord();

    // A letter read as UNKNOWN counts in the second count.
    w.path[1].grapheme = GetGraphemeByName("UNKNOWN");
    p->BeginWord(w.word, w.path);
    s = p->OwnStatistics();
    EXPECT_EQ(s.countB, 1);
    p->EndWord();
}

// A regular-expression dictionary the host gives with a language of the recognition parameters:
// the analyzer makes its processor, whose search over a rendered word finds the readings the
// expression accepts where the best path reads another word.
TEST_F(VariantSearch, HostExpressionDictionaryReadsItsWordsOnARenderedLine)
{
    const modeltest::SRegExpCompanion companion;
    Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
    testhost::CRecognitionLanguage& language = params->context->text->Add(
        modeltest::English(), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghijklmnopqrstuvwxyzIl1")));
    language.dictionaries->items.clear();
    Mrw::CPtr<testhost::CRegExpDictionary> expression(new testhost::CRegExpDictionary);
    // "l" makes the best path readable by the processor, which the expression still refuses.
    expression->expression = Mrw::CUnicodeString(u"Iab|1eb|l");
    language.dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(expression.Get()));
    Context::CContextAnalyzer host(params->GetContextParams()->GetTextLanguage(), 0);
    const Context::CreateContextProcessorFunction previous =
        Context::SetCreateContextProcessorFunction(&CreateLanguageProcessor);
    host.Initialize();
    Context::SetCreateContextProcessorFunction(previous);
    std::vector<Context::IContextProcessor*> all;
    host.CopyProcessors(all);
    CLanguageProcessor* processor = nullptr;
    for (Context::IContextProcessor* p : all)
        if (p->GetKind() == PK_RegExp) processor = dynamic_cast<CLanguageProcessor*>(p);
    ASSERT_NE(processor, nullptr);
    processor->BuildGridSets();

    SGraphWord w("lab", {{{"I", 50}, {"1", 40}}, {{"e", 45}}});
    ASSERT_EQ(TextOf(w.path), u"lab");
    processor->BeginWord(w.word, w.path);
    CVariantList out;
    int32_t best = NoWeight;
    processor->EvaluateWord(out, best);
    processor->EndWord();
    std::set<std::u16string> read;
    for (const CContextVariant& v : out) {
        std::u16string body;
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
            EXPECT_EQ(v.TextLength(i), 1);
            body += v.Letters[i].Text;
        }
        read.insert(body);
    }
    // "1eb" weighs too little beside "Iab" to be kept.
    EXPECT_EQ(read, (std::set<std::u16string>{u"Iab"}));
}

}  // namespace
