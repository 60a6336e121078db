/*
 * Tests the checker first on a tiny data file whose results can be worked out by hand, then on one
 * compiled from the English dictionary. The small file is written once for the suite, and each
 * test opens its own checker on it and weighs variants built from candidate texts. The hand-made
 * cases pin exact miss counts, narrowed texts and internal errors. The English case asks that
 * dictionary words have no misses and that random strings mostly do.
 */
#include "lumen/Context/Trigramms/TrigrammChecker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "lumen/Context/Trigramms/TestEngine_test.h"
#include "lumen/Context/Trigramms/TestFiles_test.h"
#include "lumen/Context/Trigramms/TestVariant_test.h"
#include "lumen/Context/Trigramms/TrigrammCompiler.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

using namespace TrigrammTest;
using namespace Trigramms;
using LineFrag::CContextVariant;

namespace {

// The small file: 'a' 1, 'b' 2, 'c' 3; (1, 2, 1) in every set, (1, 1, 1) in the general one.
class TrigramChecker : public testing::Test {
protected:
    // Runs before the first fixture object is built, which matters because the checker member
    // opens the file during construction.
    static void SetUpTestSuite() {
        s_dir = TempDir("trigram_checker");
        WriteLanguageDataFile(SmallData(4), Name(s_dir / "small.amt"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }
    CTrigrammChecker checker{Name(s_dir / "small.amt"), English()};

    struct SResult {
        bool checked;
        int misses;
    };
    // Presets the misses to -1, so a result of 0 proves that the checker wrote it and -1 that it
    // left the field alone.
    SResult Weigh(CContextVariant& v, bool resolve = true, bool any = false,
                  const Mrw::CUnicodeSet* passover = nullptr) {
        v.TrigramMisses = -1;
        checker.CheckVariant(v, passover, resolve, any);
        return {v.Has(CContextVariant::CV_TrigramChecked), v.TrigramMisses};
    }
    static inline std::filesystem::path s_dir;
};

const char16_t kNewLine = UnicodeLangInfo::GetCharacter("NewLine");
const char16_t kCarry = UnicodeLangInfo::GetCharacter("CARRY");

}  // namespace

TEST_F(TrigramChecker, MissCountsByPosition) {
    struct Case {
        const char* what;
        std::vector<std::u16string> cells;
        int wordEnd;
        bool any;
        int misses;
    };
    const std::u16string nl(1, kNewLine), carry(1, kCarry);
    // In "aaaa" both windows are (1, 1, 1), which neither the initial nor the final set holds: 2
    // misses. With a full stop after it the second window goes to the general set, which has it: 1
    // miss. In "azaa" the z counts as 0 and spoils both windows.
    const Case cases[] = {
        {"two letters", Cells(u"aa"), -1, false, 0},
        {"three letters: the initial set only", Cells(u"aba"), -1, false, 0},
        {"three letters not in the initial set", Cells(u"aaa"), -1, false, 1},
        {"any position: the general set", Cells(u"aaa"), -1, true, 0},
        {"four letters: initial then final", Cells(u"aaaa"), -1, false, 2},
        {"a full stop after: the last window general", {u"a", u"a", u"a", u"a", u"."}, 4, false, 1},
        {"a hyphen at the line end", {u"a", u"a", u"a", u"a", u"-", nl}, 4, false, 1},
        {"a hyphen not at the line end", {u"a", u"a", u"a", u"a", u"-", u"a", nl}, 4, false, 2},
        {"an unknown letter in every window", Cells(u"azaa"), -1, false, 2},
        {"a carry is skipped, windows span it", {u"a", carry, u"b", u"a"}, -1, false, 0},
        {"unknown candidates are dropped", {u"a", u"bz", u"a"}, -1, false, 0},
    };
    for (const Case& c : cases) {
        auto v = Variant(c.cells, 0, c.wordEnd);
        const SResult r = Weigh(*v, true, c.any);
        EXPECT_TRUE(r.checked) << c.what;
        EXPECT_EQ(r.misses, c.misses) << c.what;
    }
    // The cleaned candidates are written back into the variant, not just used for the count.
    auto v = Variant({u"a", u"bz", u"a"});
    Weigh(*v);
    EXPECT_EQ(std::u16string(v->Letters[1].Text), u"b");
}

TEST_F(TrigramChecker, AmbiguousLettersAndPassover) {
    auto v = Variant({u"a", u"cb", u"a"});
    // Without resolve an ambiguous letter ends the weighing before any narrowing, so both
    // candidates survive.
    EXPECT_FALSE(Weigh(*v, false).checked);
    EXPECT_EQ(v->TrigramMisses, -1);  // untouched
    EXPECT_EQ(std::u16string(v->Letters[1].Text), u"cb");
    const SResult r = Weigh(*v, true);
    EXPECT_TRUE(r.checked);
    EXPECT_EQ(r.misses, 0);
    EXPECT_EQ(std::u16string(v->Letters[1].Text), u"b");  // c makes (1, 3, 1), in no set
    // Two ambiguous neighbours stay unresolved, yet may lose candidates.
    auto w = Variant({u"a", u"cb", u"cb", u"a"});
    // No window has two known letters beside an ambiguous one, so none of the three passes can
    // narrow anything here.
    EXPECT_FALSE(Weigh(*w, true).checked);
    const Mrw::CUnicodeSet passover(Mrw::CUnicodeString(u"'"));
    // The apostrophe is skipped and a b a remains. In the next variant one cell mixes an
    // apostrophe with a letter, which leaves the word unweighed.
    auto p = Variant({u"a", u"'", u"b", u"a"});
    EXPECT_TRUE(Weigh(*p, true, false, &passover).checked);
    auto q = Variant({u"a", u"'b", u"b", u"a"});
    EXPECT_FALSE(Weigh(*q, true, false, &passover).checked);
}

TEST_F(TrigramChecker, GridSequencesAndTheRepresentativeTest) {
    const int ga = GraphemeOf(u"a"), gb = GraphemeOf(u"b");
    const int fromEnd[] = {gb, ga};  // "a" then "b" = representatives 1 2 1
    EXPECT_TRUE(checker.CheckGridSequence(2, 0, fromEnd));
    const int reversed[] = {ga, gb};  // 2 1 1
    EXPECT_FALSE(checker.CheckGridSequence(2, 0, reversed));
    EXPECT_TRUE(Check(2, 0, checker, reversed));  // reading order
    EXPECT_TRUE(checker.CheckGridSequence(1, 0, &gb));  // shorter than a trigram
    // The small grid has no string for "z", and one such grapheme fails the sequence even when it
    // is too short for a trigram.
    const int none[] = {GraphemeOf(u"z")};
    EXPECT_FALSE(checker.CheckGridSequence(1, 0, none));
    // With a count of zero the array is never read, so null is accepted and the empty word passes.
    EXPECT_TRUE(checker.CheckGridSequence(0, 0, nullptr));
    EXPECT_THROW(checker.CheckGridSequence(1, 1, &gb), Mrw::CInternalError);
    EXPECT_THROW(checker.CheckGridSequence(-1, 0, &gb), Mrw::CInternalError);

    auto v = Variant({u"a", u"cbz", u"a"});
    // The only window is (1, r, 1) against the initial set: c gives 3 and is rejected, b gives 2
    // and passes. The z has no representative and is rejected before any window is looked at.
    EXPECT_TRUE(IsRejectedByRepresentatives(*v, 1, checker, u'c'));
    EXPECT_TRUE(IsRejectedByRepresentatives(*v, 1, checker, u'z'));
    EXPECT_FALSE(IsRejectedByRepresentatives(*v, 1, checker, u'b'));
    v->RemoveRejectedCharacters(1, CRepresentativeTest(checker), true, false);
    EXPECT_EQ(std::u16string(v->Letters[1].Text), u"b");
}

TEST_F(TrigramChecker, UserGraphemesSpellThroughTheCharacterTable) {
    const int g = AddUserGrapheme(u"ab");
    ASSERT_NE(g, 0);
    // The checker spells user graphemes from its own snapshot, so it has to be told of the change
    // before the new one can count.
    NotifyUserGraphemesChanged();
    // Held from the word's end: the user grapheme gives 1 2 and "a" adds 1, which makes the
    // admissible 1 2 1.
    const int word[] = {GraphemeOf(u"a"), g};  // "ab" then "a"
    EXPECT_TRUE(checker.CheckGridSequence(2, 0, word));
    PurgeUserGraphemes();
    NotifyUserGraphemesChanged();
    // The rebuilt snapshot has an empty string for the purged grapheme, so the same sequence now
    // fails.
    EXPECT_FALSE(checker.CheckGridSequence(2, 0, word));
}

namespace {

class TrigramCheckerOnEnglish : public CEngineSuite {};

}  // namespace

TEST_F(TrigramCheckerOnEnglish, DictionaryWordsPassAndRandomStringsMiss) {
    const auto dir = TempDir("trigram_checker_en");
    // One id serves both the compiler and the checker, so the file is opened under the language it
    // was compiled for.
    const int16_t en = CMorphologyHolder::GetLanguage(LangInfo::GetLanguageId("English"))->GetLanguageId();
    CTrigrammCompiler(en).Compile(Name(dir / "en.amt"));
    const CTrigrammChecker checker(Name(dir / "en.amt"), en);
    std::ifstream words("/usr/share/dict/american-english");
    ASSERT_TRUE(words) << "wamerican is missing";
    std::string line;
    int tested = 0, failed = 0;
    while (std::getline(words, line)) {
        const Mrw::CUnicodeString word = Mrw::CUnicodeString::FromUtf8(line);
        bool inAlphabet = true;
        // The range test comes first because std::isalpha is defined only for values that fit an
        // unsigned char. Words with an apostrophe or an accent drop out here.
        for (char16_t c : word.View()) inAlphabet = inAlphabet && c < 128 && std::isalpha(c);
        // Shorter words have no window and would pass without testing anything.
        if (!inAlphabet || word.Length() < 3) continue;
        auto v = Variant(Cells(word.View()));
        checker.CheckVariant(*v, nullptr, true, false);
        ++tested;
        // A word left unweighed counts as a failure too, not only one with misses.
        if (!v->Has(CContextVariant::CV_TrigramChecked) || v->TrigramMisses != 0) {
            // Names just the first four failing words to keep the log short; the total is checked
            // after the loop.
            if (++failed < 5) ADD_FAILURE() << line;
        }
    }
    // Keeps the test from passing on a list that is nearly empty or almost wholly filtered out.
    EXPECT_GT(tested, 50000);
    EXPECT_EQ(failed, 0);
    // With a fixed seed the generator yields the same strings on each run, so the count below is
    // repeatable.
    std::mt19937 random(7);
    int missed = 0;
    for (int i = 0; i < 2000; ++i) {
        std::u16string s;
        for (int k = 0; k < 6; ++k) s += char16_t(u'a' + random() % 26);
        auto v = Variant(Cells(s));
        checker.CheckVariant(*v, nullptr, true, false);
        // One candidate a cell leaves nothing ambiguous, so each string is really weighed.
        missed += v->TrigramMisses > 0;
    }
    std::printf("random six-letter strings with a miss: %d of 2000\n", missed);
    // Some random strings do consist of admissible trigrams, so the bound is nine in ten and not
    // all.
    EXPECT_GE(missed, 1800);
    std::filesystem::remove_all(dir);
}
