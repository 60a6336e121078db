#include "lumen/Context/Models/WordModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

std::vector<std::u16string> Texts(const CContextVariant& v)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < v.Length; ++i) out.emplace_back(v.Letters[i].Text);
    return out;
}

// A model whose structural verdicts and separated letters the test gives.
template <class Base>
class CScripted : public Base {
public:
    using Base::Base;
    std::set<int> separated;      // letters whose fragment has open gaps at both ends
    std::set<int> confirmed;      // graphemes whose records the verdict confirms
    mutable int verdictsAsked = 0;

protected:
    int StructuralVerdict(const CContextVariant::SLetter& letter, int index) const override
    {
        ++verdictsAsked;
        return confirmed.count(letter.Arc->GetResult()[index].grapheme) ? 2 : 1;
    }
    bool IsSeparated(const CContextVariant&, int letter) const override { return separated.count(letter) != 0; }
};

class WordModel : public ::testing::Test {
protected:
    // A language of letters without a dictionary; the text's opening and closing punctuation.
    static Mrw::CPtr<testhost::CTextLanguage> Text(int16_t id, uint32_t flags, const char16_t* letters)
    {
        Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
        text->Add(id, flags, Mrw::CUnicodeSet(Mrw::CUnicodeString(letters))).dictionaries->items.clear();
        text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"(\""));
        text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,\""));
        return text;
    }
    static constexpr const char16_t* kLetters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'";
};

// The letters l, I and i: by the second letter at the start, by the letters before and after
// inside the word; dictionary words and small capitals stay as they are.
TEST_F(WordModel, LookAlikeLettersByTheirNeighbours)
{
    const modeltest::SGlobalTable global;
    auto text = Text(modeltest::English(), LF_LetterCase, kLetters);
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CWordModel model(analyzer, modeltest::FirstLanguage(*text), nullptr);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_FALSE(model.IsDigitModel());
    struct Case {
        std::vector<std::u16string> in, out;
        uint32_t flags;
    } cases[] = {
        {{u"lI", u"a"}, {u"l", u"a"}, 0},              // before a vowel
        {{u"Il", u"n"}, {u"I", u"n"}, 0},              // before a consonant
        {{u"lI", u"'"}, {u"lI", u"'"}, 0},             // neither
        {{u"lI", u"ae"}, {u"l", u"ae"}, 0},
        {{u"lI", u"an"}, {u"lI", u"an"}, 0},           // both
        {{u"a", u"lI", u"B"}, {u"a", u"l", u"B"}, 0},  // a lowercase letter before it
        {{u"A", u"lI"}, {u"A", u"lI"}, 0},             // a capital may go on in capitals
        {{u"A", u"lI", u"n"}, {u"A", u"l", u"n"}, 0},  // but not before a lowercase letter
        {{u"A", u"lI", u"N"}, {u"A", u"lI", u"N"}, 0},
        {{u"a", u"lI", u"b"}, {u"a", u"lI", u"b"}, CContextVariant::CV_Spelled},
        {{u"a", u"lI", u"b"}, {u"a", u"lI", u"b"}, 0x40},  // small capitals
    };
    for (const Case& c : cases) {
        CVariantList list;
        list.push_back(Reading(c.in));
        list.back().Flags |= c.flags;
        model.AdjustVariants(list);
        EXPECT_EQ(Texts(list.front()), c.out) << c.in.size() << ' ' << std::string(c.in[0].begin(), c.in[0].end());
    }
    // A language without case: nothing changes.
    auto plain = Text(modeltest::English(), 0, kLetters);
    Context::CContextAnalyzer plainAnalyzer(Mrw::CPtr<ITextLanguage>(plain.Get()), 0);
    CWordModel plainModel(plainAnalyzer, modeltest::FirstLanguage(*plain), nullptr);
    ASSERT_TRUE(plainModel.CheckAndPrepare());
    CVariantList list;
    list.push_back(Reading({u"lI", u"a"}));
    plainModel.AdjustVariants(list);
    EXPECT_EQ(Texts(list.front()), (std::vector<std::u16string>{u"lI", u"a"}));
}

// "I'll" in English, "l'Italie" in French, when no verdict confirms a grapheme.
TEST_F(WordModel, ApostropheFormsOfEnglishAndRomance)
{
    const modeltest::SGlobalTable global;
    auto english = Text(modeltest::English(), LF_LetterCase, kLetters);
    Context::CContextAnalyzer englishAnalyzer(Mrw::CPtr<ITextLanguage>(english.Get()), 0);
    CEnglishWordModel englishModel(englishAnalyzer, modeltest::FirstLanguage(*english), nullptr);
    ASSERT_TRUE(englishModel.CheckAndPrepare());
    CVariantList list;
    list.push_back(Reading({u"Il", u"'", u"lI", u"l"}));
    englishModel.AdjustVariants(list);
    EXPECT_EQ(Texts(list.front()), (std::vector<std::u16string>{u"I", u"'", u"l", u"l"}));

    auto french = Text(LangInfo::GetLanguageId("French"), LF_LetterCase, kLetters);
    Context::CContextAnalyzer frenchAnalyzer(Mrw::CPtr<ITextLanguage>(french.Get()), 0);
    CRomanicWordModel frenchModel(frenchAnalyzer, modeltest::FirstLanguage(*french), nullptr);
    ASSERT_TRUE(frenchModel.CheckAndPrepare());
    list.clear();
    list.push_back(Reading({u"lI", u"'", u"Il", u"t"}));
    frenchModel.AdjustVariants(list);
    EXPECT_EQ(Texts(list.front()), (std::vector<std::u16string>{u"l", u"'", u"I", u"t"}));
    // Too short for either form.
    list.clear();
    list.push_back(Reading({u"Il", u"'"}));
    frenchModel.AdjustVariants(list);
    EXPECT_EQ(Texts(list.front()), (std::vector<std::u16string>{u"Il", u"'"}));
}

// The first letter of a rendered word, whose fragment's records hold "l", "I" and "i": the
// structural verdicts of those records decide before the neighbour rule.
TEST_F(WordModel, StructuralVerdictsOfTheFirstLetter)
{
    wordtest::CReadLine read("lot");
    CQueuedPiece piece = read.Piece();
    CLeftContext context;
    Mrw::CPtr<CLineFragment> fragment = LineFrag::CreateFragment(*read.line.line, &context, piece, 0, nullptr);
    fragment->Recognize();
    std::vector<LineFrag::SPathItem> path;
    for (CImageRecognizer* arc : fragment->GetPath())
        if (!arc->GetResult().IsEmpty()) path.push_back({arc, 0, arc->GetResult()[0].grapheme});
    ASSERT_EQ(path.size(), 3u);
    const int ell = GetGraphemeByName("l"), capital = GetGraphemeByName("I"), small = GetGraphemeByName("i");
    CShortRecResult& records = path[0].arc->GetResult();
    for (int g : {ell, capital, small}) {
        bool held = false;
        for (int k = 0; k < records.Count(); ++k) held = held || records[k].grapheme == g;
        if (!held) {
            CRecVariant v;
            v.grapheme = g;
            v.weight = 100;
            records.Insert(v);
        }
    }
    // The reading's letters sit on the rendered fragments.
    CContextVariant made = Reading({u"lIi", u"o", u"t"});
    for (int i = 0; i < 3; ++i) {
        made.Letters[i].Arc = path[i].arc;
        made.Letters[i].Grapheme = path[i].grapheme;
    }

    auto text = Text(modeltest::English(), LF_LetterCase, kLetters);
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CScripted<CWordModel> model(analyzer, modeltest::FirstLanguage(*text), nullptr);
    ASSERT_TRUE(model.Prepare());
    struct Case {
        std::set<int> confirmed;
        std::u16string first;  // of "lIi", before an "o"
    } cases[] = {
        {{}, u"l"},                     // no verdict: the vowel after it decides
        {{capital}, u"Ii"},             // "l" goes, and with it the neighbour rule
        {{small}, u"Ii"},
        {{ell}, u"l"},                  // "I" and "i" go
        {{ell, small}, u"li"},          // "I" goes: the neighbour rule needs both
        {{ell, capital, small}, u"l"},  // all confirmed: the vowel after it decides
    };
    for (const Case& c : cases) {
        CContextVariant v = made;
        model.confirmed = c.confirmed;
        CVariantList list;
        list.push_back(std::move(v));
        model.AdjustVariants(list);
        EXPECT_EQ(std::u16string(list.front().Letters[0].Text), c.first) << c.confirmed.size();
    }
    EXPECT_GT(model.verdictsAsked, 0);
}

TEST_F(WordModel, RefinementDropsWhatNoWordOfALanguageWithCaseReads)
{
    const modeltest::SGlobalTable global;
    auto text = Text(modeltest::English(), LF_LetterCase, u"abcdefghijklmnopqrstuvwxyz'.");
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CWordModel model(analyzer, modeltest::FirstLanguage(*text), nullptr);
    ASSERT_TRUE(model.CheckAndPrepare());
    auto plain = Text(modeltest::English(), 0, u"abcdefghijklmnopqrstuvwxyz'.");
    Context::CContextAnalyzer plainAnalyzer(Mrw::CPtr<ITextLanguage>(plain.Get()), 0);
    CWordModel plainModel(plainAnalyzer, modeltest::FirstLanguage(*plain), nullptr);
    ASSERT_TRUE(plainModel.CheckAndPrepare());
    struct Case {
        std::vector<std::u16string> letters;
        bool kept;  // by the model of the language with case; the other keeps them all
    } cases[] = {
        {{u"a", u"b"}, true},
        {{u"'"}, false},
        {{u"a", u"'", u"b"}, true},
        {{u"a", u"'", u"'", u"b"}, false},
        {{u"a", u".", u".", u"b"}, false},
        {{u"a", u".", u"b"}, true},
    };
    for (const Case& c : cases) {
        CVariantList list;
        list.push_back(Reading(c.letters));
        model.RefineVariants(list);
        EXPECT_EQ(!list.empty(), c.kept) << c.letters.size();
        CVariantList other;
        other.push_back(Reading(c.letters));
        plainModel.RefineVariants(other);
        EXPECT_FALSE(other.empty()) << c.letters.size();
    }
    // "&" read from the fragment's first record stays; from another one it goes.
    CVariantList list;
    list.push_back(Reading({u"a", u"&", u"b"}));
    list.push_back(Reading({u"a", u"&", u"b"}));
    list.back().Letters[1].VariantIndex = 1;
    model.RefineVariants(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().Letters[1].VariantIndex, 0);
}

TEST_F(WordModel, DigitAlphabetMakesADigitModel)
{
    const modeltest::SGlobalTable global;
    auto text = Text(modeltest::English(), LF_LetterCase, u"0123456789");
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    analyzer.Initialize();
    CWordModel model(analyzer, modeltest::FirstLanguage(*text), nullptr);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsDigitModel());
    EXPECT_EQ(model.LeadingStrings(), &analyzer.NumberPrefixes());
    EXPECT_EQ(model.TrailingStrings(), &analyzer.NumberSuffixes());
    EXPECT_EQ(model.GetModelWeight(7), WordWeight(7));

    auto letters = Text(modeltest::English(), LF_LetterCase, u"0123456789a");
    Context::CContextAnalyzer lettersAnalyzer(Mrw::CPtr<ITextLanguage>(letters.Get()), 0);
    lettersAnalyzer.Initialize();
    CWordModel lettersModel(lettersAnalyzer, modeltest::FirstLanguage(*letters), nullptr);
    ASSERT_TRUE(lettersModel.CheckAndPrepare());
    EXPECT_FALSE(lettersModel.IsDigitModel());
    EXPECT_NE(lettersModel.LeadingStrings(), &lettersAnalyzer.NumberPrefixes());
}

// "(a)bc": the opening bracket leads, the body runs on after a separated ")".
TEST_F(WordModel, ParenthesisModel)
{
    const modeltest::SGlobalTable global;
    auto text = Text(modeltest::English(), LF_LetterCase, kLetters);
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CScripted<CParWordModel> model(analyzer, modeltest::FirstLanguage(*text));
    ASSERT_TRUE(model.Prepare());
    EXPECT_EQ(model.GetModelWeight(5), WordWeight(5) - 2);
    EXPECT_FALSE(model.HasDictionary());
    EXPECT_TRUE(model.HasKindTag(&CParWordModel::Tag) && model.HasKindTag(&CWordModel::Tag));

    const std::vector<std::u16string> opening{u"(", u"a", u")", u"b", u"c"};
    const std::vector<std::u16string> closing{u"a", u"b", u"(", u"c", u")"};
    struct Case {
        std::vector<std::u16string> letters;
        int coreBegin, coreEnd;
        std::set<int> separated;
        bool accepted, kept;
    } cases[] = {
        {opening, 1, 5, {2}, true, true},
        {opening, 1, 5, {}, false, false},   // the bracket is not apart
        {opening, 1, 5, {0}, false, false},  // the leading bracket proves nothing
        {closing, 0, 4, {2}, true, true},
        {closing, 0, 4, {}, false, false},
        {{u"a", u"(", u"b", u")", u"c"}, 0, 5, {1}, true, false},  // nothing spans an end
    };
    for (const Case& c : cases) {
        model.separated = c.separated;
        CContextVariant v = Reading(c.letters);
        v.CoreBegin = int16_t(c.coreBegin);
        v.CoreEnd = int16_t(c.coreEnd);
        EXPECT_EQ(model.CanAccept(v), c.accepted) << c.coreBegin << ' ' << c.separated.size();
        CVariantList list;
        list.push_back(v);
        model.RefineVariants(list);
        EXPECT_EQ(!list.empty(), c.kept) << c.coreBegin << ' ' << c.separated.size();
    }

    auto second = Text(modeltest::English(), LF_LetterCase | LF_SecondKind, kLetters);
    Context::CContextAnalyzer secondAnalyzer(Mrw::CPtr<ITextLanguage>(second.Get()), 0);
    EXPECT_THROW(CParWordModel(secondAnalyzer, modeltest::FirstLanguage(*second)), Mrw::CInternalError);
}

}  // namespace
