#include "lumen/Context/Models/PhoneNumberModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Letters;
using modeltest::Reading;
using namespace Models;
using modeltest::Utf8;

// The letters of v, "|" between the alternatives of one letter, as Letters reads them.
std::u16string Written(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) {
        for (const char16_t* p = v.Letters[i].Text; *p != 0; ++p) {
            if (p != v.Letters[i].Text) s += u'|';
            s += *p;
        }
    }
    return s;
}

class PhoneNumberModel : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    std::unique_ptr<CPhoneNumberModel> model;

    // A prepared model of the named language, alone in the text with letter case.
    CPhoneNumberModel& Prepared(const char* name, uint32_t flags = LF_LetterCase)
    {
        const int16_t id = LangInfo::GetLanguageId(name);
        EXPECT_GE(id, 0) << name;
        const IRecognitionLanguage* l = &text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        model = std::make_unique<CPhoneNumberModel>(*analyzer, l);
        EXPECT_TRUE(model->CheckAndPrepare()) << name;
        return *model;
    }
    // The readings the whole model makes of word, written.
    std::vector<std::u16string> Read(const std::u16string& word)
    {
        const size_t before = model->Variants().size();
        model->AddVariant(Reading(Letters(word)));
        std::vector<std::u16string> out;
        for (size_t i = before; i < model->Variants().size(); ++i) out.push_back(Written(model->Variants()[i]));
        return out;
    }
    // The number forms of word's whole body at offset.
    std::vector<std::u16string> Forms(const std::u16string& word, int offset)
    {
        CVariantList out;
        model->AddNumberForms(Reading(Letters(word)), offset, out);
        std::vector<std::u16string> written;
        for (const CContextVariant& v : out) written.push_back(Written(v));
        return written;
    }
};

using Readings = std::vector<std::u16string>;

TEST_F(PhoneNumberModel, SetsAndWeights)
{
    CPhoneNumberModel& m = Prepared("German");
    EXPECT_TRUE(m.IsDigitModel());
    EXPECT_EQ(m.Introducers().size(), 6u);
    for (char16_t c : std::u16string(u"0123456789-.")) EXPECT_TRUE(m.PhoneDigits().Has(c)) << Utf8({c});
    EXPECT_EQ(m.PhoneDigits().Count(), 12);
    for (char16_t c : std::u16string(u"\"([.,-")) EXPECT_TRUE(m.GetSet(PartLeading, ScriptNormal).Has(c)) << Utf8({c});
    for (char16_t c : std::u16string(u".,:;)]-")) EXPECT_TRUE(m.GetSet(PartTrailing, ScriptNormal).Has(c)) << Utf8({c});
    for (char16_t c : std::u16string(u"+0123456789TelPhFax.:()-")) EXPECT_TRUE(m.GetSet(PartBody, ScriptNormal).Has(c)) << Utf8({c});
    const int weights[] = {1, 1, 1, 3, 6, 11, 14, 17, 17, 17};
    for (int length = 0; length < 10; ++length) EXPECT_EQ(m.GetModelWeight(length), weights[length]) << length;
    // The quick test wants a separator somewhere.
    EXPECT_TRUE(m.CanAccept(Reading(Letters(u"+7495123-45-67"))));
    EXPECT_FALSE(m.CanAccept(Reading(Letters(u"+74951234567"))));
}

TEST_F(PhoneNumberModel, InternationalNumbers)
{
    Prepared("Russian");
    // +7 495 123-45-67: the gaps between groups are no letters of the word.
    EXPECT_EQ(Read(u"+7495123-45-67"), Readings{u"+7495123-45-67"});
    // The run keeps only digits, "-" and "."; the plus stays as it was read.
    EXPECT_EQ(Read(u"+7|T495|s1|l23.45-6|b7"), Readings{u"+7495123.45-67"});
    // Without the plus, and without an introducer, the digits are no phone number.
    EXPECT_EQ(Read(u"7495123-45-67"), Readings{});
    struct Case {
        const char16_t* word;
        bool made;
    } cases[] = {
        {u"+12345", true},   // five letters after the plus
        {u"+1234", false},   // four
        {u"+-1234", false},  // the run must start with a digit
        {u"+1234-", false},  // and end with one
        {u"+12a45", false},  // a letter in the run
    };
    for (const Case& c : cases) EXPECT_EQ(Forms(c.word, 0).size(), c.made ? 1u : 0u) << Utf8(c.word);
}

TEST_F(PhoneNumberModel, AreaCodes)
{
    Prepared("EnglishUnitedStates");
    EXPECT_EQ(Forms(u"(495)1234567", 0), Readings{u"(495)1234567"});
    // The code keeps only its digits.
    EXPECT_EQ(Forms(u"(4|A9|g5|S)1234567", 0), Readings{u"(495)1234567"});
    struct Case {
        const char16_t* word;
        bool made;
    } cases[] = {
        {u"(12)34567", false},   // fewer than three letters in the parentheses
        {u"(123)4567", false},   // fewer than five after them
        {u"(1a3)45678", false},  // a letter in the code
        {u"(12345678", false},   // no closing parenthesis
        {u"(123)45678)", false}, // a closing parenthesis inside the run
        {u"(4951234567)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Forms(c.word, 0).size(), c.made ? 1u : 0u) << Utf8(c.word);
    // A first "(" is taken as leading punctuation by the model's own split; after an
    // introducer the code is read in the whole model.
    EXPECT_EQ(Read(u"Ph.(495)1234567"), Readings{u"Ph.(495)1234567"});
}

TEST_F(PhoneNumberModel, GermanIntroducers)
{
    Prepared("German");
    // "Tel." leaves ":" in front of the run; "Tel.:" fits, and its letters are written.
    EXPECT_EQ(Read(u"T|Fe|cl|1.|,:1234567"), Readings{u"Tel.:1234567"});
    EXPECT_EQ(Read(u"Fax:12-34-56"), Readings{u"Fax:12-34-56"});
    // Four digits after an introducer are too few; an introducer alone is no number.
    EXPECT_EQ(Read(u"Tel.:1234"), Readings{});
    EXPECT_EQ(Read(u"Tel.:"), Readings{});
    // English words of other rows are not German introducers.
    EXPECT_EQ(Read(u"fax:1234567"), Readings{});
}

// "Tel." and "Tel.:" both fit a body whose fifth letter may be ":" or "1": each reading keeps
// its own introducer (written over the whole list, the second would turn the first reading
// into a copy of itself).
TEST_F(PhoneNumberModel, TwoIntroducersOfOneBodyKeepBothReadings)
{
    Prepared("German");
    Readings made = Read(u"Tel.:|1234567");
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (Readings{u"Tel.1234567", u"Tel.:234567"}));
}

TEST_F(PhoneNumberModel, LanguagesWithoutIntroducersOrCase)
{
    CPhoneNumberModel& thai = Prepared("Thai");
    EXPECT_TRUE(thai.Introducers().empty());
    EXPECT_EQ(Read(u"+7495123-45-67"), Readings{u"+7495123-45-67"});
    EXPECT_EQ(Forms(u"(495)1234567", 0), Readings{u"(495)1234567"});

    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    const int16_t id = LangInfo::GetLanguageId("German");
    const IRecognitionLanguage* uncased = &text->Add(id, 0, UnicodeLangInfo::GetLanguageAlphabet(id));
    Context::CContextAnalyzer plain(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CPhoneNumberModel none(plain, uncased);
    EXPECT_FALSE(none.CheckAndPrepare());

    const IRecognitionLanguage* second = &text->Add(id, LF_LetterCase | LF_SecondKind, Mrw::CUnicodeSet());
    EXPECT_THROW(CPhoneNumberModel(plain, second), Mrw::CInternalError);
}

}  // namespace
