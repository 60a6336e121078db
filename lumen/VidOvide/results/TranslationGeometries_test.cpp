// Tests of the translation geometry queries on a small table of our own.
#include "lumen/VidOvide/results/TranslationGeometries.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "platform/Marrow/Exception.h"

namespace {

class TranslationGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(ResultsTest::BuildModuleTables());
        const CGlyphLevel* bottom = DefaultTranslationGeometry()->levels[2];
        capital = InternGeometry({{&tall, &tall, bottom, bottom}});
        lower = InternGeometry({{&small, &small, bottom, bottom}});
        raised = InternGeometry({{&tall, &small, bottom, bottom}});
        AddTranslation(600, u"A", TF_Capital, table, *capital);
        AddTranslation(600, u"a", TF_Small, table, *lower);
        AddTranslation(600, u"\xE0", TF_Small, table, *lower);  // the same pooled geometry
        AddTranslation(601, u"a", TF_Small | TF_Capital, table, *raised);
        AddTranslation(602, u"fi", TF_Small, table, *lower);  // two characters
        AddTranslation(603, u"b", TF_Small, table, *raised);
    }

    CGlyphLevel tall{{100, 100, 100, 100, 0, 0}}, small{{100, 100, 0, 0, 100, 100}};
    const CTranslationGeometry *capital = nullptr, *lower = nullptr, *raised = nullptr;
    CTranslationTable table;
};

TEST_F(TranslationGeometry, RepetitionsGoAndFirstOccurrencesKeepTheirOrder) {
    CGeometryList list = {raised, lower, raised, capital, lower, raised};
    RemoveRepeatedGeometries(list);
    EXPECT_EQ(list, (CGeometryList{raised, lower, capital}));
    RemoveRepeatedGeometries(list);
    EXPECT_EQ(list, (CGeometryList{raised, lower, capital}));
}

TEST_F(TranslationGeometry, OfCharacters) {
    CGeometryList list = {raised, raised};
    CollectGeometriesOfCharacters(list, table, 600, u"", false, false);
    EXPECT_EQ(list, CGeometryList{raised});  // only the repetition already there went

    list.clear();
    CollectGeometriesOfCharacters(list, table, 600, u"a\xE0", false, false);
    EXPECT_EQ(list, CGeometryList{lower});
    CollectGeometriesOfCharacters(list, table, 600, u"A", false, true);
    EXPECT_EQ(list, (CGeometryList{lower, capital}));
    EXPECT_THROW(CollectGeometriesOfCharacters(list, table, 600, u"z", false, true), Mrw::CInternalError);
}

TEST_F(TranslationGeometry, InCharacterSet) {
    Mrw::CUnicodeSet letters(Mrw::CUnicodeString(u"aAfi"));
    CGeometryList list;
    CollectGeometriesInCharacterSet(list, table, false, 600, letters);
    EXPECT_EQ(list, CGeometryList{lower});  // "a" only: "à" is not in the set, "A" is capital
    CollectGeometriesInCharacterSet(list, table, true, 600, letters);
    CollectGeometriesInCharacterSet(list, table, true, 601, letters);
    EXPECT_EQ(list, (CGeometryList{lower, capital, raised}));

    list.clear();
    CollectGeometriesInCharacterSet(list, table, false, 602, letters);  // every character is in the set
    EXPECT_EQ(list, CGeometryList{lower});
    list.clear();
    CollectGeometriesInCharacterSet(list, table, false, 602, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"f")));
    CollectGeometriesInCharacterSet(list, table, false, 700, letters);  // no entry
    EXPECT_TRUE(list.empty());
}

TEST_F(TranslationGeometry, OfCharacterOverAGraphemeSet) {
    CGraphemeSet graphemes;
    for (int g : {603, 602, 601, 600}) graphemes.Add(g);
    CGeometryList list;
    CollectGeometriesOfCharacter(list, table, graphemes, u'a', false);
    EXPECT_EQ(list, (CGeometryList{lower, raised}));  // ascending ids; "fi" contributes nothing
    list.clear();
    CollectGeometriesOfCharacter(list, table, graphemes, u'i', false);
    EXPECT_TRUE(list.empty());
    CollectGeometriesOfCharacter(list, table, graphemes, u'A', true);
    CollectGeometriesOfCharacter(list, table, graphemes, u'a', true);
    EXPECT_EQ(list, (CGeometryList{capital, raised}));
}

}  // namespace
