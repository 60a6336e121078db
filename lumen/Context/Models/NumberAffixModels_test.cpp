#include "lumen/Context/Models/NumberAffixModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Letters;
using modeltest::Reading;
using namespace Models;
using modeltest::Written;

// A suffix model whose letters' scripts are given.
class CSuffixProbe : public CNumberPlusSuffixModel {
public:
    static const SModelKindTag Tag;
    CSuffixProbe(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language) : CNumberPlusSuffixModel(analyzer, language) { AddKindTag(&Tag); }
    std::vector<int> scripts;

protected:
    int ScriptOf(const CContextVariant& v, int i) const override
    {
        return size_t(i) < scripts.size() ? scripts[size_t(i)] : CNumberPlusSuffixModel::ScriptOf(v, i);
    }
};
const SModelKindTag CSuffixProbe::Tag{&typeid(CSuffixProbe)};

class NumberAffixFixture : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;

    const IRecognitionLanguage* Language(const char* name)
    {
        const int16_t id = LangInfo::GetLanguageId(name);
        EXPECT_GE(id, 0) << name;
        const Mrw::CUnicodeSet letters = UnicodeLangInfo::GetLanguageAlphabet(id);
        const IRecognitionLanguage* l = &text->Add(id, LF_LetterCase, letters);
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        return l;
    }
    static CContextVariant Body(const std::u16string& word, int begin, int end)
    {
        CContextVariant v = Reading(Letters(word));
        v.CoreBegin = int16_t(begin);
        v.CoreEnd = int16_t(end < 0 ? v.Length : end);
        return v;
    }
    // The written readings the suffix model makes of the body [begin, end) of word.
    static std::vector<std::u16string> Suffixed(const CNumberPlusSuffixModel& m, const CContextVariant& v)
    {
        std::vector<std::u16string> out;
        for (const Lumen::SNumberSuffix& e : m.Entries()) {
            CContextVariant match;
            if (m.MatchSuffix(v, e, match)) out.push_back(Written(match));
        }
        return out;
    }
};
using NumberAffixModels = NumberAffixFixture;

TEST_F(NumberAffixModels, CurrencyPrefixes)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    CPrefixPlusNumberModel model(*analyzer, english);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsDigitModel());
    for (auto [length, weight] : {std::pair{2, 0}, {3, 3}, {7, 17}, {10, 17}}) EXPECT_EQ(model.GetModelWeight(length), weight);
    ASSERT_EQ(model.Prefixes().size(), 6u);
    // One reading with the prefix written and the number narrowed to its characters.
    ASSERT_EQ(model.AddVariant(Reading(Letters(u"US$1|l2,5|s0|O"))), 1);
    EXPECT_EQ(Written(model.Variants().back()), u"U S $ 1 2 , 5 0");
    struct Case {
        const char16_t* word;
        const char16_t* written;  // null: no reading
    } cases[] = {
        {u"C$7", u"C $ 7"},
        {u"US$", nullptr},     // the prefix alone
        {u"US$,.", nullptr},   // no digit after it
        {u"US$1a", nullptr},   // a letter in the number
        {u"DM3x4", u"D M 3 x 4"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> made;
        for (const Mrw::CUnicodeString& p : model.Prefixes()) {
            CContextVariant match;
            if (model.MatchPrefix(Body(c.word, 0, -1), p, match)) made.push_back(Written(match));
        }
        if (c.written == nullptr) EXPECT_TRUE(made.empty()) << Mrw::CUnicodeString(c.word).ToUtf8();
        else EXPECT_EQ(made, std::vector<std::u16string>{c.written}) << Mrw::CUnicodeString(c.word).ToUtf8();
    }
    // A word with the prefix but no digit is not even offered.
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"US$"))));
}

// The first row of the prefix table gives no prefix, so its languages have no prefix model;
// a language of no row has none either.
TEST_F(NumberAffixModels, PrefixModelUnusableWithoutPrefixes)
{
    for (const char* name : {"Russian", "Bulgarian", "Thai"}) {
        text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
        const IRecognitionLanguage* l = Language(name);
        CPrefixPlusNumberModel model(*analyzer, l);
        EXPECT_FALSE(model.CheckAndPrepare()) << name;
    }
}

TEST_F(NumberAffixModels, EnglishOrdinalsAndUnits)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    CSuffixProbe model(*analyzer, english);
    ASSERT_TRUE(model.CheckAndPrepare());
    // The English list and the units of Latin-letter languages.
    EXPECT_EQ(model.Entries().size(), 42u + 28u);
    // Through the whole model: 21st is one reading, written and narrowed.
    ASSERT_EQ(model.AddVariant(Reading(Letters(u"2|z1|ls|5t"))), 1);
    EXPECT_EQ(Written(model.Variants().back()), u"2 1 s t");
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"22st"))), 0);
    struct Case {
        const char16_t* word;
        int end;  // body end, -1 for the whole word
        std::vector<std::u16string> written;
    } cases[] = {
        {u"21st", -1, {u"2 1 s t"}},
        {u"22st", -1, {}},                 // "st" needs a last 1
        {u"1-st", -1, {u"1 - s t"}},       // flags 17 allow a hyphen
        {u"2nd", -1, {u"2 n d"}},
        {u"12:30pm", -1, {u"1 2 : 3 0 p m"}},
        {u"10a.m.", 5, {u"1 0 a . m ."}},   // a full stop follows
        {u"10a.m", -1, {}},                 // none does
        {u"5MHz", -1, {u"5 M H z"}},        // a unit of the common list
        {u"x5km", -1, {}},                  // the first letter may not be "x"
        {u"1.5km", -1, {u"1 . 5 k m"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Suffixed(model, Body(c.word, 0, c.end)), c.written) << Mrw::CUnicodeString(c.word).ToUtf8();
    // 3rd with its suffix raised: flag 16 and no hyphen.
    model.scripts = {ScriptNormal, ScriptSuperscript, ScriptSuperscript};
    EXPECT_EQ(Suffixed(model, Body(u"3rd", 0, -1)), std::vector<std::u16string>{u"3 r d"});
    // Raised letters of an entry without flag 16, or a raised number, are refused.
    EXPECT_TRUE(Suffixed(model, Body(u"5km", 0, -1)).empty());
    model.scripts = {ScriptSuperscript, ScriptNormal, ScriptNormal};
    EXPECT_TRUE(Suffixed(model, Body(u"3rd", 0, -1)).empty());
}

TEST_F(NumberAffixModels, GermanAndRussianEndings)
{
    const IRecognitionLanguage* german = Language("German");
    CSuffixProbe de(*analyzer, german);
    ASSERT_TRUE(de.CheckAndPrepare());
    EXPECT_EQ(Suffixed(de, Body(u"3er", 0, -1)), std::vector<std::u16string>{u"3 e r"});
    EXPECT_TRUE(Suffixed(de, Body(u"3ter", 0, -1)).empty());

    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    const IRecognitionLanguage* russian = Language("Russian");
    CSuffixProbe ru(*analyzer, russian);
    ASSERT_TRUE(ru.CheckAndPrepare());
    // Cyrillic letters: no units of the common list.
    EXPECT_EQ(ru.Entries().size(), 60u);
    const std::u16string y = u"\u0439";  // й
    EXPECT_EQ(Suffixed(ru, Body(u"5-" + y, 0, -1)), std::vector<std::u16string>{u"5 - " + y});
    EXPECT_EQ(Suffixed(ru, Body(u"5.-" + y, 0, -1)), std::vector<std::u16string>{u"5 . - " + y});
    EXPECT_TRUE(Suffixed(ru, Body(u"5" + y, 0, -1)).empty());  // flag 2 wants the hyphen
    ru.scripts = {ScriptNormal, ScriptSuperscript};
    EXPECT_EQ(Suffixed(ru, Body(u"5" + y, 0, -1)), std::vector<std::u16string>{u"5 " + y});  // raised: flag 16
}

// The Polish list once held an empty entry in its middle; the entries after it are found.
TEST_F(NumberAffixModels, PolishSuffixAfterTheFormerGap)
{
    const IRecognitionLanguage* polish = Language("Polish");
    CSuffixProbe model(*analyzer, polish);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_EQ(model.Entries().size(), 44u + 28u);
    EXPECT_EQ(Suffixed(model, Body(u"2-ych", 0, -1)), std::vector<std::u16string>{u"2 - y c h"});
    EXPECT_TRUE(Suffixed(model, Body(u"5-ych", 0, -1)).empty());  // last digit 1, 2 or 3
    EXPECT_EQ(Suffixed(model, Body(u"5-tych", 0, -1)), std::vector<std::u16string>{u"5 - t y c h"});
}

TEST_F(NumberAffixModels, LanguagesWithoutEntriesOrOfTheSecondKind)
{
    const IRecognitionLanguage* italian = Language("Italian");
    CSuffixProbe it(*analyzer, italian);
    ASSERT_TRUE(it.CheckAndPrepare());  // the units of Latin letters only
    EXPECT_EQ(it.Entries().size(), 28u);

    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    const IRecognitionLanguage* tatar = Language("Tatar");
    CSuffixProbe tt(*analyzer, tatar);
    EXPECT_FALSE(tt.CheckAndPrepare());  // an empty row and Cyrillic letters

    auto& second = text->Add(LangInfo::GetLanguageId("German"), LF_LetterCase | LF_SecondKind, Mrw::CUnicodeSet());
    EXPECT_THROW(CNumberPlusSuffixModel(*analyzer, &second), Mrw::CInternalError);
    EXPECT_THROW(CPrefixPlusNumberModel(*analyzer, &second), Mrw::CInternalError);
}

TEST_F(NumberAffixModels, MainlyLatinLetters)
{
    EXPECT_TRUE(CNumberPlusSuffixModel::IsMainlyLatin(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc\u0430"))));
    EXPECT_FALSE(CNumberPlusSuffixModel::IsMainlyLatin(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"a\u0430\u0431"))));
    EXPECT_FALSE(CNumberPlusSuffixModel::IsMainlyLatin(Mrw::CUnicodeSet()));
}

}  // namespace
