#include "lumen/Context/Models/RomanNumberModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;
using modeltest::Utf8;

// The standard roman numeral of n (1..3999), written independently of the model's tables.
std::u16string Roman(int n)
{
    static const struct {
        int value;
        const char16_t* text;
    } steps[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                 {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
    std::u16string s;
    for (const auto& step : steps)
        for (; n >= step.value; n -= step.value) s += step.text;
    return s;
}

std::u16string Written(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text;
    return s;
}

// A roman model whose letters from raisedFrom on are superscript.
class CRomanProbe : public CRomanNumberModel {
public:
    static const SModelKindTag Tag;
    explicit CRomanProbe(Context::CContextAnalyzer& analyzer) : CRomanNumberModel(analyzer) { AddKindTag(&Tag); }
    int raisedFrom = 1 << 15;

protected:
    int ScriptOf(const CContextVariant&, int i) const override { return i >= raisedFrom ? ScriptSuperscript : ScriptNormal; }
};
const SModelKindTag CRomanProbe::Tag{&typeid(CRomanProbe)};

// Keeps the user's language setting of the process and restores it.
class CUserLanguage {
public:
    CUserLanguage()
    {
        if (const char* v = std::getenv("LUMEN_USER_LANGUAGE")) m_saved = v;
    }
    ~CUserLanguage()
    {
        if (m_saved) setenv("LUMEN_USER_LANGUAGE", m_saved->c_str(), 1);
        else unsetenv("LUMEN_USER_LANGUAGE");
    }
    void Set(const char* name) { setenv("LUMEN_USER_LANGUAGE", name, 1); }

private:
    std::optional<std::string> m_saved;
};

class CWarnings : public Mrw::IDiagnosticSink {
public:
    CWarnings() { m_previous = Mrw::SetDiagnosticSink(this); }
    ~CWarnings() override { Mrw::SetDiagnosticSink(m_previous); }
    void OnWarning(const Mrw::CUnicodeString&) override { ++count; }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override { return answer; }
    int count = 0;

private:
    Mrw::IDiagnosticSink* m_previous = nullptr;
};

class RomanNumberModel : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    CUserLanguage user;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    std::unique_ptr<CRomanProbe> model;

    void AddLanguage(const char* name, uint32_t flags = LF_LetterCase)
    {
        const int16_t id = LangInfo::GetLanguageId(name);
        ASSERT_GE(id, 0) << name;
        text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
    }
    CRomanProbe& Prepared()
    {
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        model = std::make_unique<CRomanProbe>(*analyzer);
        EXPECT_TRUE(model->CheckAndPrepare());
        return *model;
    }
    // The value the model gives word, whose letters from raised on are superscript; 0 for none.
    int Value(const std::u16string& word, int raised = 1 << 15)
    {
        std::vector<std::u16string> letters;
        for (char16_t c : word) letters.push_back(std::u16string(1, c));
        CContextVariant v = Reading(letters);
        model->raisedFrom = raised;
        return model->TestVariant(v, false);
    }
};

TEST_F(RomanNumberModel, EveryValueFromOneToThirtyNine)
{
    AddLanguage("EnglishUnitedStates");
    CRomanProbe& m = Prepared();
    EXPECT_TRUE(m.IsDigitModel());
    EXPECT_TRUE(m.IsNonWord());
    EXPECT_EQ(m.RomanDigits().Count(), 3);
    const int weights[] = {0, 2, 5, 7, 9, 13, 16, 19, 19};
    for (int length = 0; length < 9; ++length) EXPECT_EQ(m.GetModelWeight(length), weights[length]) << length;
    for (int n = 1; n <= 39; ++n) {
        const std::u16string r = Roman(n);
        EXPECT_EQ(Value(r), n) << Utf8(r);
        // Through the whole model the reading stays, narrowed to the roman letters.
        std::vector<std::u16string> letters;
        for (char16_t c : r) letters.push_back(c == u'I' ? u"Il1" : c == u'X' ? u"Xx" : std::u16string(1, c));
        ASSERT_EQ(m.AddVariant(Reading(letters)), 1) << Utf8(r);
        EXPECT_EQ(Written(m.Variants().back()), r);
    }
    // Numerals of other letters, or beyond the tables' reach.
    for (const char16_t* w : {u"XL", u"XXXX", u"IIII", u"VV", u"IIX", u"L", u"C", u"xiv", u"", u"XIVI"})
        EXPECT_EQ(Value(w), 0) << Utf8(w);
    EXPECT_EQ(m.AddVariant(Reading({u"X", u"L"})), 0);
    EXPECT_EQ(m.AddVariant(Reading({u"X", u"X", u"X", u"X"})), 0);
}

TEST_F(RomanNumberModel, SuperscriptEndings)
{
    AddLanguage("French");
    CRomanProbe& m = Prepared();
    const std::u16string e = u"e", er = u"er";
    EXPECT_EQ(Value(u"XIX" + e, 3), 19);
    EXPECT_EQ(Value(u"I" + er, 1), 1);
    EXPECT_EQ(Value(u"II" + er, 2), 0);  // "er" wants a last 1
    // For every number the ending "er" fits exactly when the value ends in 1.
    for (int n = 1; n <= 39; ++n) {
        const std::u16string r = Roman(n);
        EXPECT_EQ(Value(r + er, int(r.size())), n % 10 == 1 ? n : 0) << Utf8(r);
    }
    // The ending must be raised, and raised roman letters are not read.
    EXPECT_EQ(Value(u"XIX" + e), 0);
    EXPECT_EQ(Value(u"XIX" + e, 2), 0);
    // An ending is written with its own letters.
    std::vector<std::u16string> letters = {u"X", u"I", u"X", u"ec"};
    CContextVariant v = Reading(letters);
    m.raisedFrom = 3;
    EXPECT_EQ(m.TestVariant(v, false), 19);
    EXPECT_EQ(Written(v), u"XIXe");
    EXPECT_TRUE(m.GetSet(PartBody, ScriptSuperscript).Has(u'r'));

    // English serves with its own raised endings; a language without case is not served.
    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    AddLanguage("EnglishUnitedStates");
    AddLanguage("Thai", 0);
    Prepared();
    EXPECT_TRUE(model->ServesLanguage(uint16_t(LangInfo::GetLanguageId("EnglishUnitedStates"))));
    EXPECT_FALSE(model->ServesLanguage(uint16_t(LangInfo::GetLanguageId("Thai"))));
    EXPECT_EQ(Value(u"XXI" u"st", 3), 21);
    EXPECT_EQ(Value(u"XXII" u"nd", 4), 22);
    EXPECT_EQ(Value(u"XXII" u"st", 4), 0);
    EXPECT_EQ(Value(u"IV" u"th", 2), 4);
}

// In black-letter text the roman letters must not be read as the capital-like graphemes.
TEST_F(RomanNumberModel, BlackLetterGraphemes)
{
    AddLanguage("German");
    CRomanProbe& m = Prepared();
    CContextVariant v = modeltest::Word({u"X", u"I", u"V"});
    CContextVariant copy = v;
    EXPECT_EQ(m.TestVariant(copy, true), 14);
    v.Letters[1].Grapheme = GetGraphemeByName("g_I");
    ASSERT_NE(v.Letters[1].Grapheme, 0);
    copy = v;
    EXPECT_EQ(m.TestVariant(copy, false), 14);
    copy = v;
    EXPECT_EQ(m.TestVariant(copy, true), 0);
}

TEST_F(RomanNumberModel, LanguageOfTheUser)
{
    AddLanguage("German");
    user.Set("EnglishUnitedKingdom");
    EXPECT_EQ(Prepared().LanguageId(), uint16_t(LangInfo::GetLanguageId("EnglishUnitedKingdom")));
    user.Set("German");
    EXPECT_EQ(Prepared().LanguageId(), uint16_t(LangInfo::GetLanguageId("EnglishUnitedStates")));
}

// A text without letter case should not have made the model: the fault is reported as a warning
// and the model is prepared all the same.
TEST_F(RomanNumberModel, WithoutLetterCaseWarnsAndGoesOn)
{
    AddLanguage("Thai", 0);
    CWarnings warnings;
    analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CRomanProbe m(*analyzer);
    EXPECT_NO_THROW(m.CheckAndPrepare());
    EXPECT_EQ(warnings.count, 1);
    EXPECT_EQ(m.RomanDigits().Count(), 3);
    EXPECT_TRUE(m.Endings().empty());
}

}  // namespace
