// The speller over dictionaries of the test's own: a request processor that answers from a
// script for the model checks, and a morphology engine registered under the engine's name for
// the checks without a model and the words added to the analyzer's context.
#include "lumen/Context/Models/Speller.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

// One accepted spelling of word number word of a request.
struct SAnswer {
    int word = 0;
    std::u16string text;
    int kind = Morphology::MK_Word;
    int weight = 100;
    uint8_t flagA = 0, flagB = 0;
    std::vector<Morphology::CMatchPart> parts;
};

Morphology::CMatch MatchOf(const SAnswer& a)
{
    Morphology::CMatch m;
    m.kind = a.kind;
    m.word = a.text.c_str();
    m.wordIndex = a.word;
    m.weight = a.weight;
    m.flagA = a.flagA;
    m.flagB = a.flagB;
    m.partCount = int32_t(a.parts.size());
    m.parts = a.parts.empty() ? nullptr : a.parts.data();
    return m;
}

class CScriptedDictionary final : public CDictionaryRequestProcessor {
public:
    explicit CScriptedDictionary(std::vector<SAnswer> answers) : m_answers(std::move(answers)) {}
    void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) override
    {
        asked = request->GetSize();
        second = secondCheck;
        for (const SAnswer& a : m_answers) results.emplace_back(request->GetVariant(a.word), MatchOf(a), 100);
    }
    Mrw::CPtr<IMachine> CreateMachine() override { return nullptr; }
    int asked = -1;
    bool second = false;

private:
    std::vector<SAnswer> m_answers;
};

class CSpellingModel : public modeltest::CFixedModel {
public:
    static const SModelKindTag Tag;
    CSpellingModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language, const char16_t* body)
        : CFixedModel(analyzer, language, body)
    {
        AddKindTag(&Tag);
    }
    CScriptedDictionary& Answer(std::vector<SAnswer> answers)
    {
        auto d = std::make_unique<CScriptedDictionary>(std::move(answers));
        CScriptedDictionary& held = *d;
        m_dictionary = std::move(d);
        return held;
    }
};

const SModelKindTag CSpellingModel::Tag{&typeid(CSpellingModel)};

// The engine's side: answers of the extended check from a script, and a context that records
// the words added to it.
struct SEngineScript {
    std::vector<SAnswer> answers;
    int askedWords = -1;
    std::vector<std::pair<std::u16string, int16_t>> added;
};
SEngineScript g_engine;

class CRecordingContext final : public Morphology::IContext {
public:
    void AddWord(const char16_t* text, int flags, int16_t language) override
    {
        EXPECT_EQ(flags, 15);
        g_engine.added.emplace_back(text, language);
    }
    void Clear(int) override { g_engine.added.clear(); }
};

class CScriptedMorphology final : public Morphology::IMorphology {
public:
    void CheckContextPattern(const Morphology::CQuery&, Morphology::ICheckContextPatternCallback&) override
    {
        ADD_FAILURE() << "the speller asks the extended check";
    }
    void CheckContextPatternEx(const Morphology::CQuery& q, Morphology::ICheckContextPatternCallback& callback) override
    {
        EXPECT_EQ(q.languages.GetSize(), 1);
        EXPECT_EQ(q.flags, 0);
        EXPECT_EQ(q.context, nullptr);
        g_engine.askedWords = q.wordCount;
        for (const SAnswer& a : g_engine.answers) callback.OnMatch(MatchOf(a));
    }
    Mrw::CPtr<IMachine> CreateMachine(Morphology::IContextLanguage&, int, int) override { return nullptr; }
    Mrw::CPtr<Morphology::IContext> CreateContext() override
    {
        return Mrw::CPtr<Morphology::IContext>(new CRecordingContext);
    }
    void GenerateTrigramms(Morphology::ILanguage&, Morphology::ITrigrammGeneratorCallback&) override {}
};

class CScriptedEngine final : public Morphology::IEngine {
public:
    Mrw::CPtr<Morphology::ILanguage> GetLanguage(int16_t) override { return nullptr; }
    Mrw::CPtr<Morphology::IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString&) override { return nullptr; }
    Mrw::CPtr<Morphology::IMorphology> CreateMorphology() override
    {
        return Mrw::CPtr<Morphology::IMorphology>(new CScriptedMorphology);
    }
    int16_t GetDictionaryLanguage(int16_t language) override { return language; }
    int GetLanguageSupport(int16_t) override { return 2; }
};

class CLanguageOfTheTest final : public Morphology::IContextLanguage {
public:
    Morphology::IDictionary* GetDictionary() const override { return nullptr; }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return nullptr; }
    Mrw::CUnicodeString GetName() const override { return u"test"; }
    void* GetReserved() const override { return nullptr; }
};

std::u16string Letters(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) {
        if (i > 0) s += u'|';
        s += v.Letters[i].Text;
    }
    return s;
}

class Speller : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CScriptedEngine); },
                                          typeid(CScriptedEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() { Mrw::UnregisterCreateObjectFunction(typeid(CScriptedEngine)); }
    void SetUp() override
    {
        g_engine = SEngineScript();
        text = modeltest::OneLanguage(LF_LetterCase, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        auto& language = const_cast<testhost::CRecognitionLanguage&>(
            dynamic_cast<const testhost::CRecognitionLanguage&>(*modeltest::FirstLanguage(*text)));
        language.sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"'\u2019"));
        analyzer = std::make_unique<modeltest::CFlaggedAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        model = std::make_unique<CSpellingModel>(*analyzer, modeltest::FirstLanguage(*text),
                                                 u"abcdefghijklmnopqrstuvwxyzIl1-.'\u2019");
        ASSERT_TRUE(model->CheckAndPrepare());
    }

    const modeltest::SGlobalTable global;
    CMorphologyHolder registration;
    Mrw::CPtr<testhost::CTextLanguage> text;
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    std::unique_ptr<CSpellingModel> model;
};

CContextVariant Body(const std::vector<std::u16string>& letters, int begin, int end, int16_t language = 0)
{
    CContextVariant v = Reading(letters);
    v.CoreBegin = int16_t(begin);
    v.CoreEnd = int16_t(end);
    v.ShortestPiece = v.Length;
    for (int i = 0; i < v.Length; ++i) v.Letters[i].Language = language;
    return v;
}

// One reading, one answer: whether a twin comes out, and its letters.
TEST_F(Speller, AnAnswerMakesATwinOnlyWhenItsTestsHold)
{
    const int16_t english = LangInfo::GetLanguageId("English");
    struct SCase {
        const char* name;
        std::vector<std::u16string> letters;
        int begin, end;
        SAnswer answer;
        const char16_t* twin;  // null: no twin
        int16_t language = 0;
    };
    const Morphology::CMatchPart wholeBody{Morphology::kPartWord, 0, 3};
    const std::vector<SCase> cases = {
        {"plain word", {u"c", u"ao", u"t"}, 0, 3, {0, u"cat", 0, 37}, u"c|a|t"},
        {"weight 0", {u"c", u"a", u"t"}, 0, 3, {0, u"cat", 0, 0}, nullptr},
        {"negative weight", {u"c", u"a", u"t"}, 0, 3, {0, u"cat", 0, -3}, nullptr},
        {"hyphen before at the body start", {u"c", u"a", u"t"}, 0, 3, {0, u"cat", 1}, nullptr},
        {"hyphen before", {u"-.", u"c", u"a", u"t"}, 1, 4, {0, u"cat", 1}, u"-|c|a|t"},
        {"hyphen after without a letter after", {u"c", u"a", u"t"}, 0, 3, {0, u"cat", 2}, nullptr},
        {"hyphen after", {u"c", u"a", u"t", u"-."}, 0, 3, {0, u"cat", 2}, u"c|a|t|-"},
        {"hyphen after, none offered", {u"c", u"a", u"t", u"."}, 0, 3, {0, u"cat", 2}, nullptr},
        {"full stop after", {u"c", u"a", u"t", u".,"}, 0, 3, {0, u"cat", 3}, u"c|a|t|."},
        {"full stop after, none offered", {u"c", u"a", u"t", u","}, 0, 3, {0, u"cat", 3}, nullptr},
        {"one letter l", {u"lI1"}, 0, 1, {0, u"l"}, nullptr},
        {"one letter of the language's words", {u"lI1"}, 0, 1, {0, u"I"}, u"I", english},
        {"one letter outside the language's words", {u"xy"}, 0, 1, {0, u"x"}, nullptr, english},
        {"one letter, language without a row", {u"xy"}, 0, 1, {0, u"x"}, u"x"},
        {"one letter with a hyphen before is no one-letter word", {u"-", u"lI"}, 1, 2, {0, u"l", 1}, u"-|l"},
        {"outside the model's body", {u"c", u"aA", u"t"}, 0, 3, {0, u"cAt"}, nullptr},
        {"by parts, a hyphen without a recognition", {u"c", u"-", u"t"}, 0, 3, {0, u"c-t", 0, 50, 0, 0, {wholeBody}},
         nullptr},
        {"by parts", {u"c", u"a", u"t"}, 0, 3, {0, u"cat", 0, 50, 0, 0, {wholeBody}}, u"c|a|t"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVariantList list;
        list.push_back(Body(c.letters, c.begin, c.end, c.language));
        model->Answer({c.answer});
        CSpeller speller(model.get(), nullptr, list);
        speller.CheckByModel(false);
        if (c.twin == nullptr) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_FALSE(list[0].Has(VF_HasDictionaryTwin));
            continue;
        }
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(Letters(list[0]), c.twin);
        EXPECT_TRUE(list[1].Has(VF_HasDictionaryTwin));
        EXPECT_FALSE(list[1].Has(CContextVariant::CV_Spelled));
        EXPECT_EQ(Letters(list[1]), Letters(Body(c.letters, c.begin, c.end)));
        EXPECT_TRUE(list[0].Has(CContextVariant::CV_Spelled) && list[0].Has(CContextVariant::CV_TrigramChecked));
        EXPECT_EQ(list[0].DictionaryWeight, c.answer.weight);
        EXPECT_EQ(list[0].Has(VF_FollowedByFullStop), c.answer.kind == Morphology::MK_FullStopAfter);
        EXPECT_EQ(list[0].Has(VF_SpelledByParts), !c.answer.parts.empty());
        EXPECT_NE(list[0].Id, list[1].Id);
    }
}

TEST_F(Speller, TwoSpellingsGiveTwoTwinsTheLaterFirst)
{
    CVariantList list;
    list.push_back(Body({u"I1l", u"o0", u"n"}, 0, 3));
    list.push_back(Body({u"x"}, 0, 1));
    list.back().Flags |= VF_DictionaryNotApplicable;
    list.push_back(Body({u"a", u"t"}, 0, 2));
    CScriptedDictionary& d = model->Answer({{0, u"Ion", 0, 80, 1, 0}, {0, u"lon", 0, 60, 0, 4}});
    CSpeller speller(model.get(), nullptr, list);
    speller.CheckByModel(true);
    EXPECT_EQ(d.asked, 2);  // the reading the dictionary does not apply to is not asked
    EXPECT_TRUE(d.second);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(Letters(list[0]), u"l|o|n");
    EXPECT_EQ(list[0].DictionaryWeight, 60);
    EXPECT_TRUE(list[0].Has(VF_MatchFlagB) && !list[0].Has(VF_MatchFlagA));
    EXPECT_EQ(Letters(list[1]), u"I|o|n");
    EXPECT_EQ(list[1].DictionaryWeight, 80);
    EXPECT_TRUE(list[1].Has(VF_MatchFlagA) && !list[1].Has(VF_MatchFlagB));
    EXPECT_EQ(Letters(list[2]), u"I1l|o0|n");
    EXPECT_TRUE(list[2].Has(VF_HasDictionaryTwin));
    EXPECT_EQ(Letters(list[3]), u"x");
    EXPECT_EQ(Letters(list[4]), u"a|t");
    EXPECT_FALSE(list[4].Has(VF_HasDictionaryTwin));
}

// The dictionary reads without case: a letter that the dictionary takes in either case (two
// spellings differ only there) keeps both cases in its own order; one taken in one case only
// keeps that one.
TEST_F(Speller, LettersTheDictionaryReadsInEitherCaseKeepBoth)
{
    CSpellingModel cased(*analyzer, modeltest::FirstLanguage(*text), u"abcdefghijklmnopqrstuvwxyzFOT");
    ASSERT_TRUE(cased.CheckAndPrepare());
    CVariantList list;
    list.push_back(Body({u"oO", u"f"}, 0, 2));
    list.push_back(Body({u"T", u"Oo"}, 0, 2));
    list.push_back(Body({u"oO", u"F"}, 0, 2));
    cased.Answer({{0, u"of"}, {0, u"Of"}, {1, u"To"}, {1, u"TO"}, {2, u"OF"}});
    CSpeller(&cased, nullptr, list).CheckByModel(true);
    std::vector<std::u16string> twins;
    for (const CContextVariant& v : list)
        if (v.Has(CContextVariant::CV_Spelled)) twins.push_back(Letters(v));
    // Twins come out the later reading first.
    EXPECT_EQ(twins, (std::vector<std::u16string>{u"O|F", u"T|Oo", u"T|Oo", u"oO|f", u"oO|f"}));
}

TEST_F(Speller, PassoverCharactersKeepTheLettersOwn)
{
    CVariantList list;
    list.push_back(Body({u"d", u"o0", u"n", u"'\u2019,", u"t"}, 0, 5));
    list.push_back(Body({u"d", u"o0", u"n", u"',", u"t"}, 0, 5));
    model->Answer({{0, u"don't"}, {1, u"don\u2019t"}});
    CSpeller speller(model.get(), nullptr, list);
    speller.CheckByModel(false);
    ASSERT_EQ(list.size(), 4u);
    // The spelling's apostrophe leaves the letter its passover alternatives, in their order.
    EXPECT_EQ(Letters(list[1]), u"d|o|n|'\u2019|t");
    // A passover letter whose alternatives hold no passover character takes the spelling's.
    EXPECT_EQ(Letters(list[0]), u"d|o|n|'|t");
}

TEST_F(Speller, PartsMarkTheirBoundariesAndTheShortestPiece)
{
    CVariantList list;
    list.push_back(Body({u"(", u"s", u"u", u"n", u"u", u"p"}, 1, 6));
    // "sun" from letter 0, an empty part at 3, "up" from letter 3.
    model->Answer({{0, u"sunup", 0, 50, 0, 0, {{1, 0, 3}, {0, 3, 0}, {1, 3, 2}}}});
    CSpeller speller(model.get(), nullptr, list);
    speller.CheckByModel(false);
    ASSERT_EQ(list.size(), 2u);
    const CContextVariant& twin = list[0];
    EXPECT_TRUE(twin.Has(VF_SpelledByParts));
    EXPECT_FALSE(twin.Has(VF_PartBoundaryOnCut));  // the letters have no recognition
    EXPECT_EQ(twin.Letters[4].LetterFlags & LF_PartBoundary, LF_PartBoundary);
    for (int i : {1, 2, 3, 5}) EXPECT_EQ(twin.Letters[i].LetterFlags & LF_PartBoundary, 0) << i;
    // Gaps before the parts: 0, 0, 0; after the last: 6 map entries - 5.
    EXPECT_EQ(twin.ShortestPiece, 0);
    list.clear();
    list.push_back(Body({u"s", u"u", u"n"}, 0, 3));
    model->Answer({{0, u"sun", 0, 50, 0, 0, {{1, 1, 2}}}});
    CSpeller second(model.get(), nullptr, list);
    second.CheckByModel(false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ShortestPiece, 1);  // one letter before the part, one map entry after it
}

TEST_F(Speller, TwinsOfLinesWithoutSpacingWeighAFifth)
{
    struct SCase {
        int32_t weight;
        bool noSpacing;
        int16_t expected;
    };
    for (const SCase& c : {SCase{37, false, 37}, SCase{37, true, 7}, SCase{4, true, 0}, SCase{0x10025, false, 37},
                           SCase{0x10025, true, 7}})
        EXPECT_EQ(DictionaryTwinWeight(c.weight, c.noSpacing), c.expected) << c.weight << ' ' << c.noSpacing;
}

TEST_F(Speller, WithoutAModelAcceptedReadingsMoveUnlessAChoiceIsLeft)
{
    const char16_t unknown[2] = {UnknownCharacter(), 0};
    CVariantList list, destination;
    list.push_back(Body({u"c", u"a", u"t"}, 0, 3));
    list.push_back(Body({u"d", u"o0", u"g"}, 0, 3));
    list.push_back(Body({u"x", unknown}, 0, 2));
    list.push_back(Body({u"e", u"l", u"k"}, 0, 3));
    destination.push_back(Body({u"before"}, 0, 1));
    g_engine.answers = {{0, u"cat"}, {1, u"dog"}, {0, u"cat", 0, 90}};
    CLanguageOfTheTest language;
    CSpeller speller(nullptr, nullptr, list);
    speller.CheckByContextLanguage(destination, &language);
    EXPECT_EQ(g_engine.askedWords, 3);  // the reading with an unknown letter is not asked
    ASSERT_EQ(destination.size(), 2u);
    EXPECT_EQ(Letters(destination[0]), u"before");
    EXPECT_EQ(Letters(destination[1]), u"c|a|t");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Letters(list[0]), u"d|o0|g");
    EXPECT_TRUE(list[0].Has(VF_SeveralAlternatives));
    EXPECT_FALSE(list[2].Has(VF_SeveralAlternatives));
    EXPECT_EQ(speller.Results().size(), 3u);
    EXPECT_EQ(speller.Results()[0].weight, 100);  // the engine's weight, at 100 percent

    // Misuse: a speller with a model, no language, a match outside the request.
    CVariantList other;
    other.push_back(Body({u"c", u"a", u"t"}, 0, 3));
    CSpeller withModel(model.get(), nullptr, other);
    EXPECT_THROW(withModel.CheckByContextLanguage(destination, &language), Mrw::CInternalError);
    CSpeller noLanguage(nullptr, nullptr, other);
    EXPECT_THROW(noLanguage.CheckByContextLanguage(destination, nullptr), Mrw::CInternalError);
    g_engine.answers = {{1, u"cat"}};
    CSpeller outside(nullptr, nullptr, other);
    EXPECT_THROW(outside.CheckByContextLanguage(destination, &language), Mrw::CInternalError);
}

TEST_F(Speller, ModelChecksNeedTheModelsWordAndADictionary)
{
    CLeftContext in, out;
    CVariantList list;
    list.push_back(Body({u"c", u"a", u"t"}, 0, 3));
    const CContextFragment word(&out, &in, nullptr, 0, 1);
    EXPECT_THROW(CSpeller(model.get(), &word, list), Mrw::CInternalError);
    CSpeller speller(model.get(), nullptr, list);
    EXPECT_THROW(speller.CheckByModel(false), Mrw::CInternalError);  // the model has no dictionary
    list[0].Flags |= VF_DictionaryNotApplicable;
    CSpeller nothingToAsk(model.get(), nullptr, list);
    nothingToAsk.CheckByModel(false);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(Speller, ChosenWordsGoToTheContextWithACapitalLowered)
{
    const char16_t newLine[2] = {NewLineCharacter(), 0};
    struct SCase {
        std::vector<std::u16string> letters;
        const char16_t* added;  // null: nothing added
    };
    const std::vector<SCase> cases = {
        {{u"H", u"e", u"l", u"l", u"o"}, u"hello"},
        {{u"H", u"E", u"L", u"L", u"O"}, u"HELLO"},
        {{u"h", u"E", u"L", u"L", u"O"}, u"hELLO"},
        {{u"\u00DC", u"b", u"e", u"r", u"-"}, u"\u00FCber-"},
        {{u"A", newLine, u"b"}, u"ab"},
        {{u"A", newLine}, nullptr},
        {{u"I"}, nullptr},
    };
    for (const SCase& c : cases) {
        g_engine.added.clear();
        CContextVariant v = Body(c.letters, 0, int(c.letters.size()));
        v.Model = model.get();
        AddChosenWordToContext(v);
        if (c.added == nullptr) {
            EXPECT_TRUE(g_engine.added.empty());
            continue;
        }
        ASSERT_EQ(g_engine.added.size(), 1u);
        EXPECT_EQ(g_engine.added[0].first, c.added);
        EXPECT_EQ(g_engine.added[0].second, modeltest::English());
    }
    CContextVariant ambiguous = Body({u"a", u"bc"}, 0, 2);
    ambiguous.Model = model.get();
    EXPECT_THROW(AddChosenWordToContext(ambiguous), Mrw::CInternalError);
}

}  // namespace
