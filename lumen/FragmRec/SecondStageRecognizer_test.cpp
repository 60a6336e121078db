// The second stage: what it keeps, when its items share a queue, how many a large page reads
// again, which second readings win, and that index text never reaches it.
#include "lumen/FragmRec/SecondStageRecognizer.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/MainTextRecognizer.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using FragmRec::CSecondStageRecognizer;
using FragmRec::SRunHypothesis;

// A read-looking hypothesis over the first piece of line with the given queue flags.
SRunHypothesis OneWord(const Mrw::CPtr<CTypesetLine>& line, uint32_t flags = FragmRec::QP_LINE_ENDS)
{
    SRunHypothesis h;
    h.pieces = std::make_shared<std::vector<CQueuedPiece>>();
    h.pieces->push_back(FragmRec::MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, flags | FragmRec::QP_FIRST_PIECE));
    h.hypothesis = std::make_unique<CNormalHypothesis>(CLeftContext(), h.pieces->data(), 1, 0, nullptr);
    h.hypothesis->coveredPieces = 1;
    return h;
}

CTextCoords CoordsOn(int line, int words = 1)
{
    CTextCoords c;
    c.firstLine = line;
    auto w = std::make_unique<CTextCoords::CLineWords>();
    for (int i = 0; i < words; ++i) w->Add(Mrw::CPtr<IRecognizerTextWord>());
    c.lines.Add(std::move(w));
    return c;
}

// A stage that counts its flushes and progress reports, over a source context of work W.
class CCountingStage : public CSecondStageRecognizer {
public:
    explicit CCountingStage(const CLeftContext& source) : CSecondStageRecognizer(source, nullptr) {}
    void Flush() override
    {
        ++flushes;
        CSecondStageRecognizer::Flush();
    }
    bool Keep(const Mrw::CPtr<CTypesetLine>& line, uint32_t flags = FragmRec::QP_LINE_ENDS)
    {
        SRunHypothesis h = OneWord(line, flags);
        CTextCoords c = CoordsOn(line->GetRequest().lineNumber);
        return Offer(h, c, 1);
    }
    int flushes = 0;
    int reports = 0;

protected:
    bool ReportProgress(const CLine&) override
    {
        ++reports;
        return reports != stopAt;
    }

public:
    int stopAt = -1;
};

TEST(SecondStageRecognizer, TheItemAfterTheLimitIsTheLastKept)
{
    CReadText text("one");
    CLeftContext source;
    CCountingStage stage(source);
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    for (int i = 0; i <= CSecondStageRecognizer::kItemLimit; ++i) ASSERT_TRUE(stage.Keep(line)) << i;
    EXPECT_EQ(stage.ItemCount(), 201);
    EXPECT_FALSE(stage.Keep(line));
    EXPECT_EQ(stage.ItemCount(), 201);
    // A kept item is a line of its own with the first stage's flags changed.
    const CSecondStageRecognizer::SItem& item = stage.Item(0);
    EXPECT_EQ(item.recognitionFlags, 2);
    EXPECT_EQ(item.pieceFlags, FragmRec::QP_LINE_ENDS);
    EXPECT_EQ(item.LineNumber(), 1);
    EXPECT_EQ(FragmRec::PieceCount(*item.line), 1);
}

TEST(SecondStageRecognizer, RefusedOffersLeaveTheCallerItsHypothesis)
{
    CReadText text("one");
    CLeftContext source;
    CSecondStageRecognizer stage(source, nullptr);
    // Two pieces covered, none covered: not a single word.
    for (int covered : {0, 2}) {
        SRunHypothesis h = OneWord(text.Line(1));
        h.hypothesis->coveredPieces = covered;
        CTextCoords c = CoordsOn(1);
        EXPECT_FALSE(stage.Offer(h, c, 0));
        EXPECT_TRUE(h.hypothesis);
        EXPECT_EQ(c.firstLine, 1);
    }
    SRunHypothesis h = OneWord(text.Line(1));
    CTextCoords c = CoordsOn(1);
    EXPECT_TRUE(stage.Offer(h, c, 0));
    EXPECT_FALSE(h.hypothesis);
    EXPECT_EQ(c.firstLine, -1);
}

TEST(SecondStageRecognizer, ContinuingItemsShareOneQueueAndAGapFlushes)
{
    CReadText text("one");
    struct SCase {
        int secondLine;
        bool continues;
        int flushes;
    } const kCases[] = {{2, true, 1}, {3, false, 2}};
    for (const SCase& k : kCases) {
        SCOPED_TRACE(k.secondLine);
        CLeftContext source;
        CCountingStage stage(source);
        ASSERT_TRUE(stage.Keep(text.Line(1), FragmRec::QP_CONTINUES_NEXT));
        ASSERT_TRUE(stage.Keep(text.Line(k.secondLine), FragmRec::QP_CONTINUES_PREVIOUS | FragmRec::QP_LINE_ENDS));
        EXPECT_EQ(stage.Continues(1), k.continues);
        stage.Run(false);
        EXPECT_EQ(stage.flushes, k.flushes);
        EXPECT_EQ(stage.reports, 2);
        EXPECT_EQ(stage.ItemCount(), 0);
        EXPECT_EQ(stage.LinesDone(), 2);
    }
    // An item that ends its line is never continued.
    CLeftContext source;
    CCountingStage stage(source);
    ASSERT_TRUE(stage.Keep(text.Line(1), FragmRec::QP_CONTINUES_NEXT | FragmRec::QP_LINE_ENDS));
    ASSERT_TRUE(stage.Keep(text.Line(2), FragmRec::QP_CONTINUES_PREVIOUS));
    EXPECT_FALSE(stage.Continues(1));
}

TEST(SecondStageRecognizer, LargePagesReadATenthOfTheWorkAndFive)
{
    CReadText text("one");
    struct SCase {
        bool large;
        int work;
        int items;
        int read;
    } const kCases[] = {
        {false, 30, 10, 10},  // every item
        {true, 30, 10, 8},    // 30 / 10 + 5
        {true, 300, 10, 10},  // never more than the items
        {true, -60, 10, 0},   // a base below the lines done reads nothing
    };
    for (const SCase& k : kCases) {
        SCOPED_TRACE(::testing::Message() << k.large << " " << k.work);
        CLeftContext source;
        source.workCount = k.work;
        CCountingStage stage(source);
        for (int i = 0; i < k.items; ++i) ASSERT_TRUE(stage.Keep(text.Line(i + 1)));
        EXPECT_EQ(stage.RemainingWork(), k.items);
        stage.Run(k.large);
        EXPECT_EQ(stage.reports, k.read);
        EXPECT_EQ(stage.LinesDone(), k.read);
        EXPECT_EQ(stage.RemainingWork(), 0);
    }
    // The lines of earlier runs count against the limit of a later one.
    CLeftContext source;
    source.workCount = 30;
    CCountingStage stage(source);
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(stage.Keep(text.Line(i + 1)));
        stage.Run(true);
    }
    EXPECT_EQ(stage.reports, 8);
}

TEST(SecondStageRecognizer, AStopEndsTheRunAfterTheCurrentItem)
{
    CReadText text("one");
    CLeftContext source;
    CCountingStage stage(source);
    stage.stopAt = 2;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(stage.Keep(text.Line(i + 1)));
    stage.Run(false);
    EXPECT_EQ(stage.reports, 2);
    EXPECT_EQ(stage.LinesDone(), 2);
    EXPECT_EQ(stage.ItemCount(), 0);
}

TEST(SecondStageRecognizer, WhichSecondReadingsReplaceTheFirst)
{
    struct SCase {
        int covered, comparison;
        bool wins;
    } const kCases[] = {
        {0, 9, false},   // covers nothing
        {1, 0, false},   // as good as the first: the first stays
        {1, -4, false},  // worse
        {1, 1, true},    // better
        {2, -9, true},   // several items read as one always win
    };
    for (const SCase& k : kCases)
        EXPECT_EQ(FragmRec::SecondReadingWins(k.covered, k.comparison), k.wins) << k.covered << " " << k.comparison;
}

TEST(SecondStageRecognizer, CoveredItemsGiveTheirWordsToTheFirst)
{
    CTextCoords a = CoordsOn(4, 2);
    FragmRec::MergeTextCoords(a, CoordsOn(5, 1));
    ASSERT_EQ(a.firstLine, 4);
    ASSERT_EQ(a.lines.GetSize(), 2);
    EXPECT_EQ(a.lines[0]->GetSize(), 2);
    EXPECT_EQ(a.lines[1]->GetSize(), 1);
    // Words on one line join it; an undefined side adds nothing or takes the other whole.
    CTextCoords b = CoordsOn(4, 1);
    CTextCoords c = CoordsOn(4, 3);
    FragmRec::MergeTextCoords(b, std::move(c));
    EXPECT_EQ(c.firstLine, -1);
    ASSERT_EQ(b.lines.GetSize(), 1);
    EXPECT_EQ(b.lines[0]->GetSize(), 4);
    FragmRec::MergeTextCoords(b, CTextCoords());
    EXPECT_EQ(b.lines[0]->GetSize(), 4);
    CTextCoords none;
    FragmRec::MergeTextCoords(none, CoordsOn(2, 1));
    EXPECT_EQ(none.firstLine, 2);
}

// The main recognizer's page text replaced by coordinates of one word a line.
class CCoordsMain : public FragmRec::CMainTextRecognizer {
public:
    CCoordsMain() : CMainTextRecognizer(CPageTextCursor(), 0) {}
    CTextCoords WriteHypothesis(const CNormalHypothesis& h) override
    {
        return CoordsOn(h.Pieces()[0].line->GetRequest().lineNumber);
    }
};

TEST(SecondStageRecognizer, IndexTextHasNoBaseAndOffersNothing)
{
    CReadText text("one");
    // Only readings left in doubt are offered.
    oracle::Truth()[0].flags = 1u << 15;
    CRecognizerSession& session = text.session.session;
    for (int type : {int(TEXT_TYPE_INDEX), 0}) {
        SCOPED_TRACE(type);
        Mrw::CPtr<fragtest::COptionParams> params(new fragtest::COptionParams);
        params->textType = type;
        session.SelectParams(session.AttachParams(Mrw::CPtr<IRecognizerParams>(params.Get())), 1);
        CCoordsMain r;
        EXPECT_EQ(r.SecondStage().HasBase(), type != TEXT_TYPE_INDEX);
        ASSERT_TRUE(r.Recognize(text.Line(1), true, false, false));
        r.Flush();
        if (type == TEXT_TYPE_INDEX) EXPECT_EQ(r.SecondStage().ItemCount(), 0);
        else EXPECT_GT(r.SecondStage().ItemCount(), 0);
        // While training writes its pattern files nothing is offered either.
        session.SetTrainingState(2);
        CCoordsMain training;
        ASSERT_TRUE(training.Recognize(text.Line(1), true, false, false));
        training.Flush();
        EXPECT_EQ(training.SecondStage().ItemCount(), 0);
        session.SetTrainingState(0);
        r.RunSecondStage(false);
        EXPECT_EQ(r.SecondStage().ItemCount(), 0);
    }
}

}  // namespace
