// The left context over hand-made fragments: typical width, run counter, shared copies, the
// line-head reset and the letter proportions.
#include "lumen/LineFrag/LeftContext.h"

#include <gtest/gtest.h>

#include <vector>

#include "lumen/LineFrag/LineFragmentTables_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

// This folder's tests keep the plain histogram.
const CLineHeightHistogram& Landed(const CLeftContext& c, int i)
{
    // The reference form of dynamic_cast throws std::bad_cast when another histogram creator is
    // installed, so a wrong setup fails the test instead of being read as the plain histogram.
    return dynamic_cast<const CLineHeightHistogram&>(c.Histogram(i));
}

// Each answer is a public field that a test sets. With the default contextFlags of 0 both the
// histograms and the grapheme rules take part; a test adds 0x4 or 0x200 to keep one of them out.
struct CFakeFragment : ILeftContextFragment {
    uint8_t FirstMarkByte() const override { return mark1; }
    uint8_t SecondMarkByte() const override { return mark2; }
    uint32_t ContextFlags() const override { return contextFlags; }
    int CharacterCount() const override { return int(characters.size()); }
    const SCharacter& Character(int i) const override { return characters.at(size_t(i)); }
    int16_t LanguageEntry(int i) const override { return languages[i]; }
    int32_t WordIdentifier() const override { return word; }
    bool ContinuesWord(const CLeftContext&) const override { return continues; }

    // A letter of the given box.
    CFakeFragment& Add(const char* name, const char16_t* text, Mrw::CRect box, int width = 0)
    {
        SCharacter c;
        c.grapheme = GetGraphemeByName(name);
        c.text = text;
        c.box = box;
        c.width = width;
        characters.push_back(c);
        return *this;
    }

    uint8_t mark1 = 0, mark2 = 0;
    uint32_t contextFlags = 0;
    std::vector<SCharacter> characters;
    int16_t languages[2] = {0, 0};
    int32_t word = 0;
    bool continues = false;
};

TEST(LeftContext, TypicalWidthIsFiftyFiveWhenFreshAndRoundsHalvesAway)
{
    // Declared first, so it is destroyed after the context and the fragments below it.
    CLineFragmentTables tables;
    CLeftContext lc;
    EXPECT_EQ(lc.TypicalWidth(), 55);
    CFakeFragment f;
    f.contextFlags = 0x200;
    f.Add("a", u"a", {0, 0, 10, 10}, 10).Add("b", u"b", {10, 0, 21, 10}, 11);
    lc.Update(f);
    // The widths 10 and 11 average 10.5; a division that cuts off the fraction would give 10.
    EXPECT_EQ(lc.TypicalWidth(), 11);  // 21 / 2
    EXPECT_EQ(lc.fragmentCount, 1);
    EXPECT_EQ(lc.characterSum, 2);
    EXPECT_EQ(lc.largestCharacterCount, 2);
}

TEST(LeftContext, RunCounterStaysWithinZeroToFive)
{
    CLineFragmentTables tables;
    CLeftContext lc;
    CFakeFragment sure, unsure;
    sure.mark2 = 0x2;
    // Eight confident updates are more than the limit of 5, so the counter has to stop growing on
    // the way.
    for (int i = 0; i < 8; ++i) lc.Update(sure);
    EXPECT_EQ(lc.runCounter, 5);
    EXPECT_EQ(lc.consecutiveEmpty, 0);  // empty but confident
    // The counter starts from 5 here, and eight unsure updates must leave it at 0, not below.
    for (int i = 0; i < 8; ++i) lc.Update(unsure);
    EXPECT_EQ(lc.runCounter, 0);
    EXPECT_EQ(lc.consecutiveEmpty, 8);
    // Both series had no characters, so all 8 + 8 fragments count, while consecutiveEmpty saw just
    // the unsure ones.
    EXPECT_EQ(lc.emptyFragmentCount, 16);
}

TEST(LeftContext, CopiesShareHistogramsUntilOneIsUpdated)
{
    CLineFragmentTables tables;
    CLeftContext a;
    CLeftContext b(a);
    EXPECT_TRUE(a.SharesHistogramsWith(b));
    CFakeFragment f;
    f.contextFlags = 0x200;
    f.Add("a", u"a", {0, 0, 8, 12});
    // The update writes to the histograms, so b must take copies of its own first; a keeps its
    // count of 0.
    b.Update(f);
    EXPECT_FALSE(a.SharesHistogramsWith(b));
    EXPECT_EQ(Landed(b, 1).Count(), 1);
    EXPECT_EQ(Landed(a, 1).Count(), 0);
    // A fragment kept out of the histograms leaves them shared.
    CLeftContext c(a);
    f.contextFlags |= 0x4;
    c.Update(f);
    EXPECT_TRUE(a.SharesHistogramsWith(c));
    // A new line restarts them privately too.
    CLeftContext d(a);
    d.StartNewLine(9);
    EXPECT_FALSE(a.SharesHistogramsWith(d));
    EXPECT_EQ(d.histogramLineId, 9);
    EXPECT_EQ(Landed(d, 1).LineId(), 9);
}

TEST(LeftContext, LineHeadReset)
{
    CLineFragmentTables tables;
    CLeftContext lc;
    // The old values differ from the expected ones in each field that the reset must change, so a
    // field left over would show. Only kept, here 5, has to survive.
    lc.Head() = {3, 4, 20, 77, 5, 0x2};
    lc.ResetLineHead(SLeftContextLine{8, 30, 34, 0x10}, 0);
    const SLeftContextHead& h = lc.Head();
    EXPECT_EQ(h.lineId, 8);
    EXPECT_EQ(h.fragmentCount, 1);
    EXPECT_EQ(h.baseLine, 30);
    EXPECT_EQ(h.position, -1);
    EXPECT_EQ(h.kept, 5);
    EXPECT_EQ(h.textType, 0x10u);
    lc.ResetLineHead(SLeftContextLine{8, 30, 34, 0}, -1);
    EXPECT_EQ(lc.Head().baseLine, 34);  // a continued piece takes the second base line
    // The continuation is not zero and both base lines are 30, the combination that counts as an
    // internal error.
    EXPECT_THROW(lc.ResetLineHead(SLeftContextLine{8, 30, 30, 0}, 1), Mrw::CInternalError);
}

TEST(LeftContext, LetterProportion)
{
    CLineFragmentTables tables;
    // One counting letter leaves the mean alone; an empty box and a stroke do not count.
    CLeftContext lc;
    CFakeFragment one;
    one.Add("a", u"a", {0, 0, 6, 12}).Add("l", u"l", {6, 0, 8, 12}).Add("b", u"b", {8, 0, 8, 12});
    EXPECT_NO_THROW(lc.Update(one));
    EXPECT_EQ(lc.letterProportionCount, 0);
    EXPECT_EQ(lc.letterProportion, Mrw::rational(0, 1));

    // Two letters: (1/2 + 1) / 2 = 3/4, then averaged with the next fragment's 1/4.
    CFakeFragment two;
    two.Add("a", u"a", {0, 0, 6, 12}).Add("o", u"o", {6, 0, 18, 12});
    lc.Update(two);
    EXPECT_EQ(lc.letterProportionCount, 1);
    EXPECT_EQ(lc.letterProportion, Mrw::rational(3, 4));
    CFakeFragment narrow;
    narrow.Add("a", u"a", {0, 0, 3, 12}).Add("o", u"o", {3, 0, 6, 12});
    lc.Update(narrow);
    // Both letters are 3 wide and 12 high, so this fragment's own mean is 1/4, and over two
    // fragments the mean is (3/4 + 1/4) / 2.
    EXPECT_EQ(lc.letterProportion, Mrw::rational(1, 2));

    // Another language than the context's keeps the mean.
    CFakeFragment other = two;
    // Both entries have to differ from the context's language, which is still 0; the count then
    // stays at the 2 reached above.
    other.languages[0] = other.languages[1] = 7;
    lc.Update(other);
    EXPECT_EQ(lc.letterProportionCount, 2);
}

TEST(LeftContext, DigitOneProportion)
{
    CLineFragmentTables tables;
    CLeftContext lc;
    CFakeFragment f;
    f.contextFlags = 0;
    f.Add("1", u"1", {0, 0, 3, 12});
    f.characters[0].imageMarks = 0x2;
    lc.Update(f);
    // The box is 3 wide and 12 high, and the clean-stroke bit is set, so the proportion is taken
    // over.
    EXPECT_EQ(lc.digitOneProportion, Mrw::rational(1, 4));
    f.characters[0].imageMarks = 0;
    lc.Update(f);
    // The same box without the clean-stroke bit puts the proportion back to 0 instead of keeping
    // 1/4.
    EXPECT_EQ(lc.digitOneProportion, Mrw::rational(0, 1));
    // Strokes and "C" keep their own counts.
    CFakeFragment g;
    g.Add("l", u"l", {0, 0, 2, 12}).Add("C", u"C", {2, 0, 12, 12}).Add("x", u"x", {12, 0, 18, 12});
    lc.Update(g);
    // The counts of 1 come from this fragment alone; the two digit fragments before it are
    // expected to have left none behind.
    EXPECT_EQ(lc.letterCounters[0], 1);
    EXPECT_EQ(lc.letterCounters[1], 1);
    EXPECT_EQ(lc.letterCounters[2], 1);
    // The stroke is 2 by 12 and the "C" 10 by 12, which gives 1/6 and 5/6.
    EXPECT_EQ(lc.strokeProportion, Mrw::rational(1, 6));
    EXPECT_EQ(lc.roundProportion, Mrw::rational(5, 6));
}

TEST(LeftContext, WordBookkeeping)
{
    CLineFragmentTables tables;
    CLeftContext lc;
    CFakeFragment f;
    f.contextFlags = 0x200;
    f.word = 4;
    lc.Update(f);
    EXPECT_EQ(lc.currentWord, 4);
    EXPECT_EQ(lc.wordCounter, 1);
    // Going on with the word raises its length and leaves the word itself alone.
    f.continues = true;
    lc.Update(f);
    EXPECT_EQ(lc.wordLength, 1);
    f.mark1 = 0x80;  // negative: no bookkeeping
    f.word = 5;
    f.continues = false;
    lc.Update(f);
    EXPECT_EQ(lc.currentWord, 4);
    // Bit 6 is set but the byte is not negative as a signed value, so word 5, refused just before,
    // is now taken and the length starts again at 0.
    f.mark1 = 0x40;
    lc.Update(f);
    EXPECT_EQ(lc.currentWord, 5);
    EXPECT_EQ(lc.wordLength, 0);
    // Bit 6 of the mark arrives as bit 5 of flags, which is clear in the starting value 0x43.
    EXPECT_NE(lc.flags & 0x20, 0);
}

}  // namespace
