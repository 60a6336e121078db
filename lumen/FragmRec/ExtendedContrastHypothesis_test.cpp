// The extended-contrast hypothesis: when a new try is worthwhile, and the cut of a piece from a
// version image with its stroke matching, edges and refusals.
#include "lumen/FragmRec/ExtendedContrastHypothesis.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

TEST(ExtendedContrastHypothesis, WorthTryingByWordQualityAndClass) {
    struct SCase {
        int wordQuality, qualityClass, total;
        bool worth;
    };
    const SCase cases[] = {
        {54, 1, 100, false}, {55, 1, 1, true}, {55, 1, 0, false}, {55, -1, 100, false},
        {60, 0, 6, true},    {60, 0, 5, false}, {60, 2, -4, true},  {60, 2, -5, false},
    };
    CReadText text("ab");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const CQueuedPiece piece = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0);
    CLeftContext lc;
    for (const SCase& c : cases) {
        CNormalHypothesis h(lc, &piece, 1, 0, nullptr);
        h.stats.meanCharacterWeight = c.wordQuality;
        h.stats.meanQualityClass = c.qualityClass;
        h.stats.modelScoreTotal = c.total;
        EXPECT_EQ(CExtendedContrastHypothesis::IsWorthTrying(h), c.worth) << c.wordQuality << " " << c.qualityClass << " " << c.total;
    }
    CNormalHypothesis bad(lc, &piece, 1, 0, nullptr);
    bad.stats.meanCharacterWeight = 60;
    bad.stats.meanQualityClass = 3;
    EXPECT_THROW(CExtendedContrastHypothesis::IsWorthTrying(bad), Mrw::CInternalError);
    // A line without a contrast-extended image has no gray data.
    EXPECT_FALSE(CExtendedContrastHypothesis::HasGrayData(&piece, 1));
    EXPECT_THROW(CExtendedContrastHypothesis::HasGrayData(&piece, 0), Mrw::CInternalError);
}

// The line raster with every run shortened by 2 (at least 1 pixel left): thinner strokes than
// the piece's, in an image of the same size.
CRLEImage Thinner(const CRLEImage& raster) {
    std::vector<uint32_t> words;
    const uint32_t* p = raster.GetRunData();
    for (int y = 0; y < raster.GetHeight(); ++y, ++p) {
        for (; *p != RLE_LINE_END; ++p) words.push_back(MakeRLERun(RLEStart(*p), std::max(RLEStart(*p) + 1, RLEEnd(*p) - 2)));
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(raster.GetWidth(), raster.GetHeight(), words.data(), words.size());
}

TEST(ExtendedContrastHypothesis, CutMatchesTheStrokesAndStaysInsideTheImage) {
    CReadText text("ab cd");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    const CRLEImage& raster = line->GetRaster();
    const int last = PieceCount(*line) - 1;
    const CQueuedPiece first = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0);
    const CQueuedPiece end = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), last, 0);
    const SLineSegment& s0 = line->GetSegments()[0];
    const SLineSegment& sl = line->GetSegments()[size_t(last)];
    const int extra = line->GetRequest().reserved1;
    const Mrw::CPoint origin{line->GetRequest().originX, line->GetRequest().originY};
    // Thinner strokes are widened by the unit: one column more.
    const CRLEImage c = CExtendedContrastHypothesis::CutPieceFromVersion(first, Thinner(raster), origin, 1);
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(c.GetWidth(), s0.right + extra - s0.left + 1);
    EXPECT_EQ(c.GetHeight(), raster.GetHeight());
    // The same strokes are cut as they are.
    const CRLEImage same = CExtendedContrastHypothesis::CutPieceFromVersion(first, raster, origin, 1);
    EXPECT_EQ(same.GetWidth(), s0.right + extra - s0.left);
    // At the right edge of the version image the widened cut is cut back to that edge.
    const int right = std::min(sl.right + extra, raster.GetWidth());
    const CRLEImage edge = Thinner(raster).CropToRect(Mrw::CRect(0, 0, right, raster.GetHeight()));
    const CRLEImage e = CExtendedContrastHypothesis::CutPieceFromVersion(end, edge, origin, 1);
    ASSERT_FALSE(e.IsEmpty());
    EXPECT_EQ(e.GetWidth(), right - sl.left);
    // Refusals: no black pixels, a vertical offset, a rectangle wholly outside the image.
    const CRLEImage white = CRLEImage::FromRunWords(raster.GetWidth(), raster.GetHeight(),
                                              std::vector<uint32_t>(size_t(raster.GetHeight()), RLE_LINE_END).data(),
                                              size_t(raster.GetHeight()));
    EXPECT_TRUE(CExtendedContrastHypothesis::CutPieceFromVersion(first, white, origin, 1).IsEmpty());
    EXPECT_TRUE(CExtendedContrastHypothesis::CutPieceFromVersion(first, raster, {origin.x, origin.y + 3}, 1).IsEmpty());
    EXPECT_TRUE(CExtendedContrastHypothesis::CutPieceFromVersion(first, raster, {origin.x + 100000, origin.y}, 1).IsEmpty());
}

TEST(ExtendedContrastHypothesis, HalfScaleLineWidensByNothing) {
    // A line at half the page-level scale: the unit 1 becomes 0, so thinner strokes only make
    // the cut's runs join where they touch, and the width stays.
    CReadText text("ab cd");
    CLineRequest q = text.rendered.line->GetRequest();
    q.blockScale = -1;
    Mrw::CPtr<CTypesetLine> line(new CTypesetLine(text.rendered.line->GetRaster(), q, nullptr));
    ASSERT_TRUE(line->Prepare());
    const CQueuedPiece first = MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0);
    const SLineSegment& s0 = line->GetSegments()[0];
    const CRLEImage doubled = Thinner(line->GetRaster().DoubleSize());
    const CRLEImage c = CExtendedContrastHypothesis::CutPieceFromVersion(first, doubled, {2 * q.originX, 2 * q.originY}, 1);
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(c.GetWidth(), s0.right + q.reserved1 - s0.left);
}

}  // namespace
