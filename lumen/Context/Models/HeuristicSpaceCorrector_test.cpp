// The word-level space correction: the gap statistics of a line, joining punctuation glued
// across free boundaries only, and the binding's answers recorded in the words' flags.
#include "lumen/Context/Models/HeuristicSpaceCorrector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumen/Context/Models/SpaceWords_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

using space_test::CLine;

// Gaps 10, 11, 12 and 60: the first mean is 23; the second measure, within one deviation of it,
// drops 60 and finds 11 with a deviation of 1.
TEST(SpaceCorrector, MeasureWordGapsDropsTheOutlier)
{
    CLine line;
    line.Text(u"a", 0);
    for (int gap : {10, 11, 12, 60}) line.Text(u"b", line.Right() + gap);
    double deviation = 0;
    const int32_t first = Models::MeasureWordGaps(line.words, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max(), deviation, line.arcs);
    EXPECT_EQ(first, 23);
    EXPECT_NEAR(deviation, 24.51, 0.01);
    const int32_t second = Models::MeasureWordGaps(line.words, int32_t(std::floor(first - deviation)) - 1,
                                                   int32_t(std::ceil(first + deviation)) + 1, deviation, line.arcs);
    EXPECT_EQ(second, 11);
    EXPECT_DOUBLE_EQ(deviation, 1.0);
    // Nothing in the range is an internal error.
    EXPECT_ANY_THROW(Models::MeasureWordGaps(line.words, 100, 200, deviation, line.arcs));
}

// A word ending in a hyphen joins the next word across a free boundary, not a fixed one; one
// starting with an apostrophe joins the word before it; a word of one letter is never glued.
TEST(SpaceCorrector, GlueJoiningPunctuation)
{
    const struct {
        const char16_t *left, *right;
        bool fixed;
        bool joined;
    } cases[] = {
        {u"self-", u"made", false, true}, {u"self-", u"made", true, false}, {u"-", u"made", false, false},
        {u"ab/", u"cd", false, true},     {u"rock", u"'n", false, true},    {u"rock", u"n", false, false},
        {u"a", u"'", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Mrw::CUnicodeString(c.left).ToUtf8() + " " + Mrw::CUnicodeString(c.right).ToUtf8());
        CLine line;
        line.Text(c.left, 0);
        line.Text(c.right, line.Right() + 12);
        if (c.fixed) {
            line.words[0].rightLink = 0x1000;
            line.words[1].leftLink = 0x1000;
        }
        Models::GlueJoiningPunctuation(line.words);
        EXPECT_EQ((line.words[0].flags[0] & Models::SW_JoinNext) != 0, c.joined);
        EXPECT_EQ(line.words[1].flags[0], 0);
    }
}

// Two numbers 8 apart at letter height 10 are bound into one; the word 30 after them keeps its
// space; the join flag and the keep-space flag exclude each other.
TEST(SpaceCorrector, BindingAnswersGoToTheWordsFlags)
{
    Context::FillBindingPairs();
    CLine line;
    line.Text(u"21", 0, 8, 2, 10);
    line.Text(u"35", line.Right() + 8, 8, 2, 10);
    line.Text(u"word", line.Right() + 30, 8, 2, 10);
    line.words[1].flags[0] = Models::SW_JoinNext;
    Context::SBindingLanguage language;
    language.alphabet = UnicodeLangInfo::MakeSetFromNames("a d o r w 0 1 2 3 4 5 6 7 8 9");
    Models::CorrectSpacesHeuristically(line.words, language, line.arcs);
    Context::ClearBindingPairs();
    EXPECT_EQ(line.words[0].flags[0] & Models::SW_JoinNext, Models::SW_JoinNext);
    EXPECT_EQ(line.words[0].flags[1] & Models::SW_KeepSpace, 0);
    EXPECT_EQ(line.words[1].flags[0] & Models::SW_JoinNext, 0);
    EXPECT_EQ(line.words[1].flags[1] & Models::SW_KeepSpace, Models::SW_KeepSpace);
    EXPECT_EQ(line.words[2].flags[0] | line.words[2].flags[1], 0);
}

}  // namespace
