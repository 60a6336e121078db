// The font-variant hypotheses: what each does to the piece image and the line description,
// when thickening and thinning give no line, the stretch ratio, and the break positions of
// the multi-fragment reading.
#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/FragmentRecognizer.h"
#include "lumen/FragmRec/GothicHypothesis.h"
#include "lumen/FragmRec/ItalicHypothesis.h"
#include "lumen/FragmRec/MatrixHypothesis.h"
#include "lumen/FragmRec/MultiFragmentHypothesis.h"
#include "lumen/FragmRec/OcrAHypothesis.h"
#include "lumen/FragmRec/StretchHypothesis.h"
#include "lumen/FragmRec/SuperBoldHypothesis.h"
#include "lumen/FragmRec/SuperThinHypothesis.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

std::vector<CQueuedPiece> Pieces(const Mrw::CPtr<CTypesetLine>& line) {
    std::vector<CQueuedPiece> q;
    const int n = PieceCount(*line);
    for (int i = 0; i < n; ++i) q.push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), i, PieceFlags(i, n, true, false, false)));
    return q;
}

// A copy of the rendered line with another letter height.
Mrw::CPtr<CTypesetLine> WithHeight(const CReadText& text, int h) {
    CLineRequest q = text.rendered.line->GetRequest();
    q.lineHeight = h;
    Mrw::CPtr<CTypesetLine> line(new CTypesetLine(text.rendered.line->GetRaster(), q, nullptr));
    EXPECT_TRUE(line->Prepare());
    return line;
}

TEST(FontVariantHypotheses, LetterHeightBelowFifteenThickensAndThinsNothing) {
    CReadText text("ab cd");
    CLeftContext lc;
    for (const int h : {14, 30}) {
        const Mrw::CPtr<CTypesetLine> line = WithHeight(text, h);
        const std::vector<CQueuedPiece> q = Pieces(line);
        CSuperThinHypothesis thin(lc, q.data(), 1, 0);
        CSuperBoldHypothesis bold(lc, q.data(), 1, 0);
        const Mrw::CPtr<CLine> t = thin.CreatePieceLine(q[0]);
        const Mrw::CPtr<CLine> b = bold.CreatePieceLine(q[0]);
        EXPECT_EQ(bool(t), h >= 15) << h;
        EXPECT_EQ(bool(b), h >= 15) << h;
        if (b) {
            const int k = h / 15;
            EXPECT_EQ(b->GetRequest().reserved1, line->GetRequest().reserved1 + k);
            EXPECT_EQ(b->GetRequest().baseInBand, line->GetRequest().baseInBand + k);
            EXPECT_NE(b->GetLineFlags() & 0x1000, 0u);
            EXPECT_EQ(b->GetRaster().GetWidth(), q[0].image.GetWidth() + k);
            EXPECT_EQ(b->RefCount(), 1);
        }
        if (t) EXPECT_LT(t->GetRaster().GetBlackPixelCount(), q[0].image.GetBlackPixelCount());
        // Once a pass was made, super-bold builds with k = 0 as well.
        if (h < 15) {
            EXPECT_EQ(bold.Passes(), 0);
        }
    }
}

TEST(FontVariantHypotheses, StretchOfOneKeepsWidthAndScale) {
    CReadText text("ab cd");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Pieces(line);
    CLeftContext lc;
    CStretchHypothesis one(lc, q.data(), 1, 0x1, Mrw::rational(1, 1));
    EXPECT_EQ(one.GetScale(), CNormalHypothesis(lc, q.data(), 1, 0, nullptr).GetScale());
    EXPECT_EQ(one.Flags() & 0x9, 0x8);
    const Mrw::CPtr<CLine> same = one.CreatePieceLine(q[0]);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetRaster().GetWidth(), q[0].image.GetWidth());
    CStretchHypothesis wide(lc, q.data(), 1, 0, Mrw::rational(5, 4));
    EXPECT_EQ(wide.GetScale(), one.GetScale() * Mrw::rational(5, 4));
    const Mrw::CPtr<CLine> narrower = wide.CreatePieceLine(q[0]);
    ASSERT_TRUE(narrower);
    const int W = q[0].image.GetWidth();
    EXPECT_EQ(narrower->GetRaster().GetWidth(), (2 * W * 4 + 5) / 10);
    EXPECT_THROW(CStretchHypothesis(lc, q.data(), 1, 0, Mrw::rational(0, 1)), Mrw::CException);
}

TEST(FontVariantHypotheses, GothicOcrAAndMatrixLines) {
    CReadText text("ab cd");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const std::vector<CQueuedPiece> q = Pieces(line);
    CLeftContext lc;
    CGothicHypothesis gothic(lc, q.data(), 1, 0);
    COcrAHypothesis ocrA(lc, q.data(), 1, 0);
    CMatrixHypothesis matrix(lc, q.data(), 1, 0, 0);
    const Mrw::CPtr<CLine> g = gothic.CreatePieceLine(q[0]);
    const Mrw::CPtr<CLine> o = ocrA.CreatePieceLine(q[0]);
    const Mrw::CPtr<CLine> m = matrix.CreatePieceLine(q[0]);
    ASSERT_TRUE(g && o && m);
    EXPECT_NE(g->GetTextType() & 0x20000, 0u);
    EXPECT_NE(o->GetTextType() & 0x2000, 0u);
    EXPECT_EQ(m->GetLineFlags() & 0x8, 0u);
    for (const CLine* l : {g.Get(), o.Get(), m.Get()}) {
        EXPECT_EQ(l->GetRequest().originX, line->GetRequest().originX + q[0].originX);
        EXPECT_EQ(l->GetLineFlags() & 0x1, 0u);
    }
}

TEST(FontVariantHypotheses, BreakPositionsFromANormalAndAnItalicReference) {
    CReadText text("one two three");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    std::vector<CQueuedPiece> q = Pieces(line);
    ASSERT_GE(q.size(), 2u);
    CLeftContext lc;
    CNormalHypothesis normal(lc, q.data(), int(q.size()), 0, nullptr);
    normal.Recognize();
    CMultiFragmentHypothesis multi(lc, q.data(), 1, 0, normal);
    int vertices = 0;
    for (const CGLDVertex* v = normal.First(); v != nullptr; v = v->Next()) ++vertices;
    // One break for every word splitter but the first and the last.
    EXPECT_EQ(int(multi.Breaks().size()), std::max(0, vertices - 2));
    for (const auto& b : multi.Breaks()) {
        EXPECT_EQ(b.lineId, 1);
        EXPECT_GT(b.x, line->GetRequest().originX);
    }
    // The piece of its own line is broken; a piece of another line is not.
    const Mrw::CPtr<CLine> own = multi.CreatePieceLine(q[0]);
    ASSERT_TRUE(own);
    const Mrw::CPtr<CTypesetLine> other = text.Line(2);
    std::vector<CQueuedPiece> q2 = Pieces(other);
    const Mrw::CPtr<CLine> foreign = multi.CreatePieceLine(q2[0]);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->GetSegments().size(), 1u);

    // An italic reference with other than one normal hypothesis gives no breaks.
    CItalicHypothesis italic(lc, q.data(), int(q.size()), 1, Mrw::rational(1, 5));
    CMultiFragmentHypothesis none(lc, q.data(), 1, 0, italic);
    EXPECT_TRUE(none.Breaks().empty());
    // With exactly one, at the italic slant, its words give the breaks.
    CItalicHypothesis single(lc, q.data(), 1, 1, Mrw::rational(1, 5));
    single.Recognize();
    if (single.Collected().size() == 1) {
        CMultiFragmentHypothesis fromItalic(lc, q.data(), 1, 0, single);
        for (const auto& b : fromItalic.Breaks()) EXPECT_EQ(b.lineId, 1);
    }
}

TEST(FontVariantHypotheses, StretchRatiosFromTheWords) {
    CReadText text("handle the mild hills");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    std::vector<CQueuedPiece> q = Pieces(line);
    CLeftContext lc;
    CNormalHypothesis normal(lc, q.data(), int(q.size()), 0, nullptr);
    normal.Recognize();
    Mrw::rational h, v;
    ASSERT_TRUE(StretchRatios(normal, h, v));
    // Ordinary print sets its letters near the advance the rule takes for it.
    EXPECT_GE(h, Mrw::rational(1, 2));
    EXPECT_LE(h, Mrw::rational(2, 1));
    EXPECT_GT(v.numerator(), 0);
}

}  // namespace
