/*
 * Drives the mixed-word models and the processor that creates them over a host text put together
 * one language at a time. The fixture owns the text and remakes the analyzer for each language
 * added, so a test adds its languages first and builds models or a processor on the analyzer
 * afterwards. Short word specs become readings, go through SplitAt, RefineVariants or AddVariant,
 * and what survives is compared as written text. Models are prepared with CheckAndPrepare before
 * they are given a reading, because preparation completes their character sets.
 */
#include "lumen/Context/Models/MixedWordModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeindex>
#include <vector>

#include "lumen/Context/Models/AbbreviationsModel.h"
#include "lumen/Context/Models/DigitWordModels.h"
#include "lumen/Context/Models/FilePathModel.h"
#include "lumen/Context/Models/JournalLegalModels.h"
#include "lumen/Context/Models/MixedWordsProcessor.h"
#include "lumen/Context/Models/NumberAffixModels.h"
#include "lumen/Context/Models/PhoneNumberModel.h"
#include "lumen/Context/Models/RomanNumberModel.h"
#include "lumen/Context/Models/URLModel.h"
#include "lumen/Context/Models/UnmodelWord.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;
using modeltest::Reading;
using namespace Models;
using modeltest::Written;

using modeltest::Letters;

// Keeps the order of the list, so a comparison with the result also pins the order of the
// readings.
std::vector<std::u16string> WrittenAll(const CVariantList& list)
{
    std::vector<std::u16string> out;
    for (const CContextVariant& v : list) out.push_back(Written(v));
    return out;
}

class MixedWordsFixture : public ::testing::Test {
protected:
    // Declared first, so it is set up before the text and the analyzer and destroyed after both.
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;

    // Adds a cased language with its LangInfo alphabet (and a dictionary the host lists but
    // the tests' morphology does not hold) and remakes the analyzer over the text.
    const IRecognitionLanguage* Language(const char* name, uint32_t flags = LF_LetterCase)
    {
        // A name unknown to LangInfo shows as a negative id; the expectation then reports the name
        // and the test goes on.
        const int16_t id = LangInfo::GetLanguageId(name);
        EXPECT_GE(id, 0) << name;
        auto& l = text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        l.dictionaries->items.clear();
        // Replacing the analyzer destroys the earlier one, so a model or processor built on that
        // one must be gone before another language is added.
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        // Tests go on using this pointer after adding further languages, so the text must keep its
        // language objects in place.
        return &l;
    }
};
using MixedWords = MixedWordsFixture;

// A mixed model of given alphabets and separators.
class CMixedProbe : public CMixedWordModel {
public:
    static const SModelKindTag Tag;
    CMixedProbe(Context::CContextAnalyzer& analyzer, const char16_t* a, const char16_t* b, const char16_t* separators)
        : CMixedWordModel(analyzer, nullptr, 0)
    {
        // CheckAndPrepare compares the last tag with the object's dynamic type; without a tag of
        // its own the probe would end there in an internal error.
        AddKindTag(&Tag);
        // The sets must be filled in the constructor: the base Prepare builds the body from the
        // two alphabets and the separators.
        AlphabetSet(0).Add(Mrw::CUnicodeString(a));
        AlphabetSet(1).Add(Mrw::CUnicodeString(b));
        m_separators.Add(Mrw::CUnicodeString(separators));
    }
};
const SModelKindTag CMixedProbe::Tag{&typeid(CMixedProbe)};

std::vector<EModelKind> KindsOf(const CLanguageProcessor& p)
{
    std::vector<EModelKind> kinds;
    for (const auto& m : p.Models()) kinds.push_back(m->Kind());
    return kinds;
}

std::vector<std::type_index> ClassesOf(const CLanguageProcessor& p)
{
    std::vector<std::type_index> classes;
    // Dereferencing the pointer makes typeid give the dynamic class of the model, not the declared
    // base.
    for (const auto& m : p.Models()) classes.emplace_back(typeid(*m));
    return classes;
}

TEST_F(MixedWords, EnglishThenRussianGivesTheModelsInOrder)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    const IRecognitionLanguage* russian = Language("Russian");
    const CMixedWordsProcessor processor(*analyzer, false);
    EXPECT_EQ(processor.GetKind(), 4);
    EXPECT_EQ(processor.SearchKind(), SK_MixedWords);
    EXPECT_EQ(processor.Language(), nullptr);
    using T = std::type_index;
    const std::vector<T> perLanguage = {typeid(CLangDigitWordModel), typeid(CAbbreviationsModel),
                                        typeid(CNumberPlusSuffixModel), typeid(CPrefixPlusNumberModel),
                                        typeid(CPhoneNumberModel), typeid(CInnerDigitsModel), typeid(CLegalRuleModel)};
    std::vector<T> expected = {typeid(CMixedUnmodelWord), typeid(CRomanNumberModel), typeid(CURLModel),
                               typeid(CFilePathModel), typeid(CJournalIndexModel)};
    expected.insert(expected.end(), perLanguage.begin(), perLanguage.end());
    // The pair's models stand between the two languages' own models because the constructor looks
    // for partners of English within the same pass of its language loop, before it moves on to
    // Russian.
    expected.push_back(typeid(CDualLangWordModel));
    expected.push_back(typeid(CMixedWithDigitsModel));
    expected.insert(expected.end(), perLanguage.begin(), perLanguage.end());
    EXPECT_TRUE(ClassesOf(processor) == expected);
    // Five text-wide models, seven for English, two for the pair and seven for Russian: 5 + 7 + 2
    // + 7 = 21. Russian comes last and has no later partner, so the pair is not made a second time
    // in reverse.
    ASSERT_EQ(processor.Models().size(), 21u);
    // The pair's model: English first, Russian second.
    for (const auto& m : processor.Models())
        if (const auto* dual = dynamic_cast<const CDualLangWordModel*>(m.get())) {
            EXPECT_EQ(dual->LanguageOf(0), english);
            EXPECT_EQ(dual->LanguageOf(1), russian);
        }
    // The languages' models follow the language list.
    std::vector<const IRecognitionLanguage*> owners;
    for (const auto& m : processor.Models())
        if (m->Kind() == EModelKind::LangDigitWord) owners.push_back(m->Language());
    EXPECT_EQ(owners, (std::vector<const IRecognitionLanguage*>{english, russian}));
    // Second-kind processors take neither the text-wide nor the per-language special models.
    const CMixedWordsProcessor second(*analyzer, true);
    // The text has letter case, so the unmodelled-word model is made, but neither language has
    // LF_SecondKind and the language loop passes over both.
    EXPECT_TRUE(second.Models().size() == 1 && typeid(*second.Models().front()) == typeid(CMixedUnmodelWord));
}

TEST_F(MixedWords, LanguagesOfOneScriptGiveNoPairModels)
{
    Language("EnglishUnitedStates");
    Language("French");
    // A language without letter case takes no models of its own.
    Language("Russian", 0);
    const CMixedWordsProcessor processor(*analyzer, false);
    const std::vector<EModelKind> kinds = KindsOf(processor);
    // English and French share a script and the uncased Russian is skipped as a partner too, so no
    // pair is left.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EModelKind::DualLangWord), 0);
    // One for English and one for French.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), EModelKind::LangDigitWord), 2);
}

TEST_F(MixedWords, TextWithoutLetterCaseGivesNoModels)
{
    Language("EnglishUnitedStates", 0);
    CMixedWordsProcessor processor(*analyzer, false);
    // The constructor returns before the first AddModel when no language of the text has
    // LF_LetterCase.
    EXPECT_TRUE(processor.Models().empty());
    EXPECT_FALSE(processor.Initialize());
}

TEST_F(MixedWords, SessionSetUpClearsTheSharedProcessor)
{
    Language("EnglishUnitedStates");
    {
        const CMixedWordsProcessor processor(*analyzer, false);
        // The constructor publishes the object, so no separate registration is needed.
        EXPECT_EQ(CMixedWordsProcessor::Shared(), &processor);
        CMixedWordsProcessor::ClearShared();
        // The processor still exists here; its destructor then finds a null pointer and leaves it
        // so.
        EXPECT_EQ(CMixedWordsProcessor::Shared(), nullptr);
    }
    {
        // The session list's fifth step does it, once the module's start-up has given it its
        // function (the tests run no start-up table: the step is run here).
        const auto steps = CollectStartupSteps();
        const auto step = std::find_if(steps.begin(), steps.end(), [](const CStartupStep* s) {
            return std::string(s->name) == "mixed-words processor step";
        });
        ASSERT_NE(step, steps.end());
        // Session steps are numbered from one, so step 5 has index 4. The step may already be
        // filled, and what was found filled is neither filled again nor emptied at the end.
        const bool filled = sessionSteps[4].initialize != nullptr;
        if (!filled) (*step)->initialize();
        ASSERT_NE(sessionSteps[4].initialize, nullptr);
        EXPECT_EQ(sessionSteps[4].deinitialize, nullptr);
        const CMixedWordsProcessor processor(*analyzer, false);
        ASSERT_NE(CMixedWordsProcessor::Shared(), nullptr);
        // Run while the processor is alive: the step must only forget the pointer, not destroy the
        // object.
        sessionSteps[4].initialize();
        EXPECT_EQ(CMixedWordsProcessor::Shared(), nullptr);
        if (!filled) (*step)->exit();
    }
    EXPECT_EQ(CMixedWordsProcessor::Shared(), nullptr);
}

// Both directions are tried at the hyphen, but only Latin before and Cyrillic after it fits, since
// F, D and R are no Cyrillic letters. The copy that remains loses the Latin p offered beside the
// Cyrillic one, because the second part is narrowed to the Russian alphabet.
TEST_F(MixedWords, TwoLanguageWordSplitsAtTheHyphen)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    const IRecognitionLanguage* russian = Language("Russian");
    CDualLangWordModel model(*analyzer, english, russian);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_EQ(model.GetModelWeight(5), WordWeight(5));
    EXPECT_TRUE(model.IsCaseSensitive());
    // The non-Latin language names the model.
    EXPECT_EQ(model.LanguageId(), russian->GetLanguageId());
    // Each part keeps its own alphabet: "D" may be read as nothing Cyrillic, the "р" as a p.
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"FDR-р|pу"))), 1);
    ASSERT_EQ(model.Variants().size(), 1u);
    const CContextVariant& v = model.Variants().front();
    EXPECT_EQ(Written(v), u"F D R - р у");
    // Positions 0 to 2 hold F, D and R. From the split position 3 on, the hyphen included, the
    // letters carry the second alphabet's language.
    for (int i = 0; i < v.Length; ++i)
        EXPECT_EQ(v.Letters[i].Language, i < 3 ? english->GetLanguageId() : russian->GetLanguageId()) << i;
    // Both parts of one alphabet: no reading.
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"FDR-pq"))), 0);
}

TEST_F(MixedWords, RussianEndingAfterAnApostrophe)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    const IRecognitionLanguage* russian = Language("Russian");
    CDualLangWordModel model(*analyzer, english, russian);
    ASSERT_TRUE(model.CheckAndPrepare());
    // Every ending in small and capital letters, sorted, none twice; English has none.
    const std::vector<Mrw::CUnicodeString>& endings = model.Endings(1);
    // Two spellings of an ending count as two entries, so 88 entries stand for 44 endings.
    EXPECT_EQ(endings.size(), 88u);
    EXPECT_TRUE(std::is_sorted(endings.begin(), endings.end()));
    EXPECT_NE(std::find(endings.begin(), endings.end(), Mrw::CUnicodeString(u"ОМ")), endings.end());
    EXPECT_NE(std::find(endings.begin(), endings.end(), Mrw::CUnicodeString(u"его")), endings.end());
    EXPECT_TRUE(model.Endings(0).empty());

    CVariantList copies;
    // The split position 3 is the apostrophe, with alphabet 0 (English) before it and 1 (Russian)
    // after. Position 4 offers о and a Latin o, position 5 offers м, a Latin m and т. Only ом can
    // be put together from these as an ending, hence one copy.
    ASSERT_TRUE(model.SplitAt(Reading(Letters(u"IBM'о|o|ом|m|т")), 3, 0, 1, copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Written(copies[0]), u"I B M ' о м");
    EXPECT_EQ(copies[0].Letters[4].Language, russian->GetLanguageId());
    // The whole way through the model: only that reading.
    EXPECT_EQ(model.AddVariant(Reading(Letters(u"IBM'о|oм|m"))), 1);
    EXPECT_EQ(WrittenAll(model.Variants()), std::vector<std::u16string>{u"I B M ' о м"});
    // Something else after the apostrophe is no ending.
    CVariantList none;
    EXPECT_FALSE(model.SplitAt(Reading(Letters(u"IBM'ож")), 3, 0, 1, none));
    // The part after the apostrophe must be an ending as a whole: омм begins with one but is a
    // letter too long.
    EXPECT_FALSE(model.SplitAt(Reading(Letters(u"IBM'омм")), 3, 0, 1, none));
    // A refused split must leave the caller's list as it was.
    EXPECT_TRUE(none.empty());
}

TEST_F(MixedWords, FiveSeparatorsSplitAtTheFirstFour)
{
    Language("EnglishUnitedStates");
    // Equal alphabets make both directions fit at any separator, so the number of copies depends
    // on the positions alone. Hyphens left inside a part do not spoil the fit, because Prepare
    // adds the separators to both alphabets.
    CMixedProbe model(*analyzer, u"ab", u"ab", u"-");
    ASSERT_TRUE(model.CheckAndPrepare());
    CVariantList list;
    list.push_back(Reading(Letters(u"a-b-a-b-a-b")));
    model.RefineVariants(list);
    // Two copies a position, the separator fixed at 1, 3, 5 and 7; never at 9.
    ASSERT_EQ(list.size(), 8u);
    for (size_t i = 0; i < list.size(); ++i) {
        // The copies come in pairs, one pair a position: copies 4 and 5 give 1 + 2 * 2 = 5, the
        // third hyphen.
        const int k = 1 + 2 * int(i / 2);
        EXPECT_EQ(std::u16string(list[i].Letters[k].Text), u"-") << i;
    }
    // A single split position gives its two copies, the reading itself gone.
    list.clear();
    list.push_back(Reading(Letters(u"ab-ba")));
    model.RefineVariants(list);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(MixedWords, LatvianDigitsSplitAtTheFullStop)
{
    Language("EnglishUnitedStates");
    const IRecognitionLanguage* latvian = Language("Latvian");
    const IRecognitionLanguage* english = modeltest::FirstLanguage(*text);
    struct SCase {
        const IRecognitionLanguage* language;
        const char16_t* word;
        size_t readings;
    };
    // F-16 fits with letters first and 3-D with digits first. 1.a needs a digit part before the
    // full stop, which only Latvian allows, while a.1 has its letter before the stop and splits in
    // English as well. 16-17 offers no letter at all.
    for (const SCase& c : {SCase{latvian, u"1.a", 1}, SCase{english, u"1.a", 0}, SCase{english, u"F-16", 1},
                           SCase{english, u"3-D", 1}, SCase{english, u"a.1", 1}, SCase{english, u"16-17", 0},
                           // A separator at either end of the body leaves a part empty.
                           SCase{english, u"l|'|1ist", 0}, SCase{english, u"-16", 0}}) {
        CLangDigitWordModel model(*analyzer, c.language);
        ASSERT_TRUE(model.CheckAndPrepare());
        EXPECT_EQ(model.GetModelWeight(4), WordWeight(4) + 1);
        const CContextVariant v = Reading(Letters(c.word));
        // A reading turned away by CanAccept counts as 0, the same as one that no split fits.
        const int made = model.CanAccept(v) ? model.AddVariant(v) : 0;
        EXPECT_EQ(size_t(made), c.readings) << Mrw::CUnicodeString(c.word).ToUtf8() << " "
                                            << LangInfo::GetLanguageName(c.language->GetLanguageId()).ToUtf8();
    }
    CLangDigitWordModel model(*analyzer, english);
    ASSERT_TRUE(model.CheckAndPrepare());
    CVariantList copies;
    // Asks for the digit alphabet before the stop and the letters after it, which shows that
    // SplitAt itself refuses the English case.
    EXPECT_FALSE(model.SplitAt(Reading(Letters(u"1.a")), 1, 1, 0, copies));
    // A letter that may be a digit is no sure letter.
    EXPECT_FALSE(model.CanAccept(Reading(Letters(u"1-l|1"))));
}

TEST_F(MixedWords, LanguagesOfDifferentKindsAreAnInternalError)
{
    const IRecognitionLanguage* english = Language("EnglishUnitedStates");
    const IRecognitionLanguage* second = Language("German", LF_LetterCase | LF_SecondKind);
    // The throw comes from the constructor, so no half-made model is left to prepare.
    EXPECT_THROW(CDualLangWordModel(*analyzer, english, second), Mrw::CInternalError);
    EXPECT_THROW(CLangDigitWordModel(*analyzer, second), Mrw::CInternalError);
}

}  // namespace
