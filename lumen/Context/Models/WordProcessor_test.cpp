/*
 * Tests which word model each language gets, which strings the chained machine accepts and when
 * there is no machine. Each processor is made over the first language of a test host's text, with
 * an analyzer built on the same text, and is initialized before a machine is asked of it. The
 * suite registers the nondeterministic driver with the object factory, because the processor
 * creates it by name.
 */
#include "lumen/Context/Models/WordProcessor.h"

#include <gtest/gtest.h>

#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

using namespace Models;

// The suite's dictionaries, and the expression companion's driver by its factory name.
class WordProcessor : public dictfixture::CDictionarySuite {
protected:
    static void SetUpTestSuite()
    {
        // The base suite is set up first and torn down last, so the driver's registration lies
        // wholly within it.
        CDictionarySuite::SetUpTestSuite();
        Mrw::RegisterCreateObjectFunction(
            []() { return Mrw::CPtr<Mrw::IObject>(new RegExp::CNondeterministicMachineState); },
            typeid(RegExp::CNondeterministicMachineState), u"NondeterministicMachineState");
    }
    static void TearDownTestSuite()
    {
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CNondeterministicMachineState));
        CDictionarySuite::TearDownTestSuite();
    }
    // As a fixture member it is made before the test's body and destroyed after it, so it outlasts
    // the analyzers and processors that are locals there.
    const modeltest::SGlobalTable global;
};

TEST_F(WordProcessor, ModelByLanguage)
{
    struct Case {
        const char* language;
        uint32_t flags;
        const SModelKindTag* tag;
        LineFrag::EModelKind kind;
    } cases[] = {
        {"EnglishUnitedStates", LF_LetterCase, &CEnglishWordModel::Tag, LineFrag::EModelKind::EnglishWord},
        {"EnglishUnitedKingdom", LF_LetterCase, &CEnglishWordModel::Tag, LineFrag::EModelKind::EnglishWord},
        {"English", 0, &CWordModel::Tag, LineFrag::EModelKind::Word},  // no case: the plain model
        {"French", LF_LetterCase, &CRomanicWordModel::Tag, LineFrag::EModelKind::RomanicWord},
        {"Italian", LF_LetterCase, &CRomanicWordModel::Tag, LineFrag::EModelKind::RomanicWord},
        {"Catalan", LF_LetterCase, &CRomanicWordModel::Tag, LineFrag::EModelKind::RomanicWord},
        {"Spanish", LF_LetterCase, &CWordModel::Tag, LineFrag::EModelKind::Word},
        {"German", LF_LetterCase, &CWordModel::Tag, LineFrag::EModelKind::Word},
    };
    for (const Case& c : cases) {
        Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
        text->Add(LangInfo::GetLanguageId(c.language), c.flags, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc")));
        Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        CWordProcessor processor(analyzer, modeltest::FirstLanguage(*text));
        EXPECT_EQ(processor.GetKind(), PK_Word);
        EXPECT_EQ(processor.SearchKind(), SK_Ordinary);
        EXPECT_EQ(processor.Model().Kind(), c.kind) << c.language;
        EXPECT_TRUE(processor.Model().HasKindTag(c.tag)) << c.language;
        // The English and Romance models carry the plain model's tag besides their own, so code
        // that looks for a word model by CWordModel::Tag finds them too.
        EXPECT_TRUE(processor.Model().HasKindTag(&CWordModel::Tag)) << c.language;
        EXPECT_FALSE(processor.WantsMachine());
    }
    // A dictionary-only language wants the machine; a second-kind one makes a second-kind model.
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    // The two flags act apart: LF_DictionaryOnly makes the processor want a machine, and
    // LF_SecondKind gives mode 1. Both show right after construction, without Initialize.
    text->Add(dictfixture::German(), LF_DictionaryOnly | LF_SecondKind, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc")));
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CWordProcessor processor(analyzer, modeltest::FirstLanguage(*text));
    EXPECT_TRUE(processor.WantsMachine());
    EXPECT_EQ(processor.Mode(), 1);
    EXPECT_TRUE(processor.Model().IsSecondKind());
    EXPECT_THROW(CWordProcessor(analyzer, nullptr), Mrw::CInternalError);
}

TEST_F(WordProcessor, MachineChainsPunctuationDictionaryAndPunctuation)
{
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    text->Add(dictfixture::English(), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghijklmnopqrstuvwxyz")));
    // The opening bracket may stand only before the word, and the characters of the next set only
    // after it; the strings below try each on the wrong side as well.
    text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"("));
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,"));
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    analyzer.Initialize();
    CWordProcessor processor(analyzer, modeltest::FirstLanguage(*text));
    ASSERT_TRUE(processor.Initialize());
    ASSERT_TRUE(processor.Model().HasDictionary());
    ASSERT_TRUE(processor.HasDictionaryMachine());
    // Two calls must give two drivers, so that one search cannot move the state of another.
    const Mrw::CPtr<INondeterministicMachineState> a = processor.CreateMachine();
    const Mrw::CPtr<INondeterministicMachineState> b = processor.CreateMachine();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get());
    // "(" is read by the leading machine, then the dictionary reads prefixes of its words, and
    // trailing punctuation follows a whole word only.
    auto reads = [&](const std::u16string& word) {
        Mrw::CPtr<INondeterministicMachineState> state = processor.CreateMachine();
        for (char16_t c : word) {
            // Step takes a list of alternative characters ended by zero, here a list of one. A
            // null result means that no path reads the character, so the word fails there and the
            // rest is not tried.
            const char16_t alternatives[2] = {c, 0};
            state = state->Step(alternatives, MS_Normal);
            if (!state) return false;
        }
        return state->IsAccepting();
    };
    EXPECT_TRUE(reads(u"cat"));
    EXPECT_TRUE(reads(u"(cat"));
    // The leading machine may read several characters, and "hel" is accepted as the beginning of a
    // word such as "help".
    EXPECT_TRUE(reads(u"((hel"));
    // The bracket itself is read, as "(cat" shows; it is the dictionary that refuses "dog".
    EXPECT_FALSE(reads(u"(dog"));
    EXPECT_FALSE(reads(u")cat"));
    EXPECT_FALSE(reads(u"cat("));
    EXPECT_TRUE(reads(u"cat,"));
    EXPECT_TRUE(reads(u"(help)."));
    EXPECT_TRUE(reads(u"world.."));
    // The trailing machine is entered only from the end of a whole word. "hel" alone would do as a
    // prefix, but "hel." needs a word that ends there.
    EXPECT_FALSE(reads(u"ca,"));
    EXPECT_FALSE(reads(u"hel."));
    // Once trailing punctuation has begun there is no way back into the dictionary, so the "s"
    // finds no reader.
    EXPECT_FALSE(reads(u"cat,s"));
}

TEST_F(WordProcessor, WithoutDictionaryThereIsNoMachine)
{
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    // Add returns the new language's entry, and its dictionary list is emptied before the analyzer
    // sees the text.
    text->Add(dictfixture::English(), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc"))).dictionaries->items.clear();
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    CWordProcessor processor(analyzer, modeltest::FirstLanguage(*text));
    // Initialize still succeeds: a language without a dictionary is a normal case, merely without
    // a machine.
    ASSERT_TRUE(processor.Initialize());
    EXPECT_FALSE(processor.Model().HasDictionary());
    EXPECT_FALSE(processor.CreateMachine());
    EXPECT_EQ(processor.Checker(), nullptr);  // no standard dictionary: no trigrams either

    // A language whose dictionary has no words (no file) has a dictionary but no machine.
    Mrw::CPtr<testhost::CTextLanguage> empty(new testhost::CTextLanguage);
    empty->Add(LangInfo::GetLanguageId("Danish"), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc")));
    Context::CContextAnalyzer emptyAnalyzer(Mrw::CPtr<ITextLanguage>(empty.Get()), 0);
    CWordProcessor emptyProcessor(emptyAnalyzer, modeltest::FirstLanguage(*empty));
    ASSERT_TRUE(emptyProcessor.Initialize());
    // Here Initialize gets past its test for a missing dictionary and stops at the null machine
    // that the dictionary returns.
    EXPECT_FALSE(emptyProcessor.HasDictionaryMachine());
    EXPECT_FALSE(emptyProcessor.CreateMachine());
}

}  // namespace
