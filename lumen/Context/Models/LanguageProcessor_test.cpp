/*
 * Exercises the language processors through their word protocol: models are added, Initialize
 * settles which of them stay, BeginWord opens a word, readings are offered and collected, and
 * EndWord clears them away. The models are mostly CFixedModel objects built on a short character
 * string, so the expected counts can be worked out by hand. The fixture supplies one language and
 * one analyzer; tests that need other language flags build their own pair. Weights matter as well
 * as letters: an offer is judged against the running best weight, which several tests set
 * directly.
 */
#include "lumen/Context/Models/LanguageProcessor.h"

#include <gtest/gtest.h>

#include "lumen/Context/Models/EmergencyModel.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace Models;
using modeltest::CFixedModel;
using modeltest::Reading;
using modeltest::SGlobalTable;

// Reports whatever kind it was given and makes the running best weight public, so that a test can
// decide which offers are still able to win.
class CTestProcessor : public CLanguageProcessor {
public:
    CTestProcessor(Context::CContextAnalyzer& analyzer, int searchKind, int mode = 0, int kind = PK_Word)
        : CLanguageProcessor(analyzer, searchKind, mode, nullptr), m_kind(kind) {}
    int GetKind() const override { return m_kind; }
    using CLanguageProcessor::m_bestWeight;

private:
    int m_kind;
};

class LanguageProcessors : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the analyzer takes the text
    // language in its initializer, so it must stay below it, and the global table outlives both.
    const SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
    const IRecognitionLanguage* Language() const { return modeltest::FirstLanguage(*text); }
};

TEST_F(LanguageProcessors, TheAnalyzerGetsTheEmergencyProcessorLast)
{
    // A language without case gets no identifier processor: the emergency processor is alone.
    Mrw::CPtr<testhost::CTextLanguage> caseless = modeltest::OneLanguage(0);
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(caseless.Get()), 0};
    // The setter hands back the function that was in force. It is put back before the first
    // ASSERT, which returns from the test on failure and would otherwise leave this one installed
    // for later tests.
    const Context::CreateContextProcessorFunction previous =
        Context::SetCreateContextProcessorFunction(&CreateLanguageProcessor);
    analyzer.Initialize();
    Context::SetCreateContextProcessorFunction(previous);
    std::vector<Context::IContextProcessor*> list;
    analyzer.CopyProcessors(list);
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back()->GetKind(), PK_Emergency);
    EXPECT_NE(dynamic_cast<CEmergencyProcessor*>(list.back()), nullptr);
    // The emergency processor alone is no language model: no line joins on its account.
    EXPECT_FALSE(analyzer.AllowsCrossLineJoin());
}

TEST_F(LanguageProcessors, InitializeDropsUnusableModelsAndUnitesTheSets)
{
    // A model with an empty string is unusable. Initialize drops it, and a processor left with no
    // model reports false.
    CTestProcessor none(analyzer, SK_Ordinary);
    none.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u""));
    EXPECT_FALSE(none.Initialize());
    EXPECT_TRUE(none.Models().empty());

    CTestProcessor p(analyzer, SK_Ordinary);
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u"ab"));
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u""));
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u"cd"));
    ASSERT_TRUE(p.Initialize());
    // Of "ab", "" and "cd" the middle one goes. The body set then holds 'a' from one survivor and
    // 'd' from the other, which shows a union and not the set of a single model.
    EXPECT_EQ(p.Models().size(), 2u);
    const Mrw::CUnicodeSet body = p.GetCharacterSet(ScriptNormal, PartBody);
    EXPECT_TRUE(body.Has(u'a') && body.Has(u'd'));
    // The newline belongs to the trailing set although neither model's string contains it.
    EXPECT_TRUE(p.GetCharacterSet(ScriptNormal, PartTrailing).Has(NewLineCharacter()));
    EXPECT_TRUE(p.Union().Has(u'c') && p.Union().Has(NewLineCharacter()));
    EXPECT_TRUE(p.IsHeldByModel(Language()));
    // Both the language and the analyzer were passed to the models, but only the language counts
    // as held by one.
    EXPECT_FALSE(p.IsHeldByModel(&analyzer));
    // A model of the other kind.
    auto wrong = std::make_unique<CFixedModel>(analyzer, Language(), u"ab");
    CTestProcessor second(analyzer, SK_Ordinary, 1);
    // The mismatch is caught on adding, before Initialize: the fixture's language was made with
    // LF_LetterCase alone, the processor with mode 1.
    EXPECT_THROW(second.AddModel(std::move(wrong)), Mrw::CInternalError);
}

TEST_F(LanguageProcessors, FilterNeedsTheFlagOfTheProcessorsKind)
{
    CTestProcessor p0(analyzer, SK_Ordinary, 0);
    p0.AddModel(std::make_unique<CFixedModel>(analyzer, nullptr, u"ab"));
    ASSERT_TRUE(p0.Initialize());
    struct Case {
        uint16_t flags;
        const char16_t* text;
        bool mode0;
    };
    // Mode 0 needs bit 0x100: 0x200 and 0x008 lack it and are refused, 0x300 has it along with
    // 0x200 and passes. The bit is necessary but not sufficient: 0x308 has it too and is refused,
    // with a 'z' that is outside the model's "ab".
    const Case cases[] = {{0x100, u"a", true}, {0x200, u"a", false}, {0x300, u"ab", true},
                          {0x308, u"az", false}, {0x008, u"b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CTranslation& t = *InternTranslation(c.text, *DefaultTranslationGeometry(), c.flags, 0x7FF, nullptr);
        EXPECT_EQ(p0.IsAllowed(0, t), c.mode0);
    }
    // A processor of the second kind takes only what is flagged 0x200.
    Mrw::CPtr<testhost::CTextLanguage> second = modeltest::OneLanguage(LF_SecondKind);
    // The language must carry LF_SecondKind here, or AddModel would throw for a processor of mode
    // 1.
    Context::CContextAnalyzer other{Mrw::CPtr<ITextLanguage>(second.Get()), 0};
    CTestProcessor p1(other, SK_Ordinary, 1);
    p1.AddModel(std::make_unique<CFixedModel>(other, modeltest::FirstLanguage(*second), u"ab"));
    ASSERT_TRUE(p1.Initialize());
    for (const uint16_t flags : {uint16_t(0x100), uint16_t(0x200), uint16_t(0x300)}) {
        const CTranslation& t = *InternTranslation(u"a", *DefaultTranslationGeometry(), flags, 0x7FF, nullptr);
        EXPECT_EQ(p1.IsAllowed(0, t), (flags & 0x200) != 0) << flags;
    }
}

TEST_F(LanguageProcessors, ProcessorsOfOneSearchKindKeepTheirOrder)
{
    std::vector<std::unique_ptr<CTestProcessor>> made;
    // By index: 1, 3 and 5 are ordinary, 4 is mixed words, 2 identifiers and 0 emergency. The
    // expected list below names them in that order, so a sort that swapped the equal kinds 1, 3
    // and 5 would fail.
    const int kinds[] = {SK_Emergency, SK_Ordinary, SK_Identifiers, SK_Ordinary, SK_MixedWords, SK_Ordinary};
    for (int k : kinds) made.push_back(std::make_unique<CTestProcessor>(analyzer, k));
    // Each round starts again from the unsorted order of creation.
    for (int round = 0; round < 3; ++round) {
        std::vector<CLanguageProcessor*> list;
        for (const auto& p : made) list.push_back(p.get());
        SortBySearchKind(list);
        const std::vector<CLanguageProcessor*> expected = {made[1].get(), made[3].get(), made[5].get(),
                                                           made[4].get(), made[2].get(), made[0].get()};
        EXPECT_EQ(list, expected);
    }
}

TEST_F(LanguageProcessors, OfferedReadingsGoToTheModelsThatCanWin)
{
    analyzer.Initialize();  // the models' final checks read the analyzer's translations
    CTestProcessor p(analyzer, SK_Ordinary);
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u"ab"));
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u"abc"));
    p.AddModel(std::make_unique<CFixedModel>(analyzer, Language(), u"xy"));
    ASSERT_TRUE(p.Initialize());
    CLeftContext in, out;
    const CContextFragment word(&out, &in, nullptr, 0, 1);
    p.BeginWord(&word, {});
    // A word must be closed by EndWord before another begins. The throw leaves the first word
    // open, and the rest of the test works on it.
    EXPECT_THROW(p.BeginWord(&word, {}), Mrw::CInternalError);
    // No best path: nothing is output and the running best weight stays.
    CVariantList list;
    int32_t best = -40;
    p.EvaluateWord(list, best);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(best, -40);

    // The first two models take "ab" (one gets a copy), the third cannot read it.
    p.m_bestWeight = -100;
    EXPECT_EQ(p.OfferVariant(modeltest::Word({u"a", u"b"})), 2);
    const auto model = p.Models().begin();
    EXPECT_EQ((*model)->Variants().size(), 1u);
    EXPECT_EQ((*std::next(model))->Variants().size(), 1u);
    EXPECT_TRUE((*std::next(model, 2))->Variants().empty());
    // The copy has an Id of its own, so the same letters held by two models remain two distinct
    // readings.
    EXPECT_NE((*model)->Variants().front().Id, (*std::next(model))->Variants().front().Id);
    // A reading that cannot reach the best weight is offered to none.
    p.m_bestWeight = 1000;
    EXPECT_EQ(p.OfferVariant(Reading({u"a"})), 0);
    // Lowered again before collecting, so that the best weight is seen to rise from -100 to 0.
    p.m_bestWeight = -100;
    EXPECT_EQ(p.CollectModelVariants(), 2);
    EXPECT_EQ(p.BestWeight(), 0);  // both readings weigh 0
    EXPECT_EQ(p.Variants().size(), 2u);
    p.OutputVariants(list);
    EXPECT_EQ(list.size(), 2u);
    p.EndWord();
    // EndWord reaches into the models: their readings and their pointer to the word are both
    // cleared.
    EXPECT_TRUE((*model)->Variants().empty());
    EXPECT_EQ((*model)->CurrentWord(), nullptr);
}

TEST_F(LanguageProcessors, TheEmergencyProcessorOffersEveryReadingToItsModel)
{
    analyzer.Initialize();
    // No AddModel call is needed: this processor passes Initialize with a model of its own.
    CEmergencyProcessor p(analyzer, 0);
    ASSERT_TRUE(p.Initialize());
    CLeftContext in, out;
    const CContextFragment word(&out, &in, nullptr, 0, 1);
    p.BeginWord(&word, {});
    const std::u16string nl(1, NewLineCharacter());
    // The test names no alphabet, yet U+0001 is taken. A reading of the newline alone is the
    // exception.
    EXPECT_EQ(p.OfferVariant(Reading({u"\u0001", u"q"})), 1);
    EXPECT_EQ(p.OfferVariant(Reading({nl})), 0);
    p.EndWord();
}

// Option 0x1 offers every reading as one no dictionary may check: models with a dictionary keep
// the mark, and a dictionary-only model takes none.
TEST_F(LanguageProcessors, OptionOneMarksEveryOfferedReadingDictionaryNotApplicable)
{
    struct Case {
        uint32_t languageFlags, option;
        int kept;
        bool notApplicable;
    };
    // The option shows in two ways: the first model keeps the reading but marked, the
    // dictionary-only one refuses it. In the last row nothing is kept, so its notApplicable value
    // is not compared.
    const Case cases[] = {{LF_LetterCase, 0, 1, false},
                          {LF_LetterCase, 0x1, 1, true},
                          {LF_DictionaryOnly, 0, 1, false},
                          {LF_DictionaryOnly, 0x1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.languageFlags) + " option " + std::to_string(c.option));
        Mrw::CPtr<testhost::CTextLanguage> own = modeltest::OneLanguage(c.languageFlags);
        modeltest::CFlaggedAnalyzer flagged(Mrw::CPtr<ITextLanguage>(own.Get()), c.option);
        CTestProcessor p(flagged, SK_Ordinary);
        auto model = std::make_unique<CFixedModel>(flagged, modeltest::FirstLanguage(*own), u"ab");
        model->GiveDictionary();
        // Taken before the move: ownership passes to the processor but the object stays where it
        // is, so the reference holds as long as the model does.
        const CFixedModel& held = *model;
        p.AddModel(std::move(model));
        ASSERT_TRUE(p.Initialize());
        CLeftContext in, out;
        const CContextFragment word(&out, &in, nullptr, 0, 1);
        p.BeginWord(&word, {});
        // Set low so that weight cannot be the reason for a refusal; only the dictionary mark
        // decides.
        p.m_bestWeight = -100;
        EXPECT_EQ(p.OfferVariant(Reading({u"a", u"b"})), c.kept);
        ASSERT_EQ(held.Variants().size(), size_t(c.kept));
        if (c.kept > 0) {
            EXPECT_EQ(held.Variants().front().Has(VF_DictionaryNotApplicable), c.notApplicable);
        }
        p.EndWord();
    }
}

}  // namespace
