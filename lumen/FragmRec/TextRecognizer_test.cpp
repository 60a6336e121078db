// The text recognizer's queue over rendered lines read by the oracle: piece fields, joining
// across lines and what blocks it, draining, a refused run, the switch that turns recognition
// off, and the deferred mode.
#include "lumen/FragmRec/TextRecognizer.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"

namespace {

using namespace fragrectest;
using FragmRec::PieceFlags;

TEST(TextRecognizer, PieceFieldsFollowPositionAndArguments)
{
    struct SCase {
        int i, n;
        bool ends, previous, next;
        uint32_t flags;
    } const kCases[] = {
        {0, 1, true, true, true, 0x1 | 0x4 | 0x10 | 0x100},
        {0, 1, false, false, false, 0x100},
        {0, 3, true, true, true, 0x4 | 0x100},
        {1, 3, true, true, true, 0},
        {2, 3, true, true, true, 0x1 | 0x10},
        {2, 3, false, true, true, 0x10},
        {2, 3, true, true, false, 0x1},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(PieceFlags(c.i, c.n, c.ends, c.previous, c.next), c.flags) << c.i << " of " << c.n;
}

TEST(TextRecognizer, OnePieceLineWithEveryArgumentIsReadAtOnce)
{
    CReadText text("Mode");
    CRecordingRecognizer r;
    ASSERT_TRUE(r.Recognize(text.Line(1, 0, 1), true, true, true));
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_TRUE(r.Queue().empty());
    ASSERT_EQ(r.runs[0].flags.size(), 1u);
    EXPECT_EQ(r.runs[0].flags[0] & 0x315u, 0x115u);
    EXPECT_EQ(r.runs[0].covered, 1);
}

TEST(TextRecognizer, TailWaitsForTheNextLineOrFlush)
{
    CReadText text("one two three");
    CRecordingRecognizer r;
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const int n = FragmRec::PieceCount(*line);
    ASSERT_GE(n, 2);
    ASSERT_TRUE(r.Recognize(line, false, true, true));
    EXPECT_EQ(r.Queue().size(), 1u);
    EXPECT_EQ(int(r.runs.size()), n - 1);
    r.Flush();
    EXPECT_TRUE(r.Queue().empty());
    ASSERT_EQ(int(r.runs.size()), n);
    EXPECT_EQ(r.runs.back().entries[0], std::make_pair(1, n - 1));
}

TEST(TextRecognizer, JoinNeedsTheSameTextTypeUnderTheMask)
{
    CReadText text("one two");
    CTestTextContext context;
    context.joins = true;
    struct SCase {
        uint32_t first, second;
        int secondNumber;
        bool drains;
    } const kCases[] = {
        {0, 0, 2, false},
        {0x80, 0, 2, false},      // outside the mask
        {0x20, 0, 2, true},       // draft printer
        {0, 0x10000, 2, true},    // CMC-7
        {0x1, 0x1, 2, false},
        {0, 0, 3, true},          // not the next line
    };
    for (const SCase& c : kCases) {
        CRecordingRecognizer r;
        ASSERT_TRUE(r.Recognize(text.Line(1, c.first, 1), false, true, true));
        ASSERT_EQ(r.Queue().size(), 1u);
        EXPECT_EQ(r.MustDrainQueue(*text.Line(c.secondNumber, c.second, 1), true), c.drains)
            << std::hex << c.first << " " << c.second;
    }
    // Without the analyzer's consent, or for a piece that may not go on from the line before.
    CRecordingRecognizer r;
    ASSERT_TRUE(r.Recognize(text.Line(1, 0, 1), false, true, true));
    EXPECT_TRUE(r.MustDrainQueue(*text.Line(2, 0, 1), false));
    context.joins = false;
    EXPECT_TRUE(r.MustDrainQueue(*text.Line(2, 0, 1), true));
}

TEST(TextRecognizer, LastPiecesMeetTheNextLineInOneRun)
{
    CReadText text("one two");
    CTestTextContext context;
    context.joins = true;
    CRecordingRecognizer r;
    ASSERT_TRUE(r.Recognize(text.Line(1, 0, 1), false, true, true));
    ASSERT_TRUE(r.Recognize(text.Line(2, 0, 1), true, true, true));
    ASSERT_FALSE(r.runs.empty());
    // The first run starts with line 1's piece and sees line 2's piece after it.
    ASSERT_EQ(r.runs[0].entries.size(), 2u);
    EXPECT_EQ(r.runs[0].entries[0], std::make_pair(1, 0));
    EXPECT_EQ(r.runs[0].entries[1], std::make_pair(2, 0));
    EXPECT_TRUE(r.Queue().empty());
}

TEST(TextRecognizer, ThreeQueuedEntriesAlwaysDrain)
{
    CReadText text("one two three four");
    CTestTextContext context;
    context.joins = true;
    CRecordingRecognizer r;
    // One-piece lines that may each be joined to the next fill the queue up to three.
    ASSERT_TRUE(r.Recognize(text.Line(1, 0, 1), false, true, true));
    ASSERT_TRUE(r.Recognize(text.Line(2, 0, 1), false, true, true));
    ASSERT_TRUE(r.Recognize(text.Line(3, 0, 1), false, true, true));
    ASSERT_EQ(r.Queue().size(), 3u);
    EXPECT_TRUE(r.MustDrainQueue(*text.Line(4, 0, 1), true));
    ASSERT_TRUE(r.Recognize(text.Line(4, 0, 1), false, true, true));
    EXPECT_LE(r.Queue().size(), 3u);
    EXPECT_FALSE(r.runs.empty());
    EXPECT_EQ(r.runs[0].entries.size(), 3u);
}

TEST(TextRecognizer, RefusedRunDropsTheQueue)
{
    CReadText text("one two three");
    CRecordingRecognizer r;
    r.refuseRun = 1;
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    ASSERT_GE(FragmRec::PieceCount(*line), 2);
    EXPECT_FALSE(r.Recognize(line, true, true, true));
    EXPECT_EQ(r.runs.size(), 1u);
    EXPECT_TRUE(r.Queue().empty());
}

TEST(TextRecognizer, SwitchedOffRecognitionQueuesNothing)
{
    CReadText text("one two");
    CRecordingRecognizer r;
    bool result = false;
    {
        CControlSetting off(u"DontPerformFragmentsRecognition", true);
        result = r.Recognize(text.Line(1), false, true, true);
        r.Flush();
    }
    EXPECT_TRUE(result);
    EXPECT_TRUE(r.Queue().empty());
    EXPECT_TRUE(r.runs.empty());
}

TEST(TextRecognizer, DeferredModeJoinsTheHeldPieceWithTheNextLine)
{
    CReadText text("one two");
    CTestTextContext context;
    context.defers = true;
    CRecordingRecognizer r;
    ASSERT_TRUE(r.Recognize(text.Line(1, 0, 2), true, true, true));
    EXPECT_TRUE(r.runs.empty());
    ASSERT_EQ(r.HeldBack().size(), 2u);
    ASSERT_TRUE(r.Recognize(text.Line(2, 0, 2), true, true, true));
    ASSERT_GE(r.runs.size(), 2u);
    // The first held piece meets the new line's last piece.
    ASSERT_EQ(r.runs[0].entries.size(), 2u);
    EXPECT_EQ(r.runs[0].entries[0], std::make_pair(1, 0));
    EXPECT_EQ(r.runs[0].entries[1], std::make_pair(2, 1));
    EXPECT_EQ(r.runs[1].entries[0], std::make_pair(1, 1));
    // The new line is held back: all of it, as the run read only the held piece.
    ASSERT_EQ(r.HeldBack().size(), 2u);
    EXPECT_EQ(r.HeldBack()[0].line->GetRequest().lineNumber, 2);
    EXPECT_TRUE(r.Queue().empty());
    r.Flush();
    EXPECT_TRUE(r.HeldBack().empty());
    EXPECT_EQ(r.runs.back().entries[0], std::make_pair(2, 1));
}

TEST(TextRecognizer, NullLineIsAnInternalError)
{
    CRecordingRecognizer r;
    EXPECT_THROW(r.Recognize(Mrw::CPtr<CLine>(), true, true, true), Mrw::CException);
}

}  // namespace
