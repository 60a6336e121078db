// Tests of the left-context translations table: the default shapes, learning from lines and
// the rules that keep a stored grapheme.
#include "lumen/VidOvide/results/LeftContextTranslationsTable.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }
int GU(const char16_t* text) { return GetGraphemeByText(text); }

class LeftContextTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(ResultsTest::BuildModuleTables()); }
};

// Accepts every position.
class CAnyCharacters : public ILeftContextCharacterTest {
public:
    bool AreTranslations(const CLeftContextLine&, int) const override { return true; }
};

CLeftContextPosition Position(int fragment, int grapheme, int quality, std::u16string characters) {
    CLeftContextPosition p;
    p.fragment = fragment;
    p.grapheme = grapheme;
    p.quality = static_cast<int16_t>(quality);
    p.characters = std::move(characters);
    return p;
}

TEST_F(LeftContextTable, DefaultShapes) {
    CLeftContextTranslationsTable table(DefaultLeftContextRows());
    EXPECT_EQ(DefaultLeftContextRows().size(), 12u);
    EXPECT_EQ(table.Lookup(u'a'), G("a"));
    EXPECT_EQ(table.Lookup(u'\u0430'), G("a"));  // Cyrillic a
    EXPECT_EQ(table.Lookup(u'\u0442'), GU(u"\u0442"));
    EXPECT_EQ(table.Lookup(u'b'), 0);
    EXPECT_EQ(table.Lookup(u'\xE1'), G("a"));  // a with acute shares the entry of a
    EXPECT_EQ(CLeftContextTranslationsTable().Lookup(u'a'), 0);
    CLeftContextRow bad[] = {{"a", "no such grapheme"}};
    EXPECT_THROW(CLeftContextTranslationsTable{bad}, Mrw::CInternalError);
}

TEST_F(LeftContextTable, LearnsFromConfidentPositions) {
    CLeftContextTranslationsTable table(DefaultLeftContextRows());
    CLeftContextLine line;
    line.positions = {Position(1, G("a1"), 60, u"a"), Position(2, G("b"), 60, u"b")};
    table.LearnLine(line, CAnyCharacters());
    EXPECT_EQ(table.Lookup(u'a'), G("a1"));
    EXPECT_EQ(table.Lookup(u'\u0430'), G("a"));  // its own key
    EXPECT_EQ(table.Lookup(u'b'), G("b"));

    // An accented character is stored under its base letter.
    CLeftContextTranslationsTable accented;
    CLeftContextLine one;
    one.positions = {Position(1, G("a1"), 90, u"\xE1")};
    accented.LearnLine(one, CAnyCharacters());
    EXPECT_EQ(accented.Lookup(u'a'), G("a1"));

    // The class table gives the representative: "u1" is learnt as "U".
    one.positions = {Position(1, G("u1"), 90, u"u")};
    accented.LearnLine(one, CAnyCharacters());
    EXPECT_EQ(accented.Lookup(u'u'), G("U"));

    // A copy keeps what was learnt and learns on its own.
    CLeftContextTranslationsTable copy(table);
    one.positions = {Position(1, G("a"), 90, u"a")};
    copy.LearnLine(one, CAnyCharacters());
    EXPECT_EQ(copy.Lookup(u'a'), G("a"));
    EXPECT_EQ(copy.Lookup(u'b'), G("b"));
    EXPECT_EQ(table.Lookup(u'a'), G("a1"));
}

TEST_F(LeftContextTable, QualityThresholds) {
    struct Case {
        int quality;
        uint8_t flags;
        bool inWord;
        bool learns;
    } cases[] = {
        {40, 0, false, false},
        {40, 0, true, false},
        {40, LCL_LowerThresholdInWord, false, false},
        {40, LCL_LowerThresholdInWord, true, true},
        {30, LCL_LowerThresholdInWord, true, true},
        {29, LCL_LowerThresholdInWord, true, false},
        {50, 0, false, true},
        {49, 0, false, false},
    };
    for (const Case& c : cases) {
        CLeftContextTranslationsTable table;
        CLeftContextLine line;
        line.flags = c.flags;
        line.positions = {Position(1, G("b"), 90, u"b"), Position(2, G("a1"), c.quality, u"a")};
        line.wordFirst = c.inWord ? 1 : 0;
        line.wordEnd = c.inWord ? 2 : 1;
        table.LearnLine(line, CAnyCharacters());
        EXPECT_EQ(table.Lookup(u'a'), c.learns ? G("a1") : 0)
            << "quality " << c.quality << " flags " << int(c.flags) << " in word " << c.inWord;
    }
}

TEST_F(LeftContextTable, PositionsThatTeachNothing) {
    CLeftContextTranslationsTable table;
    CLeftContextLine line;
    line.positions = {
        Position(1, G("fi"), 90, u"fi"),       // a ligature: two characters
        Position(2, G("b"), 90, u"a"),         // "a" is no translation of "b"
        Position(3, G("d"), 90, u"d"),
        Position(3, G("e"), 90, u"e"),         // the same fragment as the one before
    };
    table.LearnLine(line, CTranslationCharacterTest());
    EXPECT_EQ(table.Lookup(u'f'), 0);
    EXPECT_EQ(table.Lookup(u'i'), 0);
    EXPECT_EQ(table.Lookup(u'a'), 0);
    EXPECT_EQ(table.Lookup(u'd'), G("d"));
    EXPECT_EQ(table.Lookup(u'e'), 0);
}

TEST_F(LeftContextTable, StemGraphemesStayAndUpperCasing) {
    CLeftContextTranslationsTable table;
    CLeftContextLine line;
    line.positions = {Position(1, G("n"), 90, u"n"), Position(2, G("||"), 90, u"n"),
                      Position(3, G("m"), 90, u"m"), Position(4, G("||"), 90, u"m"),
                      Position(5, G("|||"), 90, u"m")};
    table.Learn(line, 0, u'n');
    table.Learn(line, 1, u'n');  // the two-stem "n" stays
    EXPECT_EQ(table.Lookup(u'n'), G("n"));
    table.Learn(line, 2, u'm');
    table.Learn(line, 3, u'm');  // "||" is not the stem grapheme of the three-stem "m"
    EXPECT_EQ(table.Lookup(u'm'), G("||"));
    table.Learn(line, 2, u'm');
    table.Learn(line, 4, u'm');
    EXPECT_EQ(table.Lookup(u'm'), G("m"));
    EXPECT_THROW(table.Learn(line, 5, u'm'), Mrw::CInternalError);

    CLeftContextLine upper;
    upper.flags = LCL_UpperCase;
    upper.wordEnd = 1;
    upper.positions = {Position(1, G("a1"), 90, u"a")};
    table.LearnLine(upper, CAnyCharacters());
    EXPECT_EQ(table.Lookup(u'A'), G("a1"));
    EXPECT_EQ(table.Lookup(u'a'), 0);
}

}  // namespace
