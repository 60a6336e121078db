// The trivial fragment of a segment whose character is known: one arc of weight 55, or one
// final vertex when the character is unknown.
#include <gtest/gtest.h>

#include "data/render/ModuleBridge.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TypesetLine.h"

namespace {

// Three dots of a leader: boxes 3 wide on the base line.
Mrw::CPtr<CTypesetLine> DottedLine(char16_t known)
{
    LumenRender::SBitImage b;
    b.width = 120;
    b.height = 40;
    b.bits.assign(size_t(b.width) * size_t(b.height), 0);
    for (int dot = 0; dot < 3; ++dot)
        for (int y = 27; y < 30; ++y)
            for (int x = 20 + 10 * dot; x < 23 + 10 * dot; ++x) b.bits[size_t(y) * size_t(b.width) + size_t(x)] = 1;
    CLineRequest r;
    r.lineNumber = 5;
    r.baseInBand = 30;
    r.lineHeight = 24;
    r.resolution = Mrw::rational(300, 1);
    r.scale = r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    auto line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(LumenRender::ToRLEImage(b), r, nullptr));
    EXPECT_TRUE(line->Prepare());
    SLineSegment s;
    s.left = 20;
    s.right = 43;
    s.gapBefore = 0;
    s.gapAfter = int(line->GetGaps().size()) - 1;
    s.flags = SEG_KNOWN;
    s.known = known;
    line->SetSegmentsForTest({s});
    return line;
}

TEST(TrivialFragment, OneArcOfWeightFiftyFive)
{
    fragtest::CSession session(CContextGraphemeSet{});
    LineFrag::InstallSegmentFragmentCreatorForTest();
    auto line = DottedLine(u'.');
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(line.Get());
    Mrw::CPtr<CLineFragment> f = LineFrag::CreateFragment(*line, nullptr, piece, 0, nullptr);
    ASSERT_NE(dynamic_cast<CTrivialFragment*>(f.Get()), nullptr);
    f->Recognize();
    ASSERT_EQ(f->VertexCount(), 2);
    ASSERT_EQ(f->First()->ArcCount(), 1);
    EXPECT_TRUE(f->Last()->IsFinal());
    const CImageRecognizer& arc = static_cast<CImageRecognizer&>(f->First()->Arc(0));
    ASSERT_FALSE(arc.GetResult().IsEmpty());
    EXPECT_EQ(arc.GetResult()[0].grapheme, GetGraphemeByName("."));
    EXPECT_EQ(arc.GetResult()[0].weight, 55);
    EXPECT_EQ(arc.GetResult()[0].flags & 0x100u, 0x100u);
    ASSERT_EQ(f->GetPath().size(), 1u);
    EXPECT_EQ(f->GetPath()[0], &arc);
}

TEST(TrivialFragment, UnknownCharacterLeavesOneFinalVertex)
{
    fragtest::CSession session(CContextGraphemeSet{});
    auto line = DottedLine(0);
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(line.Get());
    CTrivialFragment f(piece, nullptr, 0, nullptr);
    f.Recognize();
    ASSERT_EQ(f.VertexCount(), 1);
    EXPECT_TRUE(f.First()->IsFinal());
    EXPECT_EQ(f.First()->ArcCount(), 0);
    EXPECT_TRUE(f.GetPath().empty());
    EXPECT_FALSE(f.IsEmptyAfterRecognize());
}

}  // namespace
