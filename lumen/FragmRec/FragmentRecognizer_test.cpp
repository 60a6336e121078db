// The fragment recognizer: the length of a run, the passes and their masks, the mode flags of a
// normal reading, and the comparison rules.
#include "lumen/FragmRec/FragmentRecognizer.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/GothicHypothesis.h"
#include "lumen/FragmRec/StretchHypothesis.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

std::vector<CQueuedPiece> Queue(const Mrw::CPtr<CTypesetLine>& line, int n)
{
    std::vector<CQueuedPiece> q;
    const int pieces = PieceCount(*line);
    for (int i = 0; i < n; ++i) q.push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), i % pieces, 0));
    return q;
}

TEST(FragmentRecognizer, RunTakesAtMostThreeEntries)
{
    CReadText text("one two three");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    CLeftContext context;
    for (int n : {1, 2, 3, 5}) {
        const std::vector<CQueuedPiece> q = Queue(line, n);
        SFragmentRun run;
        StartRun(run, context, nullptr, q.data(), n, 0);
        EXPECT_EQ(run.entryCount, std::min(n, 3));
        EXPECT_EQ(int(run.entries->size()), run.entryCount);
        EXPECT_EQ(run.typicalWidth, 55);
    }
    SFragmentRun run;
    EXPECT_THROW(StartRun(run, context, nullptr, nullptr, 0, 0), Mrw::CException);
}

TEST(FragmentRecognizer, KnownPieceInSecondPlaceCutsTheRunToOne)
{
    CReadText text("one two three");
    Mrw::CPtr<CTypesetLine> line = text.Line(1);
    ASSERT_GE(PieceCount(*line), 3);
    for (int known : {1, 2}) {
        std::vector<SLineSegment> segments = text.Line(1)->GetSegments();
        segments[size_t(known)].flags |= SEG_KNOWN;
        line->SetSegmentsForTest(segments);
        const std::vector<CQueuedPiece> q = Queue(line, 3);
        CLeftContext context;
        SFragmentRun run;
        StartRun(run, context, nullptr, q.data(), 3, 0);
        EXPECT_EQ(run.entryCount, known);
    }
}

TEST(FragmentRecognizer, PassMaskFollowsFlagsAndTextType)
{
    struct SCase {
        uint32_t p, t, mask;
    } const kCases[] = {
        {0x8, 0x20, 0x10001}, {0x9, 0, 0x10001}, {0, 0x20, 0x108c3},
        {0, 0x2000, 0x10883}, {0, 0x40, 0x10883}, {0, 0, 0x3FFFF}, {0, 0x2, 0x3FFFF},
    };
    for (const SCase& c : kCases) EXPECT_EQ(PassMask(c.p, c.t), c.mask) << std::hex << c.p << " " << c.t;
}

TEST(FragmentRecognizer, FlagBitThreeMakesOnePass)
{
    CReadText text("one two");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    // Two base lines apart would ask for retries; flag bit 3 still stops after one pass.
    line->SetBaseLinesForTest(line->GetFirstBaseLine(), line->GetFirstBaseLine() + 20);
    for (int32_t flags : {0x9, 0x1}) {
        const std::vector<CQueuedPiece> q = Queue(line, 1);
        CLeftContext context;
        SFragmentRun run;
        StartRun(run, context, nullptr, q.data(), 1, flags);
        SRunHypothesis h = RecognizeRun(run);
        ASSERT_TRUE(h.hypothesis);
        EXPECT_GE(h.hypothesis->coveredPieces, 1);
        if (flags & 8) EXPECT_EQ(run.passes, 1);
        else EXPECT_EQ(run.passes, 2);  // the first piece is retried once as a line start
    }
}

TEST(FragmentRecognizer, NormalModeFlags)
{
    struct SCase {
        uint32_t m, p, t, flags;
    } const kCases[] = {
        {0, 0, 0, 0x40 | 0x80},
        {1, 0, 0, 1 | 2 | 4 | 8 | 0x20 | 0x40 | 0x80},
        {2, 0x4, 0, 2 | 8 | 0x20 | 0x40 | 0x80},
        {0, 0x2, 0x10, 0x10 | 4 | 8 | 0x20 | 0x40 | 0x80},
        {0, 1u << 20, 0, 0x1000 | 0x80},
        {0, (1u << 20) | (1u << 21) | (1u << 22), 0, 0},
        {0, (1u << 23) | (1u << 24) | (1u << 12) | (1u << 13) | (1u << 21), 0, 0x100 | 0x200 | 0x400 | 0x800 | 0x80},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(NormalModeFlags(c.m, c.p, c.t), c.flags) << std::hex << c.m << " " << c.p << " " << c.t;
}

TEST(FragmentRecognizer, EqualResultStatesScoreZero)
{
    CReadText text("one");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Queue(line, 1);
    CNormalHypothesis a(CLeftContext(), q.data(), 1, 0, nullptr), b(CLeftContext(), q.data(), 1, 0, nullptr);
    a.stats.score = 50;
    b.stats.score = 30;
    a.resultState = b.resultState = 1;
    EXPECT_EQ(CompareScore(a, b, nullptr), 0);
    a.resultState = 5, b.resultState = 9;  // bits 0-1 still agree
    EXPECT_EQ(CompareScore(a, b, nullptr), 0);
    // Different states: the sign of the score difference with the penalties.
    a.resultState = 1, b.resultState = 2;
    EXPECT_EQ(CompareScore(a, b, nullptr), 1 - ResultStatePenalty(b, nullptr) + ResultStatePenalty(a, nullptr));
    EXPECT_EQ(CompareScore(b, a, nullptr), -1 - ResultStatePenalty(a, nullptr) + ResultStatePenalty(b, nullptr));
}

TEST(FragmentRecognizer, ComparisonPrefersTheBetterReading)
{
    CReadText text("one");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Queue(line, 1);
    CNormalHypothesis a(CLeftContext(), q.data(), 1, 0, nullptr), b(CLeftContext(), q.data(), 1, 0, nullptr);
    a.coveredPieces = b.coveredPieces = 1;
    EXPECT_EQ(CompareHypotheses(a, b, nullptr), 0);
    a.stats.modelScoreTotal = 7;
    EXPECT_GT(CompareHypotheses(a, b, nullptr), 0);
    EXPECT_LT(CompareHypotheses(b, a, nullptr), 0);
    // The recognition mark decides before any score.
    b.stateBytes[1] &= uint8_t(~1);
    a.stateBytes[1] |= 1;
    EXPECT_LT(CompareHypotheses(a, b, nullptr), 0);
}

TEST(FragmentRecognizer, SizeClassAndProportionOfAnEmptyReading)
{
    CReadText text("one");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Queue(line, 1);
    CNormalHypothesis h(CLeftContext(), q.data(), 1, 0, nullptr);
    EXPECT_EQ(SizeClass(h, 3), 0);  // no characters: size 0
    EXPECT_EQ(Proportion(h), 0);
    h.resultState = 1;
    h.stats.agreeing = 0, h.stats.disagreeing = 10, h.stats.neutral = 0;  // agreement class 1
    ASSERT_EQ(ClassifyAgreement(h), 1);
    EXPECT_EQ(Proportion(h), -10000);
}

TEST(FragmentRecognizer, ReadingOfARunCoversItsFirstPiece)
{
    CReadText text("one two");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Queue(line, 2);
    CLeftContext context;
    SFragmentRun run;
    StartRun(run, context, nullptr, q.data(), 2, 0x201);
    SRunHypothesis h = RecognizeRun(run);
    ASSERT_TRUE(h.hypothesis);
    EXPECT_EQ(h.hypothesis->coveredPieces, 1);
    EXPECT_GT(h.hypothesis->stats.characterCount, 0);
    EXPECT_EQ(h.pieces, run.entries);
    EXPECT_EQ(run.passes, 1);
}

}  // namespace

namespace {

TEST(FragmentRecognizer, EmptyStretchReadingLosesThreePoints)
{
    CReadText text("one two");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Queue(line, 1);
    CLeftContext context;
    // A stretch and a gothic reading alike in everything but their kind, neither with a
    // character, against a normal reading without characters.
    FragmRec::CStretchHypothesis stretch(context, q.data(), 1, 0, Mrw::rational(5, 4));
    FragmRec::CGothicHypothesis gothic(context, q.data(), 1, 0);
    CNormalHypothesis normal(context, q.data(), 1, 0, nullptr);
    stretch.coveredPieces = gothic.coveredPieces = normal.coveredPieces = 1;
    EXPECT_EQ(CompareHypotheses(stretch, normal, nullptr), CompareHypotheses(gothic, normal, nullptr) - 3);
    EXPECT_EQ(CompareHypotheses(normal, stretch, nullptr), CompareHypotheses(normal, gothic, nullptr) + 3);
}

}  // namespace
