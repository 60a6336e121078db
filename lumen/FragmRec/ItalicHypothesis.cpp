#include "lumen/FragmRec/ItalicHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"
#include "lumen/page/ItalicLine.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {

CItalicHypothesis::CItalicHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                     int32_t recognizerFlags, const Mrw::rational& slant)
    : CComplexHypothesis(leftContext, pieces, count, (recognizerFlags & ~1) | 8), m_slant(slant) {}

Mrw::CPtr<CLine> CItalicHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    if (piece.image.IsEmpty()) return nullptr;
    CRLEImage sheared = piece.image;
    sheared.Detach();
    int left = 0;
    // Rows move right by their row times the slant, which stands right-leaning strokes up.
    sheared.Shear(-m_slant.numerator(), m_slant.denominator(), left, nullptr, 0);
    if (sheared.IsEmpty()) return nullptr;
    Mrw::CPtr<CLine> line(new CItalicLine(ReferenceOf(piece), left, m_slant, sheared));
    if (!line->Prepare()) MRW_INTERNAL_ERROR();
    return HandOver(std::move(line));
}

}  // namespace FragmRec
