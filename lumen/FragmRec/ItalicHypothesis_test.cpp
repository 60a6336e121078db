// The italic hypothesis: its flags and slant, and the straightened line it builds per piece.
#include "lumen/FragmRec/ItalicHypothesis.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/BinarHypothesis.h"
#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/page/ItalicLine.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

TEST(ItalicHypothesis, FlagsAndSlant) {
    CReadText text("ab cd");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const CQueuedPiece piece = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0);
    CLeftContext lc;
    CItalicHypothesis italic(lc, &piece, 1, 0x7, Mrw::rational(3, 10));
    EXPECT_EQ(italic.Flags(), (0x7 & ~1) | 8);
    EXPECT_EQ(italic.GetSlant(), Mrw::rational(3, 10));
    EXPECT_EQ(italic.Kind(), EHypothesisKind::Italic);
    CBinarHypothesis other(lc, &piece, 1, 0x7, BINAR_LIGHTER);
    EXPECT_EQ(other.GetSlant(), Mrw::rational(0, 1));
    EXPECT_EQ(other.Flags(), 0x7);
}

TEST(ItalicHypothesis, PieceLineIsStraightenedAndOneSegment) {
    CReadText text("handle thumb");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const CQueuedPiece piece = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0);
    CLeftContext lc;
    CItalicHypothesis italic(lc, &piece, 1, 1, Mrw::rational(1, 5));
    const Mrw::CPtr<CLine> made = italic.CreatePieceLine(piece);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->RefCount(), 1);
    EXPECT_EQ(made->GetSlant(), Mrw::rational(1, 5));
    EXPECT_EQ(made->GetSegments().size(), 1u);
    // Shearing by a fifth widens the image by about a fifth of its height.
    const Mrw::CRect box = piece.image.GetBlackBox();
    const int grow = made->GetRaster().GetWidth() - (box.right - box.left);
    const int H = box.bottom - box.top;
    EXPECT_NEAR(grow, H / 5, 2);
    EXPECT_NE(made->GetTextType() & 1u, 0u);
}

TEST(ItalicHypothesis, ReadsItsRunThroughItalicLines) {
    CReadText text("handle thumb");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    std::vector<CQueuedPiece> q;
    const int n = PieceCount(*line);
    for (int i = 0; i < n; ++i) q.push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), i, PieceFlags(i, n, true, false, false)));
    CLeftContext lc;
    CItalicHypothesis italic(lc, q.data(), n, 1, Mrw::rational(1, 5));
    italic.Recognize();
    ASSERT_FALSE(italic.Collected().empty());
    for (const SRunHypothesis& h : italic.Collected())
        EXPECT_EQ(h.hypothesis->Pieces()[0].line->GetSlant(), Mrw::rational(1, 5));
    EXPECT_EQ(italic.coveredPieces, n);
}

}  // namespace
