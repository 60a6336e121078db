#include "lumen/Context/Models/DigitWordModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/MixedWordModels.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;
using modeltest::Written;
using modeltest::Utf8;

using modeltest::Letters;

std::vector<int16_t> LanguagesOf(const CContextVariant& v)
{
    std::vector<int16_t> ids;
    for (int i = 0; i < v.Length; ++i) ids.push_back(v.Letters[i].Language);
    return ids;
}

class DigitWordsFixture : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    const int16_t english = LangInfo::GetLanguageId("EnglishUnitedStates");
    const int16_t russian = LangInfo::GetLanguageId("Russian");

    // Adds a language of the text with its own alphabet; the analyzer is made anew.
    const IRecognitionLanguage* Language(int16_t id, uint32_t flags = LF_LetterCase)
    {
        EXPECT_GE(id, 0);
        const IRecognitionLanguage* l = &text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        return l;
    }
};
using DigitWords = DigitWordsFixture;

// Cyrillic letters for the second language's parts.
const std::u16string ve = u"\u0432", ge = u"\u0433", de = u"\u0434";

TEST_F(DigitWords, TwoLanguagesSplitAroundTheDigits)
{
    const IRecognitionLanguage* en = Language(english);
    const IRecognitionLanguage* ru = Language(russian);
    CMixedWithDigitsModel model(*analyzer, en, ru);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsCaseSensitive());
    EXPECT_FALSE(model.IsDigitModel());
    // The pair's own identifier is the language not written in Latin letters.
    EXPECT_EQ(model.LanguageId(), russian);
    for (auto [length, weight] : {std::pair{4, 0}, {5, 6}, {8, 15}, {12, 17}}) EXPECT_EQ(model.GetModelWeight(length), weight);
    // The digit part takes what the body holds beyond the letters, but UNKNOWN; the letter
    // parts take UNKNOWN and the separators.
    EXPECT_TRUE(model.DigitSet().Has(u'7'));
    EXPECT_FALSE(model.DigitSet().Has(UnknownCharacter()));
    EXPECT_FALSE(model.DigitSet().Has(u'a'));
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(model.Alphabet(k).Has(UnknownCharacter()));
        EXPECT_TRUE(model.Alphabet(k).Has(u'-'));
        // Neither language writes the apostrophe: it is no separator here.
        EXPECT_FALSE(model.Alphabet(k).Has(u'\''));
    }

    // Two Latin letters, "-", two digits, "-", two Cyrillic letters: split at positions 2 and
    // 5, every letter narrowed to its part; positions 0 to 4 are English, 5 to 7 Russian.
    const std::u16string word = u"a|4b-1|l2-" + ve + u"|8" + ge;
    ASSERT_EQ(model.AddVariant(Reading(Letters(word))), 1);
    const CContextVariant& v = model.Variants().back();
    EXPECT_EQ(Written(v), u"a b - 1 2 - " + ve + u" " + ge);
    EXPECT_EQ(LanguagesOf(v), (std::vector<int16_t>{english, english, english, english, english, russian, russian, russian}));

    // The second language on the left: the other direction, with its identifiers.
    CContextVariant back = Reading(Letters(ve + ge + u"-12-ab"));
    ASSERT_FALSE(model.SplitVariant(back, 0, 1));
    ASSERT_TRUE(model.SplitVariant(back, 1, 0));
    EXPECT_EQ(LanguagesOf(back), (std::vector<int16_t>{russian, russian, russian, russian, russian, english, english, english}));
    EXPECT_EQ(model.AddVariant(Reading(Letters(ve + ge + u"-12-ab"))), 1);
}

TEST_F(DigitWords, SplitCases)
{
    const IRecognitionLanguage* en = Language(english);
    const IRecognitionLanguage* ru = Language(russian);
    CMixedWithDigitsModel model(*analyzer, en, ru);
    ASSERT_TRUE(model.CheckAndPrepare());
    const std::u16string cyr = ve + ge;
    struct Case {
        std::u16string word;
        const char16_t* why;
        std::u16string written;  // empty: no split in either direction
    } cases[] = {
        {u"ab-12", u"one separator", u""},
        {u"-ab-12-" + cyr, u"body starts with a separator", u""},
        {u"ab-12-" + cyr + u"-", u"body ends with a separator", u""},
        {u"ab--12-" + cyr, u"adjacent separators", u""},
        {u"ab-1x-" + cyr, u"a letter in the digit part", u""},
        {u"ab-12-" + ve + u"b", u"a Latin letter in the Cyrillic part", u""},
        // Two letter parts on the left: the digits stand between the second and third
        // separators.
        {u"ab-cd-12-" + cyr, u"letters, letters, digits, letters", u"a b - c d - 1 2 - " + ve + u" " + ge},
        {u"ab/12+" + cyr, u"slash and plus", u"a b / 1 2 + " + ve + u" " + ge},
        {u"ab\u201412\u2014" + cyr, u"em dashes", u"a b \u2014 1 2 \u2014 " + ve + u" " + ge},
        {u"ab\u201312-" + cyr, u"an en dash is no separator", u""},
        {u"ab-12-34-" + cyr, u"two digit parts", u"a b - 1 2 - 3 4 - " + ve + u" " + ge},
        {u"ab-1|c2-" + ve + u"|c" + ge, u"ambiguous letters narrowed", u"a b - 1 2 - " + ve + u" " + ge},
    };
    for (const Case& c : cases) {
        CContextVariant v = Reading(Letters(c.word));
        const bool split = model.SplitVariant(v, 0, 1) || model.SplitVariant(v, 1, 0);
        EXPECT_EQ(split, !c.written.empty()) << Utf8(c.why);
        if (split) {
            EXPECT_EQ(Written(v), c.written) << Utf8(c.why);
        }
    }
    // The digits between the second and third separators: positions 0 to 7 are English.
    CContextVariant v = Reading(Letters(u"ab-cd-12-" + cyr));
    ASSERT_TRUE(model.SplitVariant(v, 0, 1));
    EXPECT_EQ(v.Letters[7].Language, english);
    EXPECT_EQ(v.Letters[8].Language, russian);
    // A reading that does not split is dropped by the refinement.
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"ab--12-" + cyr))), 0);
    // Four letters are refused before any split; five may go on.
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"a-1" + ve))));
    EXPECT_TRUE(model.CanAccept(Reading(Letters(u"a-1-" + ve))));
}

// Leading and trailing punctuation stays outside the split; every letter takes a language.
TEST_F(DigitWords, LeadingAndTrailingPositions)
{
    const IRecognitionLanguage* en = Language(english);
    const IRecognitionLanguage* ru = Language(russian);
    CMixedWithDigitsModel model(*analyzer, en, ru);
    ASSERT_TRUE(model.CheckAndPrepare());
    CContextVariant v = Reading(Letters(u"(ab-12-" + ve + ge + u")"));
    v.CoreBegin = 1;
    v.CoreEnd = int16_t(v.Length - 1);
    ASSERT_TRUE(model.SplitVariant(v, 0, 1));
    EXPECT_EQ(Written(v), u"( a b - 1 2 - " + ve + u" " + ge + u" )");
    EXPECT_EQ(v.Letters[0].Language, english);
    EXPECT_EQ(v.Letters[9].Language, russian);
}

TEST_F(DigitWords, OneLanguage)
{
    const IRecognitionLanguage* en = Language(english);
    CInnerDigitsModel model(*analyzer, en);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.HasKindTag(&CInnerDigitsModel::Tag));
    EXPECT_TRUE(model.HasKindTag(&CMixedWithDigitsModel::Tag));
    EXPECT_EQ(model.LanguageId(), english);
    ASSERT_EQ(model.AddVariant(Reading(Letters(u"ab-12-cd"))), 1);
    EXPECT_EQ(LanguagesOf(model.Variants().back()), std::vector<int16_t>(8, english));
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"ab-12"))), 0);
    // A Cyrillic part is no letter of the language.
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"ab-12-" + ve + ge))), 0);
}

// A separator joins the body set and with it what the whole text is read with: the apostrophe
// is one only for a language that writes it, else a narrow "l" would be read as an apostrophe
// in every word of the page.
TEST_F(DigitWords, ApostropheOnlyWhereTheLanguageWritesIt)
{
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes);
        text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
        testhost::CRecognitionLanguage& en = text->Add(english, LF_LetterCase, UnicodeLangInfo::GetLanguageAlphabet(english));
        en.dictionaries->items.clear();  // the tests' morphology holds none
        if (writes) en.sets[3].Add(u'\'');
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        EXPECT_EQ(WritesApostrophe(&en), writes);

        CInnerDigitsModel inner(*analyzer, &en);
        ASSERT_TRUE(inner.CheckAndPrepare());
        EXPECT_EQ(inner.GetSet(PartBody, ScriptNormal).Has(u'\''), writes);
        EXPECT_EQ(inner.AddVariant(Reading(Letters(u"ab'12-cd"))), writes ? 1 : 0);
        EXPECT_EQ(inner.AddVariant(Reading(Letters(u"ab-12-cd"))), 1);

        CLangDigitWordModel letters(*analyzer, &en);
        ASSERT_TRUE(letters.CheckAndPrepare());
        EXPECT_EQ(letters.GetSet(PartBody, ScriptNormal).Has(u'\''), writes);
    }
}

TEST_F(DigitWords, ConstructionAndPreparationChecks)
{
    const IRecognitionLanguage* en = Language(english);
    const IRecognitionLanguage* second = Language(russian, LF_LetterCase | LF_SecondKind);
    EXPECT_THROW(CInnerDigitsModel(*analyzer, second), Mrw::CInternalError);
    EXPECT_THROW(CMixedWithDigitsModel(*analyzer, en, second), Mrw::CInternalError);
    EXPECT_THROW(CMixedWithDigitsModel(*analyzer, en, nullptr), Mrw::CInternalError);
    // Russian first: still the Cyrillic language's identifier.
    const IRecognitionLanguage* ru = Language(russian);
    CMixedWithDigitsModel pair(*analyzer, ru, en);
    ASSERT_TRUE(pair.CheckAndPrepare());
    EXPECT_EQ(pair.LanguageId(), russian);

    // No language of the text with letter case: unusable; a caseless language of the pair is
    // an internal error when the model is asked.
    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    const IRecognitionLanguage* caseless = Language(english, 0);
    CInnerDigitsModel plain(*analyzer, caseless);
    EXPECT_FALSE(plain.CheckAndPrepare());
    EXPECT_THROW(plain.IsCaseSensitive(), Mrw::CInternalError);
}

}  // namespace
