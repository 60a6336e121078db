#include "lumen/FragmRec/MatrixHypothesis.h"

#include <algorithm>

#include "lumen/FragmRec/PieceLines.h"
#include "lumen/page/FloodingAnalyzer.h"

namespace FragmRec {

Mrw::CPtr<CLine> CMatrixHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    if (piece.image.IsEmpty()) return nullptr;
    CLineRequest r = PieceRequest(piece);
    r.modeBits &= uint8_t(~0x8);
    // Our flooding distance: a fifteenth of the letter height for ordinary print, a tenth for
    // draft-printer dots, at least one pixel.
    CFloodingAnalyzer flood;
    flood.image = piece.image;
    flood.baseLength = piece.line->GetLetterHeight();
    flood.ratio = Mrw::rational(std::max(1, flood.baseLength / (m_variant != 0 ? 10 : 15)), 1);
    flood.Flood();
    return FactoryLine(piece, r, flood.image);
}

}  // namespace FragmRec
