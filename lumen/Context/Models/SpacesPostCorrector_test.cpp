// The spaces of a line from its own gaps: the digit rule, lines left alone (fixed pitch, too few
// gaps), the narrow space, the thresholds that decide doubtful gaps, the dash rules, and a
// letter of no height.
#include "lumen/Context/Models/SpacesPostCorrector.h"

#include <gtest/gtest.h>

#include "lumen/Context/Models/SpaceWords_test.h"

namespace {

using Models::CSpacesPostCorrector;
using space_test::CLine;
using space_test::SLetter;
using LineFrag::CContextVariant;

constexpr uint16_t kMarked = CContextVariant::LF_MarkedStart;
constexpr uint16_t kSpace = CContextVariant::LF_SpaceBefore;

class SpacesPostCorrection : public ::testing::Test {
protected:
    void SetUp() override { Context::FillBindingPairs(); }
    void TearDown() override { Context::ClearBindingPairs(); }
    Context::SBindingLanguage language;
};

// Two digits of one number, the left one 20 high, the right one starting at a recognition cut:
// "1" on the right opens above half the height and otherwise keeps what it had; other digits
// open above a third and close at or below it; a left digit offering "1" is not the rule's.
TEST_F(SpacesPostCorrection, DigitRuleAtHeightTwenty)
{
    const struct {
        const char16_t *left, *right;
        int gap;
        bool spaceBefore;  // the right letter's flag before
        bool decided, spaceAfter;
    } cases[] = {
        {u"2", u"1", 10, false, true, false}, {u"2", u"1", 10, true, true, true},  {u"2", u"1", 11, false, true, true},
        {u"4", u"5", 6, true, true, false},   {u"4", u"5", 7, false, true, true},  {u"4", u"5", 6, false, true, false},
        {u"14", u"5", 20, false, false, false}, {u"4", u"15", 7, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("gap ") + std::to_string(c.gap) + " " + Mrw::CUnicodeString(c.left).ToUtf8() + "|" +
                     Mrw::CUnicodeString(c.right).ToUtf8());
        CLine line;
        CContextVariant& v =
            line.Word({{c.left, 0, 8, 0}, {c.right, 8 + c.gap, 8, uint16_t(kMarked | (c.spaceBefore ? kSpace : 0))}});
        CSpacesPostCorrector corrector(line.words, language, line.arcs);
        corrector.BuildGaps();
        ASSERT_EQ(corrector.Gaps().size(), 3u);
        const Models::SSpaceGap& g = corrector.Gaps()[1];
        EXPECT_EQ(g.Raw(), c.gap);
        if (c.decided) {
            EXPECT_EQ(g.kind, Models::GK_Decided);
        }
        Models::SSpaceGap again = g;
        EXPECT_EQ(corrector.TryDigitGap(again), c.decided);
        EXPECT_EQ((v.Letters[1].LetterFlags & kSpace) != 0, c.spaceAfter);
    }
}

// A letter of no height gives the digit rule no opinion: the gap goes to the classification
// and the whole correction runs to its end.
TEST_F(SpacesPostCorrection, LetterOfNoHeightDecidesNothing)
{
    CLine line;
    CContextVariant& v = line.Word({{u"4", 0, 8, 0}, {u"5", 15, 8, kMarked}, {u"6", 26, 8, 0}}, 0);
    CSpacesPostCorrector corrector(line.words, language, line.arcs);
    corrector.BuildGaps();
    Models::SSpaceGap g = corrector.Gaps()[1];
    EXPECT_FALSE(corrector.TryDigitGap(g));
    EXPECT_EQ(v.Letters[1].LetterFlags & kSpace, 0);
    EXPECT_NO_THROW(CSpacesPostCorrector(line.words, language, line.arcs).Correct(nullptr, 0));
    EXPECT_EQ(v.Letters[1].LetterFlags & kSpace, 0);
}

// A fixed-pitch line, and a line of one letter (fewer than 3 gap records), keep their spaces;
// the same digits on a line that is not fixed-pitch are opened.
TEST_F(SpacesPostCorrection, FixedPitchAndShortLinesAreLeftAlone)
{
    struct CPitch : Context::IFixedPitchSpaceCheck {
        bool fixed = false;
        size_t seen = 0;
        bool KeepsSpaces(const std::vector<Context::SLineGap>& gaps, int32_t) override
        {
            seen = gaps.size();
            return fixed;
        }
    };
    for (bool fixed : {true, false}) {
        CLine line;
        CContextVariant& v = line.Word({{u"4", 0, 8, 0}, {u"5", 15, 8, kMarked}, {u"6", 26, 8, 0}});
        line.Text(u"word", 60);
        CPitch pitch;
        pitch.fixed = fixed;
        // The digit rule has already decided while the gaps were built; the check keeps the
        // words' flags: the join of two words stays as it was.
        line.words[0].flags[0] = Models::SW_JoinNext;
        CSpacesPostCorrector(line.words, language, line.arcs).Correct(&pitch, 0);
        EXPECT_EQ(pitch.seen, 8u);
        EXPECT_NE(v.Letters[1].LetterFlags & kSpace, 0);  // 3 * 7 > 20
        if (fixed) {
            EXPECT_EQ(line.words[0].flags[0], Models::SW_JoinNext);
            EXPECT_EQ(line.words[0].flags[1], 0);
        } else {
            // A gap of 26 between two words is a word space.
            EXPECT_EQ(line.words[0].flags[0] & Models::SW_JoinNext, 0);
        }
    }
    CLine two;
    two.Word({{u"4", 0, 8, 0}});
    two.words[0].flags[0] = Models::SW_JoinNext;
    CPitch pitch;
    CSpacesPostCorrector(two.words, language, two.arcs).Correct(&pitch, 0);
    EXPECT_EQ(pitch.seen, 0u);
    EXPECT_EQ(two.words[0].flags[0], Models::SW_JoinNext);
}

// Average letter width 10 (from the words' estimates, fewer than 10 letters measured): a word
// gap of 4 (2/5 of it) is narrow, one of 5 is not; a long dictionary word on either side, or a
// word of the second spacing style, has no narrow space.
TEST_F(SpacesPostCorrection, NarrowSpaceAtTwoFifthsOfTheLetterWidth)
{
    const struct {
        int gap;
        bool longSpelled, secondStyle, narrow;
    } cases[] = {{4, false, false, true}, {5, false, false, false}, {3, true, false, false}, {3, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        CLine line;
        CContextVariant& left = line.Text(c.longSpelled ? u"abcde" : u"ab", 0);
        if (c.longSpelled) left.Flags |= CContextVariant::CV_Spelled;
        line.Text(u"cd", line.Right() + c.gap);
        for (auto& w : line.words) {
            w.widthEstimate = 10;
            if (c.secondStyle) w.style = 1;
        }
        CSpacesPostCorrector corrector(line.words, language, line.arcs);
        corrector.ComputeAverageLetterWidth();
        EXPECT_EQ(corrector.AverageLetterWidth(), 10);
        corrector.BuildGaps();
        EXPECT_EQ((line.words[0].flags[1] & Models::SW_NarrowSpace) != 0, c.narrow);
    }
}

// Letter gaps of at most 2 and word gaps of at least 16 give T2 = sqrt(16 * 2) and
// T1 = min(sqrt(16 * 2), 1.5 * 2) = 3: a doubtful gap above T2 opens, one below T1 closes, one
// between them stays; a gap before punctuation closes below the narrowest word gap.
TEST_F(SpacesPostCorrection, ThresholdsFromTheCertainGaps)
{
    const struct {
        int gap;
        uint8_t kind;
        int expected;  // 1 opened, 0 closed, -1 undecided
    } cases[] = {
        {8, Models::GK_Doubtful, 1},           {2, Models::GK_Doubtful, 0},
        {4, Models::GK_Doubtful, -1},          {12, Models::GK_BeforePunctuation, 0},
        {16, Models::GK_BeforePunctuation, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        CLine line;
        line.Text(u"abc", 0);             // letter gaps of 2
        line.Text(u"de", line.Right() + 16);  // a word gap of 16
        line.Text(u"fg", line.Right() + c.gap);
        CSpacesPostCorrector corrector(line.words, language, line.arcs);
        corrector.BuildGaps();
        auto& gaps = corrector.Gaps();
        ASSERT_EQ(gaps.size(), 8u);
        gaps[3].kind = Models::GK_Word;  // between "abc" and "de"
        gaps[5].kind = c.kind;           // between "de" and "fg"
        corrector.ApplyThresholds();
        const uint8_t* f = line.words[1].flags;
        const int got = (f[1] & Models::SW_KeepSpace) ? 1 : (f[0] & Models::SW_JoinNext) ? 0 : -1;
        EXPECT_EQ(got, c.expected);
    }
}

// A dash between two words with gaps of nearly one width: both gaps close when the narrower is
// at most a third of the reference size, both open otherwise; a dash that starts the line
// takes the gap after it alone.
TEST_F(SpacesPostCorrection, DashBetweenEqualGaps)
{
    const char16_t dash[] = {0x2014, 0};
    for (int gap : {5, 9}) {
        SCOPED_TRACE(gap);
        CLine line;
        line.Text(u"ab", 0);
        line.Text(dash, line.Right() + gap, 12);
        line.Text(u"cd", line.Right() + gap);
        CSpacesPostCorrector corrector(line.words, language, line.arcs);
        corrector.BuildGaps();
        corrector.ApplyEdgeGapRules();
        for (int w : {0, 1}) {
            const bool open = (line.words[size_t(w)].flags[1] & Models::SW_KeepSpace) != 0;
            const bool closed = (line.words[size_t(w)].flags[0] & Models::SW_JoinNext) != 0;
            EXPECT_EQ(open, gap > 20 / 3) << w;
            EXPECT_EQ(closed, gap <= 20 / 3) << w;
        }
    }
    CLine start;
    start.Text(dash, 0, 12);
    start.Text(u"cd", start.Right() + 4);
    CSpacesPostCorrector corrector(start.words, language, start.arcs);
    corrector.BuildGaps();
    corrector.ApplyEdgeGapRules();
    EXPECT_NE(start.words[0].flags[0] & Models::SW_JoinNext, 0);
}

}  // namespace

namespace {

// Gaps 2, 2, 2, 3, 2, 2 and 9 inside one word: the narrow pass closes up to 4 (three quarters
// lie at 2 or below, raised to the peak + 2) and leaves the 9; the wide pass finds the run of
// widths 2..3 and opens the 9, closing the rest.
TEST_F(SpacesPostCorrection, NarrowAndWideGapPasses)
{
    const int gaps[] = {2, 2, 2, 3, 2, 2, 9};
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        CLine line;
        std::vector<SLetter> letters{{u"a", 0, 8, 0}};
        int x = 8;
        const char16_t* text = u"bcdefgh";
        for (int i = 0; i < 7; ++i) {
            x += gaps[i];
            letters.push_back({std::u16string(1, text[i]), x, 8, uint16_t(i == 3 ? kSpace : 0)});
            x += 8;
        }
        CContextVariant& v = line.Word(letters);
        CSpacesPostCorrector corrector(line.words, language, line.arcs);
        corrector.BuildGaps();
        ASSERT_EQ(corrector.Gaps().size(), 9u);
        if (wide)
            corrector.CorrectWideGaps(20);
        else
            corrector.CorrectNarrowGaps(10);
        for (int i = 0; i < 7; ++i) {
            const Models::SSpaceGap& g = corrector.Gaps()[size_t(i + 1)];
            const bool open = (v.Letters[i + 1].LetterFlags & kSpace) != 0;
            if (gaps[i] == 9) {
                EXPECT_EQ(g.kind, wide ? Models::GK_Decided : Models::GK_Letter);
                EXPECT_EQ(open, wide);
            } else {
                EXPECT_EQ(g.kind, Models::GK_Decided) << i;
                EXPECT_FALSE(open) << i;
            }
        }
    }
}

}  // namespace
