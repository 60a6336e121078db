#include "lumen/Context/Models/NumberModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/NumberProcessor.h"
#include "lumen/Context/Models/PunctStringModel.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

// A number model whose letters' scripts, fragment flags and word flags are given.
class CNumberModelProbe : public CNumberModel {
public:
    static const SModelKindTag Tag;
    CNumberModelProbe(Context::CContextAnalyzer& analyzer) : CNumberModel(analyzer) { AddKindTag(&Tag); }
    std::vector<int> scripts;
    std::vector<uint32_t> fragmentFlags;
    uint32_t wordFlags = 0;

protected:
    int ScriptOf(const CContextVariant& v, int i) const override
    {
        return size_t(i) < scripts.size() ? scripts[size_t(i)] : CNumberModel::ScriptOf(v, i);
    }
    uint32_t FragmentFlags(const CContextVariant&, int i) const override
    {
        return size_t(i) < fragmentFlags.size() ? fragmentFlags[size_t(i)] : 0;
    }
    uint32_t WordFlags() const override { return wordFlags; }
};
const SModelKindTag CNumberModelProbe::Tag{&typeid(CNumberModelProbe)};

class NumberModelFixture : public ::testing::Test {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    std::unique_ptr<CNumberModelProbe> model;

    void Make()
    {
        text->sets[0] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghijklmnopqrstuvwxyz.,;:!?)("));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        analyzer->Initialize();
        model = std::make_unique<CNumberModelProbe>(*analyzer);
        ASSERT_TRUE(model->CheckAndPrepare());
    }
    static std::u16string Named(const char* name) { return std::u16string(1, UnicodeLangInfo::GetCharacter(name)); }
};
using NumberModel = NumberModelFixture;

TEST_F(NumberModel, DigitsSeparatorsAndUnknownLetters)
{
    Make();
    EXPECT_TRUE(model->IsDigitModel());
    EXPECT_TRUE(model->IsNonWord());
    for (auto [length, weight] : {std::pair{0, 0}, {1, 2}, {3, 7}, {7, 19}, {12, 19}})
        EXPECT_EQ(model->GetModelWeight(length), weight) << length;
    const std::u16string unknown(1, UnknownCharacter());
    struct Case {
        std::vector<std::u16string> letters;
        bool number;
    } cases[] = {
        {{u"1", u"2", u"3"}, true},
        {{u"1", u",", u"2", u"3", u"4", u".", u"5", u"6"}, true},  // 1,234.56
        {{u"1", u"/", u"2"}, true},
        {{u"1", u"/", u"(", u"2"}, true},   // "/(" is an allowed pair
        {{u"1", u".", u".", u"2"}, false},  // ".." is not
        {{u"1", u"-", u"-", u"2"}, false},
        {{u"2", u"*", u"*", u"3"}, true},
        {{u"ab", u"b"}, false},
    };
    for (const Case& c : cases) {
        const CContextVariant v = Reading(c.letters);
        const bool accepted = model->CanAccept(v) && model->AddVariant(v) == 1;
        EXPECT_EQ(accepted, c.number) << c.letters.size() << " " << Mrw::CUnicodeString(c.letters[1]).ToUtf8();
    }
    // The number test alone refuses a reading without a digit even where the letters would
    // pass every other step.
    EXPECT_FALSE(model->PassesNumberTest(Reading({u",", u"-"})));
    EXPECT_TRUE(model->PassesNumberTest(Reading({u"7", u",", u"-"})));
    // At most a third of the body may be unknown.
    EXPECT_TRUE(model->PassesNumberTest(Reading({u"1", u"2", unknown})));
    EXPECT_FALSE(model->PassesNumberTest(Reading({u"1", unknown, unknown})));
    EXPECT_FALSE(model->PassesNumberTest(Reading({u"1", u"2", unknown + u"3", unknown})));
}

// Two separators in a row are refused where the cut between them runs through ink, or where
// either is read from a bullet-like shape.
TEST_F(NumberModel, AdjacentSeparatorsOnDoubtfulCutsOrBullets)
{
    Make();
    const CContextVariant slashParen = Reading({u"1", u"/", u"(", u"2"});
    EXPECT_TRUE(model->PassesNumberTest(slashParen));
    model->fragmentFlags = {0, 0x10, 0, 0};  // the right cut of "/"
    EXPECT_FALSE(model->PassesNumberTest(slashParen));
    model->fragmentFlags = {0, 0, 0x08, 0};  // the left cut of "("
    EXPECT_FALSE(model->PassesNumberTest(slashParen));
    model->fragmentFlags = {0, 0x08, 0x10, 0};  // the outer cuts do not matter
    EXPECT_TRUE(model->PassesNumberTest(slashParen));
    model->fragmentFlags.clear();
    CContextVariant stars = Reading({u"2", u"*", u"*", u"3"});
    EXPECT_TRUE(model->PassesNumberTest(stars));
    stars.Letters[2].Grapheme = GetGraphemeByName("black_star");
    EXPECT_FALSE(model->PassesNumberTest(stars));
}

TEST_F(NumberModel, SuperscriptDigitsOnlyAsAWholeMarkedWord)
{
    Make();
    const CContextVariant v = Reading({u"1", u"2"});
    struct Case {
        std::vector<int> scripts;
        uint32_t wordFlags;
        bool accepted;
    } cases[] = {
        {{ScriptNormal, ScriptNormal}, 0, true},
        {{ScriptSuperscript, ScriptSuperscript}, 0x80, true},
        {{ScriptSuperscript, ScriptSuperscript}, 0, false},
        {{ScriptNormal, ScriptSuperscript}, 0x80, false},
        {{ScriptSubscript, ScriptSubscript}, 0x80, false},
    };
    for (const Case& c : cases) {
        model->scripts = c.scripts;
        model->wordFlags = c.wordFlags;
        EXPECT_EQ(model->CanAccept(v), c.accepted) << c.scripts[0] << c.scripts[1] << " " << c.wordFlags;
    }
    // A superscript letter refuses leading or trailing parts.
    model->scripts = {ScriptSuperscript, ScriptSuperscript, ScriptSuperscript};
    CContextVariant trailed = Reading({u"1", u"2", u")"});
    EXPECT_TRUE(model->PassesNumberTest(trailed));
    trailed.CoreEnd = 2;
    EXPECT_FALSE(model->PassesNumberTest(trailed));
}

TEST_F(NumberModel, ThaiDigitsOnlyInThaiText)
{
    const std::u16string thai5 = Named("th_5");
    ASSERT_NE(thai5[0], 0);
    Make();
    EXPECT_FALSE(model->GetSet(PartBody, ScriptNormal).Has(thai5[0]));
    text = Mrw::CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
    text->Add(LangInfo::GetLanguageId("Thai"), LF_LetterCase, Mrw::CUnicodeSet());
    Make();
    EXPECT_TRUE(model->GetSet(PartBody, ScriptNormal).Has(thai5[0]));
    EXPECT_TRUE(model->PassesNumberTest(Reading({thai5, thai5})));
}

TEST_F(NumberModel, UnusableWithoutACasedLanguage)
{
    text = modeltest::OneLanguage(0);
    analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CNumberModel plain(*analyzer);
    EXPECT_FALSE(plain.CheckAndPrepare());
}

// The analyzer's number prefixes and suffixes come before its leading and trailing strings.
TEST_F(NumberModel, PunctuationStringsOfNumbers)
{
    Make();
    const Context::CPunctuationSet& numberPrefixes = analyzer->NumberPrefixes();
    ASSERT_GT(numberPrefixes.GetCount(), 0);
    for (int i = 0; i < numberPrefixes.GetCount(); ++i) EXPECT_TRUE(model->Prefixes().Has(numberPrefixes[i]));
    for (int i = 0; i < analyzer->NumberSuffixes().GetCount(); ++i)
        EXPECT_TRUE(model->Suffixes().Has(analyzer->NumberSuffixes()[i]));
    EXPECT_EQ(model->LeadingStrings(), &model->Prefixes());
    EXPECT_EQ(model->TrailingStrings(), &model->Suffixes());
    // The trailing part keeps only what the text writes: a comma after a number is read.
    EXPECT_TRUE(model->GetSet(PartTrailing, ScriptNormal).Has(u','));
    EXPECT_FALSE(model->GetSet(PartTrailing, ScriptNormal).Has(u'a'));
}

// The processor owns the number model and the punctuation-string model, in that order, and
// a number written with separators leaves it as a number, not as an emergency reading.
TEST_F(NumberModel, ProcessorReadsNumbers)
{
    Make();
    CNumberProcessor processor(*analyzer);
    EXPECT_EQ(processor.GetKind(), PK_Number);
    EXPECT_EQ(processor.SearchKind(), SK_Ordinary);
    ASSERT_EQ(processor.Models().size(), 2u);
    EXPECT_NE(dynamic_cast<CNumberModel*>(processor.Models().front().get()), nullptr);
    EXPECT_NE(dynamic_cast<CPunctStringModel*>(processor.Models().back().get()), nullptr);
    ASSERT_TRUE(processor.Initialize());
    CModel& number = *processor.Models().front();
    CVariantList out;
    for (const std::u16string& word : {std::u16string(u"1,234.56"), std::u16string(u"12:30")}) {
        std::vector<std::u16string> letters;
        for (char16_t c : word) letters.push_back(std::u16string(1, c));
        const CContextVariant v = modeltest::Word(letters);
        ASSERT_TRUE(number.CanAccept(v));
        ASSERT_EQ(number.AddVariant(v), 1);
    }
    number.FlushVariants(out);
    // Each with its digit twin, the digits' reading of the comparators.
    ASSERT_EQ(out.size(), 4u);
    for (const CContextVariant& v : out) {
        EXPECT_EQ(v.CoreEnd - v.CoreBegin, v.Length);
        EXPECT_EQ(LineFrag::ModelOf(v).Kind(), LineFrag::EModelKind::Number);
        EXPECT_EQ(v.Model, &number);
    }
}

}  // namespace
