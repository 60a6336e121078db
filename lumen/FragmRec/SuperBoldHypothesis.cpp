#include "lumen/FragmRec/SuperBoldHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"

namespace FragmRec {

Mrw::CPtr<CLine> CSuperBoldHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    const int k = piece.line->GetLetterHeight() / 15;
    if (k == 0 && m_passes == 0) return nullptr;
    ++m_passes;
    if (piece.image.IsEmpty()) return nullptr;
    // Thickening grows the strokes by k to the right and downwards: the image keeps its origin
    // and its rows below the base line grow by k.
    CRLEImage image = piece.image.DilateDown(k);
    image.DilateRight(k);
    CLineRequest r = PieceRequest(piece);
    r.baseInBand += k;
    r.reserved1 += k;
    r.positionBits |= 0x10;
    return ProcessedLine(piece, r, image);
}

}  // namespace FragmRec
