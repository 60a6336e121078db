// Word splitters over the cuts of rendered lines read by the oracle: the words they make, the
// splitters two words share, the start of a later piece, and the boundaries the language allows.
#include "lumen/LineFrag/WordSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace wordtest;

CWordSplitter& Splitter(CGLDVertex* v) { return *static_cast<CWordSplitter*>(v); }

// Only fragment ends are word boundaries in this language.
class CFragmentEndsContext : public LineFrag::CWordContextStandIn {
public:
    uint8_t LanguageOptionByte() const override { return 0x10; }
};

TEST(WordSplitter, TwoCutsGiveOneWord)
{
    CReadLine r("a");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Recognize();
    ASSERT_EQ(h.CutCount(), 2);
    EXPECT_EQ(h.VertexCount(), 2);
    ASSERT_EQ(h.First()->ArcCount(), 1);
    EXPECT_TRUE(h.Last()->IsFinal());
    ASSERT_EQ(h.ChosenWords().size(), 1u);
    EXPECT_EQ(h.ChosenWords()[0]->CharacterCount(), 1);
    EXPECT_EQ(h.analysedWords, 1);
}

TEST(WordSplitter, TwoWordsEndingAtOneCutShareASplitter)
{
    CReadLine r("a bb ccc d");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.RecognizePiece(0);
    const int end = h.CutCount() - 1;
    ASSERT_GE(end, 2);
    auto word = [&](int from, int to) { return new CContextFragment(&h.outputContext, &h.inputContext, nullptr, from, to); };
    auto* first = new CWordSplitter(0);
    h.Append(first);
    first->OnStart();
    first->InsertSplitterSorted(word(0, 1), new CWordSplitter(1));
    CWordSplitter& second = Splitter(first->Next());
    first->InsertSplitterSorted(word(0, end), new CWordSplitter(end));
    second.InsertSplitterSorted(word(1, end), new CWordSplitter(end));
    EXPECT_EQ(h.VertexCount(), 3);
    EXPECT_EQ(first->Arc(1).Target, second.Arc(0).Target);
    EXPECT_EQ(Splitter(h.Last()).CutIndex(), end);
    // A splitter that is not after its source is refused.
    EXPECT_THROW(second.InsertSplitterSorted(word(1, 0), new CWordSplitter(0)), Mrw::CInternalError);
    EXPECT_EQ(h.VertexCount(), 3);
}

// The first cut of a later piece is a boundary whose splitter ends the words reaching it, unless
// the text reads right to left, where words go on from it.
TEST(WordSplitter, LaterFragmentsFirstCutStopsWordsUnlessRightToLeft)
{
    CReadLine r("a bb ccc d", false);
    ASSERT_GE(r.line.line->GetSegments().size(), 2u);
    const CQueuedPiece pieces[2] = {r.Piece(0), r.Piece(1)};
    for (int rightToLeft : {0, 1}) {
        SCOPED_TRACE(rightToLeft);
        CNormalHypothesis h(CLeftContext(), pieces, 2, 0, nullptr);
        h.readingDirection = rightToLeft;
        h.RecognizePiece(0);
        h.RecognizePiece(1);
        h.Start(new CWordSplitter(0));
        const int start = h.CutIndexOf(h.Fragment(1).First());
        ASSERT_GT(start, 0);
        const CWordSplitter* at = nullptr;
        for (CGLDVertex* v = h.First(); v != nullptr; v = v->Next())
            if (Splitter(v).CutIndex() == start) at = &Splitter(v);
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(at->IsContinuation());
        EXPECT_EQ(at->IsFinal(), rightToLeft == 0);
        EXPECT_EQ(at->ArcCount() == 0, rightToLeft == 0);
        bool sure = false;
        EXPECT_TRUE(h.FirstSplitter()->IsWordBoundary(start, sure));
    }
}

TEST(WordSplitter, LanguageOptionBitFourKeepsOnlyFragmentEnds)
{
    CReadLine r("a bb ccc d");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis plain(CLeftContext(), &piece, 1, 0, nullptr);
    plain.Recognize();
    EXPECT_EQ(plain.ChosenWords().size(), 4u);
    int space = -1;
    for (int i = 1; i < plain.CutCount() && space < 0; ++i)
        if ((plain.Cut(i).GetFlags() & CImageSplitter::SF_SureSpace) != 0) space = i;
    ASSERT_GT(space, 0);
    bool sure = false;
    EXPECT_TRUE(plain.FirstSplitter()->IsWordBoundary(space, sure));

    CFragmentEndsContext ends;
    CInstalledContext installed(ends);
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Recognize();
    ASSERT_EQ(h.ChosenWords().size(), 1u);
    EXPECT_EQ(h.ChosenWords()[0]->CharacterCount(), 7);
    EXPECT_FALSE(h.FirstSplitter()->IsWordBoundary(space, sure));
    EXPECT_FALSE(sure);
    EXPECT_TRUE(h.FirstSplitter()->IsWordBoundary(h.CutCount() - 1, sure));
}

// A new splitter stands unreached and unlinked, with no words and an empty recheck list; only
// the one at the line's first cut carries the good-end flag.
TEST(StartupHelpers, NewWordSplittersAtPositionsZeroAndThree)
{
    for (int position : {0, 3}) {
        CWordSplitter s(position);
        EXPECT_EQ(s.CutIndex(), position);
        EXPECT_EQ(s.Flags(), position == 0 ? uint32_t(CWordSplitter::WS_GoodEnd) : 0u) << position;
        EXPECT_EQ(s.Reach(), -1);
        EXPECT_EQ(s.ChainWidth(), 0);
        EXPECT_EQ(s.CheckedCount(), 0);
        EXPECT_EQ(s.ArcCount(), 0);
        EXPECT_EQ(s.Graph(), nullptr);
        EXPECT_EQ(s.ChosenWord(), nullptr);
        EXPECT_TRUE(s.Recheck().empty());
        EXPECT_FALSE(s.HasFinalState());
    }
}

}  // namespace
