// The final checks of a model over readings built letter by letter, with the analyzer's own
// translation table and a dictionary that answers from a word list.
#include "lumen/Context/Models/Model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/Speller.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using namespace Models;
using modeltest::Word;

// Accepts a reading's body when every letter offers the letter of a listed word of its length.
class CWordListDictionary final : public CDictionaryRequestProcessor {
public:
    explicit CWordListDictionary(std::vector<std::u16string> words) : m_words(std::move(words)) {}
    void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) override
    {
        asked += request->GetSize();
        if (secondCheck) ++secondChecks;
        for (int i = 0; i < request->GetSize(); ++i) {
            const CContextVariant& v = request->GetVariant(i);
            for (const std::u16string& w : m_words) {
                if (int(w.size()) != v.CoreEnd - v.CoreBegin) continue;
                bool all = true;
                for (int k = 0; k < int(w.size()) && all; ++k) {
                    const char16_t* t = v.Letters[v.CoreBegin + k].Text;
                    all = std::u16string_view(t).find(w[size_t(k)]) != std::u16string_view::npos;
                }
                if (all) results.emplace_back(v, w.c_str(), 100, 100);
            }
        }
    }
    Mrw::CPtr<IMachine> CreateMachine() override { return nullptr; }
    int asked = 0, secondChecks = 0;

private:
    std::vector<std::u16string> m_words;
};

class CCheckedModel : public modeltest::CFixedModel {
public:
    static const SModelKindTag Tag;
    CCheckedModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language, bool digits = false,
                  const SModelKindTag* extraTag = nullptr)
        : CFixedModel(analyzer, language, u"abcdefghijklmnopqrstuvwxyzAI/-0123456789", false), m_digits(digits)
    {
        AddKindTag(extraTag != nullptr ? extraTag : &Tag);
    }
    CWordListDictionary& GiveWords(std::vector<std::u16string> words)
    {
        auto d = std::make_unique<CWordListDictionary>(std::move(words));
        CWordListDictionary& held = *d;
        m_dictionary = std::move(d);
        return held;
    }
    bool IsDigitModel() const override { return m_digits; }
    using CModel::m_separators;

private:
    bool m_digits;
};
const SModelKindTag CCheckedModel::Tag{&typeid(CCheckedModel)};

std::u16string Text(const CContextVariant& v, int i) { return std::u16string(v.Letters[i].Text); }

std::u16string Body(const CContextVariant& v)
{
    std::u16string s;
    for (int i = v.CoreBegin; i < v.CoreEnd; ++i) s += Text(v, i) + (i + 1 < v.CoreEnd ? u"|" : u"");
    return s;
}

class ModelFinalChecks : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text;
    std::unique_ptr<modeltest::CFlaggedAnalyzer> analyzer;
    CLeftContext in, out;
    CContextFragment word{&out, &in, nullptr, 0, 1};

    void Make(uint32_t languageFlags = LF_LetterCase, uint32_t options = 0)
    {
        text = modeltest::OneLanguage(languageFlags);
        analyzer = std::make_unique<modeltest::CFlaggedAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), options);
        analyzer->Initialize();
    }
    const IRecognitionLanguage* Language() const { return modeltest::FirstLanguage(*text); }
    // A prepared model bound to the word.
    std::unique_ptr<CCheckedModel> Model(std::vector<std::u16string> words = {}, bool digits = false,
                                         const SModelKindTag* tag = nullptr)
    {
        auto m = std::make_unique<CCheckedModel>(*analyzer, Language(), digits, tag);
        if (!words.empty()) m->GiveWords(std::move(words));
        EXPECT_TRUE(m->CheckAndPrepare());
        m->StartWord(word);
        return m;
    }
};

// A capital-shaped grapheme may be read as a small capital: both readings are kept when both
// exist; a small-capitals reading the dictionary spelled in capitals alone is dropped.
TEST_F(ModelFinalChecks, CaseReadingsSplitAndSmallCapitalsNeedALowerCaseLetter)
{
    Make();
    auto model = Model();
    model->m_variants.push_back(Word({u"Aa", u"Ii"}));  // "A" and "I" read "a" and "i" as small capitals
    model->m_variants.push_back(Word({u"A", u"b"}));    // "b" has no small-capital form
    model->ResolveCaseReadings();
    ASSERT_EQ(model->m_variants.size(), 3u);
    EXPECT_EQ(Body(model->m_variants[0]), u"Aa|Ii");
    EXPECT_TRUE(model->m_variants[0].Has(CContextVariant::CV_CapitalSelector));
    EXPECT_EQ(Body(model->m_variants[1]), u"A|I");
    EXPECT_FALSE(model->m_variants[1].Has(CContextVariant::CV_CapitalSelector));
    EXPECT_EQ(Body(model->m_variants[2]), u"A|b");
    EXPECT_TRUE(model->HasCaseReading(Word({u"A", u"b"}), false));
    EXPECT_FALSE(model->HasCaseReading(Word({u"A", u"b"}), true));
    // A character no form of its grapheme spells is a broken reading.
    CContextVariant wrong = Word({u"A", u"b"});
    wrong.Letters[1].Grapheme = GetGraphemeByName("c");
    EXPECT_THROW(model->HasCaseReading(wrong, false), Mrw::CInternalError);

    // Through the whole pipeline: the dictionary spells both readings "AI"; the small-capitals
    // twin offers no lower-case letter any more and goes.
    auto spelled = Model({u"AI"});
    spelled->m_variants.push_back(Word({u"Aa", u"Ii"}));
    CVariantList result;
    spelled->FlushVariants(result);
    int smallCapitals = 0, dictionaryWords = 0;
    for (const CContextVariant& v : result) {
        if (v.Has(CContextVariant::CV_CapitalSelector) && v.Has(CContextVariant::CV_Spelled)) ++smallCapitals;
        if (v.Has(CContextVariant::CV_Spelled)) ++dictionaryWords;
    }
    EXPECT_EQ(smallCapitals, 0);
    EXPECT_EQ(dictionaryWords, 1);
    EXPECT_TRUE(spelled->Variants().empty());
}

// Which readings the dictionary is asked about: strict checking sends a two-letter body with
// one uncertain letter and keeps what it spells; lenient checking does not ask. Bars weigh
// against a piece, and a "/" that may be a line-end hyphen does not split the body.
TEST_F(ModelFinalChecks, DictionarySelectionByUncertainLettersAndPieces)
{
    struct Case {
        const char* name;
        uint32_t languageFlags;
        std::vector<std::u16string> letters;
        int unknownCount;
        int asked;
        int spelled;
    };
    const std::u16string bar(1, u'\u2016'), slashOrCarry = std::u16string(u"/") + CarryCharacter();
    const std::vector<Case> cases = {
        {"strict, one uncertain of two", LF_LetterCase | LF_DictionaryOnly, {u"a", u"b"}, 1, 1, 1},
        {"lenient, one uncertain of two", LF_LetterCase, {u"a", u"b"}, 1, 0, 0},
        {"strict, one uncertain of one", LF_LetterCase | LF_DictionaryOnly, {u"a"}, 1, 0, 0},
        {"a bar alone before the slash", LF_LetterCase, {bar, u"/", u"a", u"b", u"c"}, 0, 0, 0},
        {"the slash may be a line end", LF_LetterCase, {bar, slashOrCarry, u"a", u"b", u"c"}, 0, 1, 0},
        {"two pieces of two letters", LF_LetterCase, {u"a", u"b", u"/", u"c", u"d"}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.languageFlags);
        auto model = Model({u"ab", u"a", u"ab/cd"});
        CContextVariant v = Word(c.letters);
        v.UnknownCount = int16_t(c.unknownCount);
        model->m_variants.push_back(std::move(v));
        model->CheckDictionary();
        auto& dictionary = static_cast<CWordListDictionary&>(*model->DictionaryProcessor());
        EXPECT_EQ(dictionary.asked, c.asked);
        int spelled = 0;
        for (const CContextVariant& r : model->Variants()) spelled += r.Has(CContextVariant::CV_Spelled) ? 1 : 0;
        EXPECT_EQ(spelled, c.spelled);
        EXPECT_EQ(model->Variants().size(), size_t(1 + c.spelled));
    }
}

// A reading that needed the dictionary and did not get it goes; its dictionary twin stays. A
// possible line-end hyphen is no longer one where the dictionary did not read the word.
TEST_F(ModelFinalChecks, UnconfirmedReadingsAreDroppedAndLineEndsLeaveTheRest)
{
    Make();
    auto model = Model({u"ab"});
    for (const char16_t* second : {u"b", u"x"}) {
        CContextVariant v = Word({u"a", second});
        v.Flags |= VF_MustBeInDictionary;
        model->m_variants.push_back(std::move(v));
    }
    CVariantList result;
    model->FlushVariants(result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].Has(CContextVariant::CV_Spelled));
    EXPECT_EQ(Body(result[0]), u"a|b");
    EXPECT_EQ(result[0].Weight2, DictionaryWeight(2));

    auto plain = Model();
    const std::u16string carry(1, CarryCharacter());
    plain->m_variants.push_back(Word({u"a", u"-" + carry}));
    plain->m_variants.push_back(Word({u"a", carry}));
    plain->DropUnconfirmedVariants();
    ASSERT_EQ(plain->m_variants.size(), 1u);
    EXPECT_EQ(Text(plain->m_variants[0], 1), u"-");
}

// Leading and trailing punctuation is usual when the analyzer's strings spell it or it is a
// run of one filler: five make a leading run, a trailing run needs six.
TEST_F(ModelFinalChecks, FillerRunsBeforeAndAfterTheBody)
{
    Make();
    auto model = Model();
    ASSERT_NE(model->LeadingStrings(), nullptr);
    ASSERT_NE(model->TrailingStrings(), nullptr);
    struct Case {
        int leading, trailing;
        bool unusualLeading, unusualTrailing;
    };
    const Case cases[] = {{5, 0, false, false}, {0, 5, false, true}, {0, 6, false, false}, {6, 6, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leading) + " before, " + std::to_string(c.trailing) + " after");
        std::vector<std::u16string> letters(size_t(c.leading), u".");
        letters.push_back(u"a");
        letters.push_back(u"b");
        letters.insert(letters.end(), size_t(c.trailing), u".");
        CContextVariant v = Word(letters);
        v.CoreBegin = int16_t(c.leading);
        v.CoreEnd = int16_t(c.leading + 2);
        model->m_variants.clear();
        model->m_variants.push_back(std::move(v));
        model->CheckPunctuationStrings();
        EXPECT_EQ(model->m_variants[0].Has(CContextVariant::CV_LeadingPunctuator), c.unusualLeading);
        EXPECT_EQ(model->m_variants[0].Has(CContextVariant::CV_TrailingPunctuator), c.unusualTrailing);
    }
    // A word that takes the following full stop must have one there.
    CContextVariant v = Word({u"a", u"b", u","});
    v.CoreEnd = 2;
    v.Flags |= CContextVariant::CV_Spelled | VF_FollowedByFullStop;
    model->m_variants.clear();
    model->m_variants.push_back(std::move(v));
    EXPECT_THROW(model->CheckPunctuationStrings(), Mrw::CInternalError);
}

// A certain digit in the body gives a digit twin in a digit model, or for a first-choice
// reading; never in the unmodelled-word model nor for a small-capitals reading.
TEST_F(ModelFinalChecks, DigitTwinsOfCertainDigits)
{
    Make();
    struct Case {
        const char* name;
        bool digitModel, firstChoice, unmodelled, smallCapitals;
        const char16_t* digit;
        size_t readings;
    };
    const Case cases[] = {
        {"digit model", true, false, false, false, u"7", 2},
        {"word model, other choice", false, false, false, false, u"7", 1},
        {"word model, first choice", false, true, false, false, u"7", 2},
        {"unmodelled words", true, true, true, false, u"7", 1},
        {"small capitals", true, true, false, true, u"7", 1},
        {"an uncertain digit", true, true, false, false, u"8", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_unique<CCheckedModel>(*analyzer, Language(), c.digitModel);
        if (c.unmodelled) model->AddKindTag(UnmodelWordModelTag());
        CContextVariant v = Word({u"a", c.digit});
        v.Flags = c.firstChoice ? CContextVariant::CV_FirstVariants : 0u;
        if (c.smallCapitals) v.Flags |= CContextVariant::CV_CapitalSelector;
        model->m_variants.push_back(std::move(v));
        model->MakeDigitTwins();
        ASSERT_EQ(model->m_variants.size(), c.readings);
        if (c.readings == 2) {
            EXPECT_TRUE(model->m_variants[0].Has(VF_DigitTwin));
            EXPECT_FALSE(model->m_variants[1].Has(VF_DigitTwin));
        }
    }
}

// The model weight runs from the model's own weight at dictionary share 0 to the dictionary
// weight at 100; separators cut the body into pieces, the shortest of which is kept.
TEST_F(ModelFinalChecks, ModelWeightsAndShortestPieces)
{
    Make();
    auto model = Model();
    model->m_separators.Add(u'-');
    struct Case {
        std::vector<std::u16string> letters;
        int share;
        int weight;
        int shortest;
    };
    const Case cases[] = {
        {{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}, 0, WordWeight(7), 7},
        {{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}, 100, DictionaryWeight(7), 7},
        {{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}, 50, WordWeight(7) + (DictionaryWeight(7) - WordWeight(7) + 1) / 2, 7},
        {{u"a", u"b", u"-", u"c", u"d", u"e"}, 0, WordWeight(6), 2},
        {{u"-", u"a", u"b"}, 0, WordWeight(3), 0},          // an empty piece before the separator
        {{u"a", u"b", u"c", u"-"}, 0, WordWeight(4), 3},    // nothing follows a last separator
        {{u"a", u"-", u"-", u"b", u"c"}, 0, WordWeight(5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.letters.size()) + " letters, share " + std::to_string(c.share));
        CVariantList list;
        list.push_back(Word(c.letters));
        list[0].DictionaryWeight = int16_t(c.share);
        model->SetModelWeights(list);
        EXPECT_EQ(list[0].Weight2, c.weight);
        EXPECT_EQ(list[0].ShortestPiece, c.shortest);
    }
    CVariantList empty;
    empty.push_back(Word({u"."}));
    empty[0].CoreEnd = 0;
    EXPECT_THROW(model->SetModelWeights(empty), Mrw::CInternalError);
}

// A doubtful "l" is read each way for the dictionary: without "l", and as "l" alone; the reading
// that keeps the doubt is no longer asked about.
TEST_F(ModelFinalChecks, DoubtfulLettersLReadOneWayEach)
{
    Make();
    auto model = Model();
    CVariantList list;
    list.push_back(Word({u"lI", u"n"}));
    model->PrepareForDictionary(list);
    ASSERT_EQ(list.size(), 3u);
    // Without "l", then "l" alone.
    EXPECT_EQ(Body(list[0]), u"I|n");
    EXPECT_EQ(Body(list[1]), u"l|n");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(list[size_t(i)].Has(VF_MustBeInDictionary));
        EXPECT_FALSE(list[size_t(i)].Has(VF_DictionaryNotApplicable));
    }
    EXPECT_EQ(Body(list[2]), u"lI|n");
    EXPECT_TRUE(list[2].Has(VF_DictionaryNotApplicable));
    // Letters equal up to case are no doubt; nor is a choice that may be a line end.
    CVariantList same;
    same.push_back(Word({u"Ss", u"o"}));
    same.push_back(Word({u"a", std::u16string(u"-") + CarryCharacter()}));
    model->PrepareForDictionary(same);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_FALSE(same[0].Has(VF_DictionaryNotApplicable));
    EXPECT_FALSE(same[1].Has(VF_DictionaryNotApplicable));
}

}  // namespace
