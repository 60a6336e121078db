#include "lumen/Context/Models/AbbreviationsModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

// An abbreviations model whose letters that keep their digits are given.
class CAbbreviationsProbe : public CAbbreviationsModel {
public:
    static const SModelKindTag Tag;
    CAbbreviationsProbe(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language) : CAbbreviationsModel(analyzer, language) { AddKindTag(&Tag); }
    std::set<int> keepDigits;

protected:
    bool KeepsDigits(const CContextVariant&, int i) const override { return keepDigits.count(i) != 0; }
};
const SModelKindTag CAbbreviationsProbe::Tag{&typeid(CAbbreviationsProbe)};

class AbbreviationsFixture : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    std::unique_ptr<CAbbreviationsProbe> model;

    void Make(const char* language = "EnglishUnitedStates", uint32_t flags = LF_LetterCase)
    {
        const int16_t id = LangInfo::GetLanguageId(language);
        const IRecognitionLanguage* l = &text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        // Full stops may close a word of this text.
        text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u".,"));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        model = std::make_unique<CAbbreviationsProbe>(*analyzer, l);
        ASSERT_TRUE(model->CheckAndPrepare());
    }
    // The reading with its body bounds set, through the abbreviation rules.
    CVariantList Refined(const std::vector<std::u16string>& letters, int begin, int end)
    {
        CVariantList list;
        list.push_back(Reading(letters));
        list.back().CoreBegin = int16_t(begin);
        list.back().CoreEnd = int16_t(end);
        model->ApplyAbbreviationRules(list);
        return list;
    }
};
using AbbreviationsModel = AbbreviationsFixture;

TEST_F(AbbreviationsModel, BodyCharacters)
{
    Make();
    EXPECT_TRUE(model->IsCaseSensitive());
    EXPECT_FALSE(model->IsDigitModel());
    EXPECT_EQ(model->GetModelWeight(3), WordWeight(3) - 1);
    const Mrw::CUnicodeSet& body = model->GetSet(PartBody, ScriptNormal);
    for (char16_t c : std::u16string(u"AZ09&/-+.")) EXPECT_TRUE(body.Has(c)) << char(c);
    EXPECT_FALSE(body.Has(u'a'));
    // A reading needs a capital: digits and signs alone are not an abbreviation.
    EXPECT_TRUE(model->CanAccept(Reading({u"N", u"A", u"T", u"O"})));
    EXPECT_TRUE(model->CanAccept(Reading({u"A", u"&", u"5"})));
    EXPECT_FALSE(model->CanAccept(Reading({u"1", u"&", u"5"})));
    EXPECT_FALSE(model->CanAccept(Reading({u"N", u"a"})));
}

TEST_F(AbbreviationsModel, CyrillicHardAndSoftSignsNeverInTheBody)
{
    Make("Russian");
    const Mrw::CUnicodeSet& body = model->GetSet(PartBody, ScriptNormal);
    EXPECT_TRUE(body.Has(u'\u0424'));
    EXPECT_FALSE(body.Has(u'\u042A'));
    EXPECT_FALSE(body.Has(u'\u042C'));
}

// A dotted body of odd length takes the full stop after it.
TEST_F(AbbreviationsModel, ClosingFullStopOfDottedForms)
{
    Make();
    struct Case {
        std::vector<std::u16string> letters;
        int end;       // body end before
        int endAfter;  // and after
    } cases[] = {
        {{u"U", u".", u"S", u".", u"A", u"."}, 5, 6},
        {{u"U", u".", u"S", u"."}, 3, 4},
        {{u"U", u"S", u"."}, 2, 2},                   // even: the stop stays trailing
        {{u"U", u"S", u"A", u"."}, 3, 3},             // no stops inside
        {{u"U", u".", u"S", u".", u"A"}, 5, 5},       // nothing follows
        {{u"U.", u".", u"S", u"."}, 3, 3},            // position 0 may be a full stop
        {{u"U", u".", u"S", u".", u"A", u","}, 5, 5}, // a comma follows
    };
    for (const Case& c : cases) {
        const CVariantList out = Refined(c.letters, 0, c.end);
        ASSERT_EQ(out.size(), 1u) << c.letters.size() << " " << c.end;
        EXPECT_EQ(out[0].CoreEnd, c.endAfter) << c.letters.size() << " " << c.end;
    }
    // Through the model U.S.A. ends with its full stop in the body.
    ASSERT_GE(model->AddVariant(Reading({u"U", u".", u"S", u".", u"A", u"."})), 1);
    for (const CContextVariant& v : model->Variants()) EXPECT_EQ(v.CoreEnd, 6);
}

TEST_F(AbbreviationsModel, DigitsAmongLettersGiveWay)
{
    Make();
    const CVariantList out = Refined({u"O0", u"K", u"0"}, 0, 3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::u16string(out[0].Letters[0].Text), u"O");
    EXPECT_EQ(std::u16string(out[0].Letters[2].Text), u"0");  // only a digit: kept
    model->keepDigits = {0};
    const CVariantList kept = Refined({u"O0", u"K"}, 0, 2);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::u16string(kept[0].Letters[0].Text), u"O0");
}

TEST_F(AbbreviationsModel, UncasedLanguageIsAnInternalError)
{
    Make();
    auto& uncased = text->Add(LangInfo::GetLanguageId("German"), 0, Mrw::CUnicodeSet());
    const CAbbreviationsModel plain(*analyzer, &uncased);
    EXPECT_THROW(plain.IsCaseSensitive(), Mrw::CInternalError);
}

}  // namespace
