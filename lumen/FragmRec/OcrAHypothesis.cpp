#include "lumen/FragmRec/OcrAHypothesis.h"

#include "lumen/FragmRec/PieceLines.h"

namespace FragmRec {

Mrw::CPtr<CLine> COcrAHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    CLineRequest r = PieceRequest(piece);
    r.style |= LT_OCR_A;
    return FactoryLine(piece, r, piece.image);
}

}  // namespace FragmRec
