#include "lumen/FragmRec/GothicHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"

namespace FragmRec {

Mrw::CPtr<CLine> CGothicHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    CLineRequest r = PieceRequest(piece);
    r.style |= 0x20000;
    return FactoryLine(piece, r, piece.image);
}

}  // namespace FragmRec
