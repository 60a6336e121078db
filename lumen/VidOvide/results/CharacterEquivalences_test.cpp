// Tests of the character equivalences, with ICU's case folding as the reference.
#include "lumen/VidOvide/results/CharacterEquivalences.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

const char16_t kUnknown = UnicodeLangInfo::GetCharacter("UNKNOWN");

Mrw::CUnicodeSet Equivalents(const CCharacterEquivalences& table, char16_t ch) {
    const Mrw::CUnicodeSet* set = table.Find(ch);
    return set ? *set : Mrw::CUnicodeSet();
}

TEST(CharacterEquivalences, AddingKeepsTheRelationTransitive) {
    CCharacterEquivalences table;
    AddEquivalence(table, u'a', u'b');
    AddEquivalence(table, u'b', u'c');
    EXPECT_EQ(Equivalents(table, u'a'), Mrw::CUnicodeSet(u"bc"));  // a holds b, so gains c
    EXPECT_EQ(Equivalents(table, u'b'), Mrw::CUnicodeSet(u"c"));
    EXPECT_EQ(table.Find(u'c'), nullptr);

    AddEquivalence(table, u'c', u'a');  // a brings its own set, less c itself
    EXPECT_EQ(Equivalents(table, u'c'), Mrw::CUnicodeSet(u"ab"));
    EXPECT_EQ(Equivalents(table, u'b'), Mrw::CUnicodeSet(u"ac"));
    EXPECT_EQ(Equivalents(table, u'a'), Mrw::CUnicodeSet(u"bc"));  // never itself

    AddEquivalence(table, u'a', u'a');
    AddEquivalence(table, u'a', u'b');  // holds already: nothing changes
    EXPECT_EQ(Equivalents(table, u'a'), Mrw::CUnicodeSet(u"bc"));
}

TEST(CharacterEquivalences, CasesAndTheUnknownCharacter) {
    ResultsTest::BuildModuleTables();
    CCharacterEquivalences table;
    Mrw::CUnicodeSet characters(u"Aa");
    characters.Add(UnicodeLangInfo::GetCharacter("SPACE"));
    BuildEquivalences(table, characters, UnicodeLangInfo::GetLanguageId("English"));
    Mrw::CUnicodeSet aAndUnknown(u"a");
    aAndUnknown.Add(kUnknown);
    Mrw::CUnicodeSet capitalAndUnknown(u"A");
    capitalAndUnknown.Add(kUnknown);
    EXPECT_EQ(Equivalents(table, u'A'), aAndUnknown);
    EXPECT_EQ(Equivalents(table, u'a'), capitalAndUnknown);
    EXPECT_EQ(table.Find(UnicodeLangInfo::GetCharacter("SPACE")), nullptr);  // a service character

    Mrw::CUnicodeSet set(u"a");
    ExpandByEquivalences(table, set);
    Mrw::CUnicodeSet expected(u"Aa");
    expected.Add(kUnknown);
    EXPECT_EQ(set, expected);

    // Characters added by one expansion bring in nothing more in the same call.
    CCharacterEquivalences chain;
    AddEquivalence(chain, u'x', u'y');
    AddEquivalence(chain, u'z', u'x');
    Mrw::CUnicodeSet z(u"z");
    ExpandByEquivalences(chain, z);
    EXPECT_EQ(z, Mrw::CUnicodeSet(u"xyz"));  // z already held y through x
    Mrw::CUnicodeSet y(u"y");
    ExpandByEquivalences(chain, y);
    EXPECT_EQ(y, Mrw::CUnicodeSet(u"y"));
}

// Among the letters of a language, two are equivalent exactly when ICU folds them to the
// same character; every letter is also equivalent to the unknown character.
TEST(CharacterEquivalences, LettersOfALanguageMatchIcuCaseFolding) {
    ResultsTest::BuildModuleTables();
    for (const char* language : {"English", "Russian", "Greek", "German"}) {
        const int16_t id = UnicodeLangInfo::GetLanguageId(language);
        Mrw::CUnicodeSet letters;
        const Mrw::CUnicodeSet alphabet = UnicodeLangInfo::GetLanguageAlphabet(id);
        for (int c = alphabet.Next(0); c >= 0; c = alphabet.Next(c + 1))
            if (u_isalpha(c)) letters.Add(static_cast<char16_t>(c));
        ASSERT_GT(letters.Count(), 40) << language;

        CCharacterEquivalences table;
        BuildEquivalences(table, letters, id);
        for (int c = letters.Next(0); c >= 0; c = letters.Next(c + 1)) {
            const Mrw::CUnicodeSet set = Equivalents(table, static_cast<char16_t>(c));
            EXPECT_TRUE(set.Has(kUnknown)) << language << " U+" << std::hex << c;
            for (int d = letters.Next(0); d >= 0; d = letters.Next(d + 1)) {
                if (d == c) continue;
                const bool folds = u_foldCase(c, U_FOLD_CASE_DEFAULT) == u_foldCase(d, U_FOLD_CASE_DEFAULT);
                EXPECT_EQ(set.Has(static_cast<char16_t>(d)), folds)
                    << language << " U+" << std::hex << c << " U+" << d;
            }
        }
    }
}

}  // namespace
