#include "lumen/FragmRec/SuperThinHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"

namespace FragmRec {

Mrw::CPtr<CLine> CSuperThinHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    const int k = piece.line->GetLetterHeight() / 15;
    if (k == 0) return nullptr;
    ++m_passes;
    if (piece.image.IsEmpty()) return nullptr;
    int dy = 0, dx = 0, dy2 = 0, dx2 = 0;
    CRLEImage image = piece.image.ErodeDown(k, dy, dx);
    if (image.IsEmpty()) return nullptr;
    image.ErodeRight(k, dy2, dx2);
    if (image.IsEmpty()) return nullptr;
    // The erosion trims the image: its origin moves by what was trimmed.
    CLineRequest r = PieceRequest(piece);
    r.originX += dx + dx2;
    r.originY += dy + dy2;
    r.baseInBand -= dy + dy2;
    r.positionBits |= 0x10;
    return ProcessedLine(piece, r, image);
}

}  // namespace FragmRec
