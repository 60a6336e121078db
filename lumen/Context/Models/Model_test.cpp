#include "lumen/Context/Models/Model.h"

#include <gtest/gtest.h>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using modeltest::CFixedModel;
using modeltest::OneLanguage;
using modeltest::Reading;
using namespace Models;

class ModelBase : public ::testing::Test {
protected:
    Mrw::CPtr<testhost::CTextLanguage> text = OneLanguage(LF_LetterCase);
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    void Make()
    {
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    }
    const IRecognitionLanguage* Language() const { return modeltest::FirstLanguage(*text); }
};

TEST_F(ModelBase, WeightTablesAndTheEstimate)
{
    struct Row {
        int length, word, number, digitWord, dictionary;
    };
    const Row rows[] = {{0, 0, 0, 0, 0},    {1, 0, 2, 0, 3},     {2, 0, 5, 0, 6},    {3, 3, 7, 0, 13},
                        {4, 6, 9, 0, 18},   {5, 11, 13, 6, 25},  {6, 14, 16, 9, 35}, {7, 17, 19, 12, 45},
                        {8, 17, 19, 15, 55}, {9, 17, 19, 17, 65}, {12, 17, 19, 17, 95}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        EXPECT_EQ(WordWeight(r.length), r.word);
        EXPECT_EQ(NumberWeight(r.length), r.number);
        EXPECT_EQ(DigitWordWeight(r.length), r.digitWord);
        EXPECT_EQ(DictionaryWeight(r.length), r.dictionary);
    }
    // m + (d - m) * p / 100, the product rounded half away from zero.
    struct Estimate {
        int m, d, p, expected;
    };
    const Estimate estimates[] = {
        {0, 13, 100, 13}, {3, 13, 0, 3},  {3, 13, 50, 8},   // 5.0
        {0, 3, 50, 2},                                     // 1.5 rounds up
        {0, 1, 49, 0},                                     // 0.49 rounds down
        {3, 0, 50, 1},                                     // -1.5 rounds to -2
        {-1, 0, 50, 0},                                    // 0.5 rounds to 1
        {17, 13, 100, 13}, {17, 13, 25, 16},                // -1.0
        {6, 5, 50, 5},                                     // -0.5 rounds to -1
    };
    for (const Estimate& e : estimates) {
        SCOPED_TRACE(std::to_string(e.m) + " " + std::to_string(e.d) + " " + std::to_string(e.p));
        EXPECT_EQ(EstimateWeight(e.m, e.d, e.p), e.expected);
    }
}

TEST_F(ModelBase, PrepareDropsModelsThatCanReadNoWord)
{
    Make();
    const std::u16string specials = {UnknownCharacter(), CarryCharacter(), NewLineCharacter(), u' '};
    struct Case {
        std::u16string body;
        bool usable;
    };
    const Case cases[] = {{u"", false}, {specials, false}, {std::u16string(1, UnknownCharacter()), false},
                          {u"ab", true}, {specials + u"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Mrw::CUnicodeString(c.body.c_str()).ToUtf8());
        CFixedModel model(*analyzer, Language(), c.body.c_str());
        EXPECT_EQ(model.CheckAndPrepare(), c.usable);
    }
}

TEST_F(ModelBase, DictionaryOnlyLanguagesNeedADictionaryUnlessTheModelReadsExpressions)
{
    text = OneLanguage(LF_DictionaryOnly);
    Make();
    CFixedModel words(*analyzer, Language(), u"ab");
    EXPECT_FALSE(words.CheckAndPrepare());
    EXPECT_TRUE(words.IsDictionaryOnly());
    // An expression model of the same language is not dropped for that reason.
    CFixedModel expression(*analyzer, Language(), u"ab", false);
    expression.AddKindTag(RegExpModelTag());
    EXPECT_TRUE(expression.Prepare());
    EXPECT_FALSE(expression.IsDictionaryOnly());
}

TEST_F(ModelBase, PrepareCompletesTheSets)
{
    text->sets[1] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"-x"));  // removed from every model
    text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"("));
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u")"));
    Make();
    const std::u16string body = std::u16string(u"abx-") + CarryCharacter() + UnknownCharacter();
    CFixedModel model(*analyzer, Language(), body.c_str());
    model.m_neutral.Add(u'\'');
    model.m_separators.Add(u'/');
    model.m_separators.Add(u'x');
    ASSERT_TRUE(model.CheckAndPrepare());
    const Mrw::CUnicodeSet& b = model.GetSet(PartBody, ScriptNormal);
    EXPECT_TRUE(b.Has(u'a') && b.Has(u'\'') && b.Has(u'/'));
    EXPECT_FALSE(b.Has(u'x') || b.Has(u'-'));
    // The removal set holds "-": no line-end hyphen for any model.
    EXPECT_FALSE(b.Has(CarryCharacter()));
    EXPECT_FALSE(b.Has(NewLineCharacter()));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(NewLineCharacter()));
    // Punctuation of the text language, "/" beside the brackets of a language with case, and
    // UNKNOWN in the non-empty punctuation sets.
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(u'('));
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(u'/'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(u'/'));
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(UnknownCharacter()));
    // Footnote marks in superscript.
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptSuperscript).Has(u'*'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptSuperscript).Has(u'7'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptSuperscript).Has(u','));
    EXPECT_THROW(model.CollectPunctuationSets(), Mrw::CInternalError);
    EXPECT_THROW(model.GetSet(3, 0), Mrw::CInternalError);
}

TEST_F(ModelBase, KindTagsAreCheckedBeforePreparing)
{
    Make();
    CFixedModel untagged(*analyzer, Language(), u"ab", false);
    EXPECT_THROW(untagged.CheckAndPrepare(), Mrw::CInternalError);
    CFixedModel model(*analyzer, Language(), u"ab");
    EXPECT_THROW(model.AddKindTag(&CFixedModel::Tag), Mrw::CInternalError);
    static const SModelKindTag other{&typeid(int)};
    model.AddKindTag(&other);  // the last tag must name the model's own class
    EXPECT_THROW(model.CheckAndPrepare(), Mrw::CInternalError);
    EXPECT_THROW(model.AddKindTag(&modeltest::CFixedModel::Tag), Mrw::CInternalError);
}

TEST_F(ModelBase, LanguageAndSecondKindMustAgree)
{
    text = OneLanguage(LF_SecondKind);
    Make();
    struct Probe : CModel {
        Probe(Context::CContextAnalyzer& a, const IRecognitionLanguage* l, int mode)
            : CModel(LineFrag::EModelKind::Word, a, l, mode, nullptr) {}
        int GetModelWeight(int) const override { return 0; }
    };
    EXPECT_TRUE(Probe(*analyzer, Language(), 2).IsSecondKind());
    EXPECT_TRUE(Probe(*analyzer, Language(), 1).IsSecondKind());
    EXPECT_THROW(Probe(*analyzer, Language(), 0), Mrw::CInternalError);
    EXPECT_FALSE(Probe(*analyzer, nullptr, 0).IsSecondKind());
    const Probe first(*analyzer, nullptr, 0);
    const Probe second(*analyzer, nullptr, 0);
    EXPECT_LT(first.SequenceNumber(), second.SequenceNumber());
}

TEST_F(ModelBase, AcceptanceWalksLeadingBodyAndTrailingParts)
{
    text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"("));
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,"));
    Make();
    CFixedModel model(*analyzer, Language(), u"abc");
    ASSERT_TRUE(model.CheckAndPrepare());
    const std::u16string nl(1, NewLineCharacter());
    struct Case {
        std::vector<std::u16string> letters;
        bool accepted;
    };
    const Case cases[] = {
        {{u"(", u"a", u"b", u")", u"."}, true},
        {{u"a", u"(", u"b"}, false},       // leading punctuation after the body
        {{u"a", u"b", nl}, true},          // a line end is a trailing character
        {{u"a", nl, u"b"}, false},         // but not inside the body
        {{u"a", u"xb", u"c"}, true},       // one candidate of the part is enough
        {{u"a", u"", u"c"}, false},        // an empty letter ends the walk
        {{u"q"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.letters.size()));
        EXPECT_EQ(model.CanAccept(Reading(c.letters)), c.accepted);
    }
    model.m_separatorRequired = true;
    model.m_separators.Add(u'b');
    EXPECT_TRUE(model.CanAccept(Reading({u"a", u"b"})));
    EXPECT_FALSE(model.CanAccept(Reading({u"a", u"c"})));
}

TEST_F(ModelBase, AddedReadingsTakeTheModelAndItsDictionaryMarks)
{
    Make();
    CFixedModel model(*analyzer, Language(), u"abc");
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_EQ(model.GetDictionaryPercent(3, false), 0);  // no dictionary yet
    LineFrag::CContextVariant v = Reading({u"a", u"b"});
    EXPECT_EQ(model.AddVariant(std::move(v)), 1);
    ASSERT_EQ(model.Variants().size(), 1u);
    const LineFrag::CContextVariant& held = model.Variants().front();
    EXPECT_EQ(held.Model, &model);
    EXPECT_TRUE(held.Has(VF_DictionaryNotApplicable));
    EXPECT_FALSE(held.Has(VF_MustBeInDictionary));
    EXPECT_EQ(held.Letters[1].Language, modeltest::English());
    CVariantList out;
    model.FlushVariants(out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(model.Variants().empty());
    EXPECT_EQ(out.front().Model, &model);
    const IRecognitionLanguage* languages[] = {Language(), Language(), Language()};
    EXPECT_THROW(model.AttachDictionary(3, languages, 0), Mrw::CInternalError);
    model.AttachDictionary(1, languages, 0);
    EXPECT_FALSE(model.HasDictionary());
}

}  // namespace
