/*
 * Checks the sets the two models prepare, the readings they erase and the ones they mark doubtful.
 * The fixture places the letters of a reading on the fragments of one rendered line and writes
 * scripts and flags into those fragments' records, which the models read back. Because the
 * fragments are shared, building a new reading resets the records of the letters it covers. The
 * filters are mostly called directly on hand-made lists, and a small subclass opens the variant
 * list of the mixed model for its final filter.
 */
#include "lumen/Context/Models/UnmodelWord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/LineArcs_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Word;
using namespace Models;

// Readings whose letters sit on the fragments of a rendered line, so that each letter's script
// and its fragment's flags are real records the test sets.
class UnmodelledWords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The longest reading below, "hello" with a digit, takes six fragments.
        ASSERT_GE(arcs.size(), 6u);
        // The first test looks for "(" among the leading and "." among the trailing characters;
        // the quotation mark is in both sets.
        text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"(\""));
        text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,\""));
        analyzer.Initialize();
    }
    // letters on the line's fragments; scripts[i] the script of letter i (normal when missing).
    CContextVariant On(const std::vector<std::u16string>& letters, const std::vector<int>& scripts = {})
    {
        CContextVariant v = Word(letters);
        for (int i = 0; i < v.Length; ++i) {
            // at() throws when a reading has more letters than the line has fragments.
            CImageRecognizer* arc = arcs.at(size_t(i));
            const int script = size_t(i) < scripts.size() ? scripts[size_t(i)] : ScriptNormal;
            CRecVariant& record = arc->GetResult()[0];
            // The script sits in the top two bits and the mask keeps the lower fourteen. A script
            // value of 1, for instance, is stored as 0x4000.
            record.flags = uint16_t((record.flags & 0x3FFF) | (script << 14));
            // Clears what an earlier case left on the shared fragment. A test that wants flags
            // must therefore set them after calling On.
            arc->GetInfo().flagsA = 0;
            arc->GetInfo().flagsB = 0;
            v.Letters[i].Arc = arc;
            // Points the letter at record 0, the one whose script bits were just written.
            v.Letters[i].VariantIndex = 0;
        }
        return v;
    }

    // The line's session makes the global translation table.
    modeltest::SLineArcs line{"abcdefg"};
    // A reference into line, so line must stay declared above it: members are built in the order
    // of declaration. For the same reason text comes before the analyzer that takes it.
    std::vector<CImageRecognizer*>& arcs = line.arcs;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
};

TEST_F(UnmodelledWords, PrepareReadsWhatTheLanguageLeavesToOtherModels)
{
    CUnmodelWord model(analyzer, modeltest::FirstLanguage(*text));
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_EQ(model.Kind(), LineFrag::EModelKind::Unmodel);
    EXPECT_TRUE(model.HasKindTag(UnmodelWordModelTag()));
    const Mrw::CUnicodeSet& body = model.GetSet(PartBody, ScriptNormal);
    // Digits (a language has case), signs of the model's own set, the basic Latin letters.
    for (char16_t c : std::u16string(u"07#@~|AZaz"))
        EXPECT_TRUE(body.Has(c)) << int(c);
    // The unknown character is added on its own in Prepare, whatever the language lists.
    EXPECT_TRUE(body.Has(UnknownCharacter()));
    // Letters of other alphabets and bullets are not read.
    for (char16_t c : std::u16string(u"\u00E9\u0436\u03B1\u2022"))
        EXPECT_FALSE(body.Has(c)) << int(c);
    // These come from the punctuation given in SetUp, which the model collects apart from the
    // body.
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(u'('));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(u'.'));
    // Lengths 2 and 3 are the two sides of the step in the weight; 30 shows that it grows no
    // further.
    EXPECT_EQ(model.GetModelWeight(2), -1);
    EXPECT_EQ(model.GetModelWeight(3), 0);
    EXPECT_EQ(model.GetModelWeight(30), 0);
    EXPECT_THROW(CUnmodelWord(analyzer, nullptr), Mrw::CInternalError);
}

TEST_F(UnmodelledWords, LanguagesWithoutCaseReadOnlyTheDigitsOfTheirAlphabets)
{
    // No language has case here, so the digits come from the intersection with the alphabet: 1 and
    // 2 are listed, 0 and 3 are not.
    Mrw::CPtr<testhost::CTextLanguage> caseless = modeltest::OneLanguage(0, u"abc12");
    Context::CContextAnalyzer other(Mrw::CPtr<ITextLanguage>(caseless.Get()), 0);
    CUnmodelWord model(other, modeltest::FirstLanguage(*caseless));
    ASSERT_TRUE(model.CheckAndPrepare());
    const Mrw::CUnicodeSet& body = model.GetSet(PartBody, ScriptNormal);
    EXPECT_TRUE(body.Has(u'1') && body.Has(u'2'));
    EXPECT_FALSE(body.Has(u'3') || body.Has(u'0'));
}

// Each kept case breaks one condition of the rejection: a digit, a raised letter, a capital
// missing from the alphabet, or a second character offered by one letter. The first case meets
// them all and goes.
TEST_F(UnmodelledWords, PlainWordsOfTheAlphabetGo)
{
    CUnmodelWord model(analyzer, modeltest::FirstLanguage(*text));
    ASSERT_TRUE(model.CheckAndPrepare());
    struct Case {
        const char* name;
        std::vector<std::u16string> letters;
        std::vector<int> scripts;
        bool kept;
    } cases[] = {
        {"five letters of the alphabet", {u"h", u"e", u"l", u"l", u"o"}, {}, false},
        {"the same and a digit", {u"h", u"e", u"l", u"l", u"o", u"1"}, {}, true},
        {"the same with a raised letter", {u"h", u"e", u"l", u"l", u"o"}, {0, 0, 0, 0, ScriptSuperscript}, true},
        {"a letter outside the alphabet", {u"h", u"e", u"l", u"l", u"O"}, {}, true},
        {"a look-alike that is a digit", {u"h", u"e", u"l", u"l1", u"o"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVariantList list;
        list.push_back(On(c.letters, c.scripts));
        // Runs the full refinement, so a kept reading has also passed the base step and the
        // look-alike marking.
        model.RefineVariants(list);
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
    }
    // Every plain word of a list goes, not only the first one.
    CVariantList list;
    // The plain words stand first and last with a kept reading between them, so stopping after the
    // first match would leave two readings. All three lie on the same fragments, which works
    // because their scripts are equal.
    list.push_back(On({u"a", u"b", u"c"}));
    list.push_back(On({u"a", u"b", u"7"}));
    list.push_back(On({u"c", u"b", u"a"}));
    model.RejectAlphabetWords(list);
    ASSERT_EQ(list.size(), 1u);
    // The third letter tells the survivor apart: 7, where the erased words have c and a.
    EXPECT_EQ(std::u16string(list.front().Letters[2].Text), u"7");
}

// The cases come in pairs that differ in one point. A raised "1" is doubtful until the
// recognizer's mark makes it distinctive, while the same mark on a lowered "1" changes nothing. A
// raised "a" passes by itself but not when its fragment was cut through ink. In "x a y l" the
// first run passes and the second still marks the reading.
TEST_F(UnmodelledWords, RaisedAndLoweredRunsOfLookAlikesAreDoubtful)
{
    CUnmodelWord model(analyzer, modeltest::FirstLanguage(*text));
    ASSERT_TRUE(model.CheckAndPrepare());
    constexpr int sup = ScriptSuperscript, sub = ScriptSubscript;
    struct Case {
        const char* name;
        std::vector<std::u16string> letters;
        std::vector<int> scripts;
        uint8_t flagsA, flagsB;  // of the first raised or lowered fragment
        bool doubtful;
    } cases[] = {
        {"a raised 1", {u"x", u"1"}, {0, sup}, 0, 0, true},
        {"a raised 1 the recognizer marked", {u"x", u"1"}, {0, sup}, 0, CFragmentInfo::FB_Accent1, false},
        {"a raised a", {u"x", u"a"}, {0, sup}, 0, 0, false},
        {"a raised run of 1 and t", {u"x", u"1", u"t"}, {0, sup, sup}, 0, 0, true},
        {"a raised run cut through ink", {u"x", u"a"}, {0, sup}, CFragmentInfo::FA_SourceThroughInk, 0, true},
        {"the second raised run of look-alikes", {u"x", u"a", u"y", u"l"}, {0, sup, 0, sup}, 0, 0, true},
        {"a lowered u", {u"x", u"u"}, {0, sub}, 0, 0, true},
        {"a lowered 1 even marked", {u"x", u"1"}, {0, sub}, 0, CFragmentInfo::FB_Accent1, true},
        {"a lowered 2", {u"x", u"2"}, {0, sub}, 0, 0, false},
        {"normal letters only", {u"x", u"1"}, {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVariantList list;
        list.push_back(On(c.letters, c.scripts));
        // Letter 1 opens the first raised or lowered run in the cases that have one, and the cut
        // test looks at the first fragment of a run.
        CImageRecognizer* first = list.front().Letters[1].Arc;
        first->GetInfo().flagsA = c.flagsA;
        first->GetInfo().flagsB = c.flagsB;
        // Called directly, so the base refinement and the rejection of plain words cannot affect
        // the result.
        model.MarkLookAlikeRuns(list);
        EXPECT_EQ(list.front().Has(CContextVariant::CV_Doubtful), c.doubtful);
    }
}

TEST_F(UnmodelledWords, MixedModelReadsTheLanguagesOfItsKind)
{
    // Both languages are of the second kind: a model of the first kind has no alphabet.
    Mrw::CPtr<testhost::CTextLanguage> second(new testhost::CTextLanguage);
    second->Add(modeltest::English(), LF_SecondKind, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abc")));
    second->Add(LangInfo::GetLanguageId("German"), LF_SecondKind, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"def")));
    Context::CContextAnalyzer secondAnalyzer(Mrw::CPtr<ITextLanguage>(second.Get()), 0);
    CMixedUnmodelWord first(secondAnalyzer, false);
    EXPECT_FALSE(first.CheckAndPrepare());
    // The set is still empty because Prepare gives up before adding its constant characters.
    EXPECT_TRUE(first.GetSet(PartBody, ScriptNormal).IsEmpty());
    EXPECT_EQ(first.Kind(), LineFrag::EModelKind::MixedUnmodelWord);
    EXPECT_EQ(first.GetModelWeight(5), WordWeight(5) - 1);

    // The option 0x1000 turns the model off; otherwise the base test answers.
    modeltest::CFlaggedAnalyzer off(Mrw::CPtr<ITextLanguage>(text.Get()), 0x1000);
    CMixedUnmodelWord model(off, false);
    // Prepare is not called here; the body set is filled by hand so that the letters alone would
    // let "ab" through. The refusal below thus comes from the option, as the same reading on the
    // analyzer without it shows.
    model.GetSet(PartBody, ScriptNormal).Add(Mrw::CUnicodeString(u"abc"));
    EXPECT_FALSE(model.CanAccept(Word({u"a", u"b"})));
    CMixedUnmodelWord on(analyzer, false);
    on.GetSet(PartBody, ScriptNormal).Add(Mrw::CUnicodeString(u"abc"));
    EXPECT_TRUE(on.CanAccept(Word({u"a", u"b"})));
    // "z" is outside the set, so the base test still refuses with the option off.
    EXPECT_FALSE(on.CanAccept(Word({u"a", u"z"})));
}

// Gives the final filter readings.
class CFinalMixed : public CMixedUnmodelWord {
public:
    using CMixedUnmodelWord::CMixedUnmodelWord;
    using CMixedUnmodelWord::m_variants;
};

// Runs through the four combinations of the two flags the filter reads. CV_Spelled without
// CV_HasCore is the one that stays.
TEST_F(UnmodelledWords, MixedModelKeepsOnlyConfirmedDictionaryWords)
{
    CFinalMixed model(analyzer, false);
    struct Case {
        uint32_t flags;
        bool kept;
    } cases[] = {
        {0, false},
        {CContextVariant::CV_Spelled, true},
        {CContextVariant::CV_Spelled | CContextVariant::CV_HasCore, false},
        {CContextVariant::CV_HasCore, false},
    };
    for (const Case& c : cases) {
        CContextVariant v = Word({u"a", u"b"});
        v.Flags = c.flags;
        // The list is filled directly, without preparing the model or matching a word, so the
        // flags are exactly those of the case.
        model.m_variants.push_back(std::move(v));
    }
    model.FilterFinalVariants();
    ASSERT_EQ(model.m_variants.size(), 1u);
    // Compares the whole flag word, since testing CV_Spelled alone would also accept the reading
    // that carries both flags.
    EXPECT_EQ(model.m_variants.front().Flags, uint32_t(CContextVariant::CV_Spelled));
}

}  // namespace
