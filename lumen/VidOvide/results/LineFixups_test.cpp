// Tests of the line fix-ups: stroke words read as numbers or capitals, lone dashes, and the
// set-aside mark spreading to matching neighbours.
#include "lumen/VidOvide/results/LineFixups.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

Mrw::CUnicodeSet Alphabet(const char16_t* letters) { return Mrw::CUnicodeSet(Mrw::CUnicodeString(letters)); }

// One position a grapheme name and its alternatives.
CContextVariant Word(std::initializer_list<std::pair<const char*, std::u16string>> positions) {
    CContextVariant w;
    for (const auto& [grapheme, alternatives] : positions) w.positions.push_back({G(grapheme), alternatives, 0, 10});
    w.end = w.count = static_cast<uint16_t>(w.positions.size());
    return w;
}

CContextVariant Dash(const char* grapheme, int width, uint32_t flags = CPF_Alone) {
    CContextVariant w = Word({{grapheme, u"-"}});
    w.positions[0].width = width;
    w.positions[0].recognitionFlags = flags;
    return w;
}

std::u16string Text(const CContextVariant& w) {
    std::u16string text;
    for (const CContextPosition& p : w.positions) text += p.alternatives.size() == 1 ? p.alternatives : u"?";
    return text;
}

class LineFixups : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(ResultsTest::BuildModuleTables()); }
};

TEST_F(LineFixups, StrokeWordsBecomeNumbersOrCapitals) {
    struct Case {
        const char* graphemes[3];
        const char16_t* alphabet;
        std::u16string expected;
    } cases[] = {
        {{"I", "l", "l"}, u"1Il", u"111"},  // one "I" against two "l"
        {{"I", "I", "l"}, u"1Il", u"III"},
        {{"I", "1", "I"}, u"1Il", u"III"},  // two "I" against one "1": not fewer
        {{"l", "I", "l"}, u"Il", u"III"},   // no "1" in the language
        {{"I", "I", "I"}, u"1l", u"111"},   // no "I"
        {{"I", "l", "l"}, u"l", u"???"},    // neither: the word stays as it was
    };
    for (const Case& c : cases) {
        CLineFixupContext context(Alphabet(c.alphabet));
        CContextLine line;
        line.words = {Word({{c.graphemes[0], u"I1l"}, {c.graphemes[1], u"l1I"}, {c.graphemes[2], u"l1"}})};
        FixLine(line, context);
        EXPECT_EQ(Text(line.words[0]), c.expected) << c.graphemes[0] << c.graphemes[1] << c.graphemes[2];
    }

    // The language settings can refuse what the alphabet holds.
    struct CNoOne : CLineFixupContext {
        using CLineFixupContext::CLineFixupContext;
        bool SettingsAllow(char16_t c) const override { return c != u'1'; }
    } noOne(Alphabet(u"1Il"));
    CContextLine line;
    line.words = {Word({{"I", u"I"}, {"l", u"l"}, {"l", u"l"}})};
    FixLine(line, noOne);
    EXPECT_EQ(Text(line.words[0]), u"III");
}

TEST_F(LineFixups, WhenAWordMayBeReadAsStrokes) {
    CLineFixupContext context(Alphabet(u"1Il"));
    CContextVariant il = Word({{"I", u"I"}, {"l", u"l"}});
    il.variantFlags = CVF_StrokePair;
    EXPECT_TRUE(CanReadAsIll(il, true, context));
    EXPECT_FALSE(CanReadAsIll(il, false, context));
    CContextVariant part = il;
    part.first = 1;  // the variant does not start the word
    part.end = 3;
    part.count = 3;
    EXPECT_FALSE(CanReadAsIll(part, true, context));
    part.first = 0;
    part.end = 2;  // nor end it
    EXPECT_FALSE(CanReadAsIll(part, true, context));
    CContextVariant unflagged = Word({{"I", u"I"}, {"l", u"l"}});
    EXPECT_FALSE(CanReadAsIll(unflagged, true, context));

    // "Ili" only over vertical strokes.
    EXPECT_TRUE(CanReadAsIll(Word({{"I", u"I"}, {"l", u"l"}, {"l", u"i"}}), false, context));
    EXPECT_FALSE(CanReadAsIll(Word({{"I", u"I"}, {"l", u"l"}, {"i", u"i"}}), false, context));
    EXPECT_FALSE(CanReadAsIll(Word({{"I", u"I"}, {"l", u"x"}, {"l", u"l"}}), false, context));
    EXPECT_FALSE(CanReadAsIll(Word({{"I", u"I"}, {"l", u"l"}, {"l", u"l"}, {"l", u"l"}}), false, context));

    struct CRefusingModel : CLineFixupContext {
        using CLineFixupContext::CLineFixupContext;
        bool ModelAcceptsStrokeReading(const CContextVariant&) const override { return false; }
    } refusing(Alphabet(u"1Il"));
    EXPECT_FALSE(CanReadAsIll(Word({{"I", u"I"}, {"l", u"l"}, {"l", u"l"}}), false, refusing));
}

TEST_F(LineFixups, TheWordBeforeDecidesTheTwoStrokeReading) {
    CLineFixupContext context(Alphabet(u"1Il"));
    CContextVariant il = Word({{"l", u"Il"}, {"l", u"l"}});
    il.variantFlags = CVF_StrokePair;

    CContextLine alone;
    alone.words = {il};
    FixLine(alone, context);
    EXPECT_EQ(Text(alone.words[0]), u"11");

    CContextLine afterDigit;  // the word before ends in a digit
    afterDigit.words = {Word({{"2", u"2"}}), il};
    FixLine(afterDigit, context);
    EXPECT_EQ(Text(afterDigit.words[1]), u"11");

    CContextLine afterComma;
    afterComma.words = {Word({{",", u","}}), il};
    FixLine(afterComma, context);
    EXPECT_EQ(Text(afterComma.words[1]), u"?l");

    CContextLine first;  // no word before the first of a longer line
    first.words = {il, Word({{"2", u"2"}})};
    FixLine(first, context);
    EXPECT_EQ(Text(first.words[0]), u"?l");

    struct CExcluding : CLineFixupContext {
        using CLineFixupContext::CLineFixupContext;
        bool IsExcluded(const CContextVariant&) const override { return true; }
    } excluding(Alphabet(u"1Il"));
    CContextLine excluded;
    excluded.words = {il};
    FixLine(excluded, excluding);
    EXPECT_EQ(Text(excluded.words[0]), u"?l");
}

TEST_F(LineFixups, LoneDashes) {
    CLineFixupContext context(Alphabet(u""));
    CContextLine line;
    line.lengthUnit = 10;
    line.words = {Dash("-", 29), Dash("--", 29), Dash("-", 30), Dash("--", 45), Dash("-", 5, 0),
                  Word({{"I", u"I"}})};
    line.words[5].positions[0].recognitionFlags = CPF_Alone;  // a lone character that is no dash
    FixLine(line, context);
    const std::u16string emDash(1, u'\u2014');
    struct {
        std::u16string text;
        bool setAside;
    } expected[] = {{emDash, false}, {emDash, false}, {u"-", true}, {u"-", true},
                  {u"-", true},  // not lone, but carried along by the long dash before it
                  {u"I", true}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(line.words[i].positions[0].alternatives, expected[i].text) << i;
        EXPECT_EQ((line.words[i].flags & CWF_SetAside) != 0, expected[i].setAside) << i;
    }
    EXPECT_EQ(line.words[0].flags & CWF_BeforeSetAside, 0);
    EXPECT_NE(line.words[1].flags & CWF_BeforeSetAside, 0);  // the long dash follows it
    EXPECT_NE(line.words[4].flags & CWF_BeforeSetAside, 0);

    // The rest of context analysis sees the dashes settled and the strokes not yet read.
    struct CWatching : CLineFixupContext {
        using CLineFixupContext::CLineFixupContext;
        void ProcessLine(CContextLine& l) override { seen = Text(l.words[0]) + Text(l.words[1]); }
        std::u16string seen;
    } watching(Alphabet(u"1Il"));
    CContextLine two;
    two.lengthUnit = 10;
    two.words = {Dash("-", 5), Word({{"I", u"Il"}, {"l", u"l1"}, {"l", u"l1"}})};
    FixLine(two, watching);
    EXPECT_EQ(watching.seen, emDash + u"???");
    EXPECT_EQ(Text(two.words[1]), u"111");
}

TEST_F(LineFixups, SetAsideSpreadsToMatchingNeighbours) {
    CLineFixupContext context(Alphabet(u""));
    auto setAside = [](CContextVariant w) {
        w.flags |= CWF_SetAside;
        return w;
    };
    CContextLine line;
    line.words = {Word({{"a", u"a"}}),          // 0: stays, the word after it is set aside
                  Word({{"-", u"*"}}),          // 1: set aside by 2, backward
                  setAside(Word({{"-", u"*"}})),  // 2
                  Word({{"-", u"*"}, {"-", u"*"}}),  // 3: forward from 2
                  Word({{"-", u"*x"}}),         // 4: not every alternative is the character
                  Word({{"-", u"*"}})};
    line.words[1].flags |= CWF_ByteBefore;
    FixLine(line, context);
    const bool aside[] = {false, true, true, true, false, false};
    const bool before[] = {true, true, true, false, false, false};
    for (size_t i = 0; i < std::size(aside); ++i) {
        EXPECT_EQ((line.words[i].flags & CWF_SetAside) != 0, aside[i]) << i;
        EXPECT_EQ((line.words[i].flags & CWF_BeforeSetAside) != 0, before[i]) << i;
    }

    // Backward, a kept word stays, and one without the byte-before flag needs its model's leave.
    struct CStrictModel : CLineFixupContext {
        using CLineFixupContext::CLineFixupContext;
        bool ModelAllowsSettingAside(const CContextVariant&) const override { return false; }
        bool PassesNeighbourTest(const CContextVariant&) const override { return false; }
    } strict(Alphabet(u""));
    CContextLine kept;
    kept.words = {Word({{"-", u"*"}}), Word({{"-", u"*"}}), setAside(Word({{"-", u"*"}})), Word({{"-", u"*"}})};
    kept.words[0].flags |= CWF_ByteBefore | CWF_Kept;
    kept.words[1].flags |= CWF_ByteBefore;
    FixLine(kept, strict);
    EXPECT_FALSE(kept.words[0].flags & CWF_SetAside);  // kept
    EXPECT_TRUE(kept.words[1].flags & CWF_SetAside);
    EXPECT_FALSE(kept.words[3].flags & CWF_SetAside);  // the forward test refused

    // A set-aside word that judges its neighbour must hold one character in its first position.
    CContextLine bad;
    bad.words = {setAside(Word({{"-", u"*-"}})), Word({{"-", u"*"}})};
    EXPECT_THROW(FixLine(bad, context), Mrw::CInternalError);
}

}  // namespace
