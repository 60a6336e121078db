#include "lumen/FragmRec/StretchHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {

CStretchHypothesis::CStretchHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                       int32_t recognizerFlags, const Mrw::rational& ratio)
    : CComplexHypothesis(leftContext, pieces, count, (recognizerFlags & ~1) | 8), m_ratio(ratio) {
    if (ratio.numerator() < 1) MRW_INTERNAL_ERROR();
}

Mrw::rational CStretchHypothesis::GetScale() const { return CComplexHypothesis::GetScale() * m_ratio; }

Mrw::CPtr<CLine> CStretchHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    if (piece.image.IsEmpty()) return nullptr;
    const int64_t W = piece.image.GetWidth(), n = m_ratio.numerator(), d = m_ratio.denominator();
    const int64_t width = (2 * W * d + n) / (2 * n);
    if (width < 1 || width > RLE_MAX_SIZE) return nullptr;
    const CRLEImage image = width == W ? piece.image : piece.image.Stretch(int(width), piece.image.GetHeight());
    CLineRequest r = PieceRequest(piece);
    if (width != W && r.resolution.numerator() > 0) r.resolution *= Mrw::rational(width, W);
    return FactoryLine(piece, r, image);
}

}  // namespace FragmRec
