#include "lumen/FragmRec/ExtendedContrastHypothesis.h"

#include <algorithm>

#include "lumen/FragmRec/BinarHypothesis.h"
#include "lumen/FragmRec/PieceLines.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/page/UnderlineFinder.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {

namespace {

constexpr const char* kSource = "ExtendedContrastHypothesis";
constexpr uint32_t kUnderlinedText = 0xC;

// The sum of the run lengths over the number of runs; 0 without runs.
int64_t MeanRunLength(const CRLEImage& image) {
    int64_t sum = 0, runs = 0;
    const uint32_t* p = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) sum += RLEEnd(*p) - RLEStart(*p), ++runs;
    return runs > 0 ? sum / runs : 0;
}

}  // namespace

bool CExtendedContrastHypothesis::HasGrayData(const CQueuedPiece* pieces, int count) {
    if (count < 1 || pieces == nullptr) Mrw::GenerateInternalError(kSource, 35);
    for (int i = 0; i < count; ++i) {
        const CTopLevelLineImage* t = pieces[i].line ? pieces[i].line->GetContext() : nullptr;
        if (t == nullptr || !t->GetSharpenedLine()) return false;
    }
    return true;
}

bool CExtendedContrastHypothesis::IsWorthTrying(const CFragmentHypothesis& normal) {
    const SHypothesisStatistics& s = normal.stats;
    if (s.meanCharacterWeight <= 54) return false;
    switch (s.meanQualityClass) {
    case -1: return false;
    case 0: return s.modelScoreTotal > 5;
    case 1: return s.modelScoreTotal > 0;
    case 2: return s.modelScoreTotal > -5;
    default: Mrw::GenerateInternalError(kSource, 72);
    }
}

CRLEImage CExtendedContrastHypothesis::CutPieceFromVersion(const CQueuedPiece& piece, const CRLEImage& V,
                                                           Mrw::CPoint origin, int unit) {
    const CLine& line = *piece.line;
    if (V.IsEmpty() || piece.image.IsEmpty()) return CRLEImage();
    const int e = ScaleExponent(line);
    const int u = ToLineScale(unit, e);
    const CRLEImage S = e == 0 ? V : V.ScaleByPowerOfTwo(e);
    if (S.IsEmpty()) MRW_INTERNAL_ERROR();
    const int W0 = S.GetWidth(), H0 = S.GetHeight();
    const std::vector<SLineSegment>& segments = line.GetSegments();
    if (piece.segment < 0 || piece.segment >= int(segments.size())) MRW_INTERNAL_ERROR();
    const SLineSegment& seg = segments[size_t(piece.segment)];
    const CLineRequest& d = line.GetRequest();
    const int dx = d.originX - ToLineScale(origin.x, e), dy = d.originY - ToLineScale(origin.y, e);
    // A line offset vertically from the page-level image has no rows to cut.
    if (dy != 0) return CRLEImage();
    // The rectangle is kept inside the scaled image: what lies outside it holds no ink.
    Mrw::CRect R(seg.left + dx, 0, seg.right + d.reserved1 + dx, H0);
    if (!R.IntersectRect(R, Mrw::CRect(0, 0, W0, H0))) return CRLEImage();
    CRLEImage C = S.CropToRect(R);
    const int64_t H = R.Height();
    const int64_t bc = C.GetBlackPixelCount(), bp = piece.image.GetBlackPixelCount();
    if (bc < 2 * H && bp > 5 * H) return CRLEImage();
    if (bc == 0 || bp == 0) return CRLEImage();
    if (MeanRunLength(piece.image) - MeanRunLength(C) > u / 2) {
        C.DilateRight(u);
        const int over = R.right + u - W0;
        if (over > 0) C = C.CropToRect(Mrw::CRect(0, 0, C.GetWidth() - over, C.GetHeight()));
    }
    return C;
}

Mrw::CPtr<CLine> CExtendedContrastHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    const CLine& source = *piece.line;
    CTopLevelLineImage* t = source.GetContext();
    if (t == nullptr || !t->GetSharpenedLine()) Mrw::GenerateInternalError(kSource, 84);
    const std::vector<SLineSegment>& segments = source.GetSegments();
    if (piece.segment < 0 || piece.segment >= int(segments.size())) MRW_INTERNAL_ERROR();
    const SLineSegment& seg = segments[size_t(piece.segment)];
    CLineRequest desc = source.GetRequest();
    desc.originX += seg.left;
    desc.modeBits = uint8_t((desc.modeBits & ~(LF_BASE_FLAG | LF_CONTINUES)) | ((seg.flags & 1) ? LF_CONTINUES : 0));
    CTopLevelLineImage& contrast = *t->GetSharpenedLine();
    const CRLEImage& version = contrast.GetFilteredVersion(std::clamp(desc.reserved2, 0, 2));
    CRLEImage cut = CutPieceFromVersion(piece, version, contrast.GetPageOrigin(), 1);
    if (cut.IsEmpty()) return nullptr;
    if (desc.style & kUnderlinedText) {
        CUnderlineFinder finder(cut, desc.lineHeight, desc.baseInBand, desc.scale.numerator(), desc.scale.denominator(),
                                false);
        if (finder.FindUnderlines())
            cut = finder.GetImage();
        else
            desc.style &= ~kUnderlinedText;
    }
    Mrw::CPtr<CLine> line = FactoryLine(piece, desc, cut);
    if (!line) return nullptr;
    for (int k = 0; k < 5; ++k) {
        std::vector<CUnderlineCrossing>& to = line->SmallList(k);
        const std::vector<CUnderlineCrossing>& from = source.SmallList(k);
        to.insert(to.end(), from.begin(), from.end());
    }
    return HandOver(std::move(line));
}

}  // namespace FragmRec
