#include "lumen/Context/Models/JournalLegalModels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;
using modeltest::Utf8;

using modeltest::Letters;

std::u16string Written(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text;
    return s;
}

// A reading of word whose body starts at begin.
CContextVariant Body(const std::u16string& word, int begin = 0)
{
    CContextVariant v = Reading(Letters(word));
    v.CoreBegin = int16_t(begin);
    return v;
}

class JournalLegalFixture : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;

    const IRecognitionLanguage* Language(const char* name, uint32_t flags = LF_LetterCase)
    {
        const int16_t id = LangInfo::GetLanguageId(name);
        EXPECT_GE(id, 0) << name;
        const IRecognitionLanguage* l = &text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        return l;
    }
};
using JournalLegalModels = JournalLegalFixture;

TEST_F(JournalLegalModels, JournalCitations)
{
    Language("EnglishUnitedStates");
    CJournalIndexModel model(*analyzer);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsDigitModel());
    EXPECT_EQ(model.GetModelWeight(15), WordWeight(15));
    struct Case {
        const char16_t* word;
        int begin;
        bool matches;
    } cases[] = {
        {u"1998;12:345-350", 0, true},
        {u"2001,7:11-19", 0, true},
        {u"1998;1:2-3", 0, true},          // the shortest: ten letters
        {u"1|l998;1|l2:345-35|s0", 0, true},  // letters that may be digits
        {u"3998;12:345-350", 0, false},    // a year begins with 1 or 2
        {u"1998;12345-350", 0, false},     // no colon
        {u"1998;12:345350", 0, false},     // no hyphen
        {u"1998;12:345-", 0, false},       // no last page
        {u"1998.12:345-350", 0, false},    // neither ";" nor ","
        {u"199;12:345-350", 0, false},     // a three-digit year
        {u"1998;1a:345-350", 0, false},    // a letter in the volume
        {u"1998;12:34x-350", 0, false},    // a letter in the first page
        {u"1998;12:345-3y0", 0, false},    // a letter in the last page
        {u"1998;1:2-", 0, false},          // nine letters
        // A leading quotation mark is not part of the body.
        {u"\"1998;12:345-350", 1, true},
        {u"\"1998;12:345-350", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CJournalIndexModel::MatchesPattern(Body(c.word, c.begin)), c.matches) << Utf8(c.word);

    // Through the model: the citation is kept as read, a malformed one is dropped.
    ASSERT_EQ(model.AddVariant(Reading(Letters(u"1998;12:345-350"))), 1);
    EXPECT_EQ(Written(model.Variants().back()), u"1998;12:345-350");
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"3998;12:345-350"))), 0);
    // The quick test wants ten letters and the four kinds of signs.
    EXPECT_TRUE(model.CanAccept(Reading(Letters(u"1998;12:345-350"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"1998;1:2-"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"1998;12345-350"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"1998:12:345:350"))));
}

TEST_F(JournalLegalModels, JournalNeedsACasedLanguage)
{
    Language("EnglishUnitedStates", 0);
    CJournalIndexModel model(*analyzer);
    EXPECT_FALSE(model.CheckAndPrepare());
}

// The text-wide model speaks the analyzer's language: the user's default language when the
// text has it, else a language of the text.
TEST_F(JournalLegalModels, JournalTakesTheAnalyzersLanguage)
{
    const char* saved = std::getenv("LUMEN_USER_LANGUAGE");
    const std::string before = saved != nullptr ? saved : "";
    setenv("LUMEN_USER_LANGUAGE", "EnglishCanadian", 1);
    Language("EnglishUnitedStates");
    Language("EnglishCanadian");
    CJournalIndexModel canadian(*analyzer);
    ASSERT_TRUE(canadian.CheckAndPrepare());
    EXPECT_EQ(canadian.LanguageId(), LangInfo::GetLanguageId("EnglishCanadian"));
    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    Language("Russian");
    CJournalIndexModel russian(*analyzer);
    ASSERT_TRUE(russian.CheckAndPrepare());
    EXPECT_EQ(russian.LanguageId(), LangInfo::GetLanguageId("Russian"));
    if (saved != nullptr) setenv("LUMEN_USER_LANGUAGE", before.c_str(), 1);
    else unsetenv("LUMEN_USER_LANGUAGE");
}

TEST_F(JournalLegalModels, LegalRules)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    CLegalRuleModel model(*analyzer, english);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsDigitModel());
    EXPECT_TRUE(model.NeedsDictionaryCheck(Reading(Letters(u"12(a)"))));
    struct Case {
        const char16_t* word;
        int begin;
        const char16_t* written;  // null: no match
    } cases[] = {
        {u"12(a)", 0, u"12(a)"},
        {u"12(a)(4)(D)", 0, u"12(a)(4)(D)"},
        {u"12.3(b)(4)", 0, u"12.3(b)(4)"},
        {u"3(c)(2)(D)", 0, u"3(c)(2)(D)"},
        {u"1|l2(a|o)(4|A)", 0, u"12(a)(4)"},  // narrowed to the pattern
        {u"12(a)(b)", 0, nullptr},            // the second item is a digit
        {u"12(a)(4)(5)", 0, nullptr},         // the third a letter
        {u"12(i)", 0, nullptr},               // only a to h
        {u"12(a", 0, nullptr},
        {u"12(a)(4)(D)(e)", 0, nullptr},      // at most three items
        {u"1.(a)", 0, nullptr},               // the number ends in a digit
        {u"x2(a)", 0, nullptr},               // and begins with one
        {u"1x2(a)", 0, nullptr},              // digits and "." between
        {u"(a)", 0, nullptr},                 // a lone item that is the whole reading
        {u"\"(a)", 1, u"\"(a)"},              // behind a leading quotation mark
        {u"(a)(4)", 0, u"(a)(4)"},            // two items need nothing before them
    };
    for (const Case& c : cases) {
        CContextVariant v = Body(c.word, c.begin);
        const bool matched = model.MatchRule(v);
        EXPECT_EQ(matched, c.written != nullptr) << Utf8(c.word);
        if (matched && c.written != nullptr) {
            EXPECT_EQ(Written(v), c.written) << Utf8(c.word);
        }
    }
    // Through the model.
    ASSERT_EQ(model.AddVariant(Reading(Letters(u"12(a)(4)(D)"))), 1);
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"12(a)(b)"))), 0);
    // The quick test: a ")" two letters after a "(", in four letters or more.
    EXPECT_TRUE(model.CanAccept(Reading(Letters(u"12(a)"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"(a)"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"12a)"))));
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"12(ab)"))));
}

TEST_F(JournalLegalModels, LegalRulesOnlyForEnglish)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool usable;
    } cases[] = {
        {"EnglishUnitedKingdom", LF_LetterCase, true},
        {"French", LF_LetterCase, false},
        {"German", LF_LetterCase, false},
        {"EnglishUnitedStates", 0, false},  // no language of the text has letter case
    };
    for (const Case& c : cases) {
        text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
        const IRecognitionLanguage* l = Language(c.name, c.flags);
        CLegalRuleModel model(*analyzer, l);
        EXPECT_EQ(model.CheckAndPrepare(), c.usable) << c.name;
    }
    // A model made without a language constructs and is refused at preparation.
    CLegalRuleModel none(*analyzer, nullptr);
    EXPECT_FALSE(none.CheckAndPrepare());
}

}  // namespace
