#include "lumen/FragmRec/PieceLines.h"

#include "platform/Marrow/Exception.h"

namespace FragmRec {

SSegmentReference ReferenceOf(const CQueuedPiece& piece) {
    SSegmentReference r;
    r.line = piece.line;
    r.segment = piece.segment;
    r.flags = uint8_t(piece.flags & 0xFF);
    r.x = piece.originX;
    r.y = piece.originY;
    return r;
}

CLineRequest PieceRequest(const CQueuedPiece& piece) {
    CLineRequest r = MoveRequestToSegment(ReferenceOf(piece), piece.originX);
    r.modeBits &= uint8_t(~LF_BASE_FLAG);
    return r;
}

Mrw::CPtr<CLine> FactoryLine(const CQueuedPiece& piece, const CLineRequest& request, const CRLEImage& image) {
    if (image.IsEmpty() || image.GetBlackPixelCount() == 0) return nullptr;
    CLineFactory factory;
    Mrw::CPtr<CLine> line = factory.CreateLine(request, image, piece.line->GetContext());
    if (!line) MRW_INTERNAL_ERROR();
    return HandOver(std::move(line));
}

Mrw::CPtr<CLine> ProcessedLine(const CQueuedPiece& piece, const CLineRequest& request, const CRLEImage& image) {
    if (image.IsEmpty() || image.GetBlackPixelCount() == 0) return nullptr;
    Mrw::CPtr<CLine> line(new CMultiFragmentLine(ReferenceOf(piece), request, image));
    if (!line->Prepare()) return nullptr;
    return HandOver(std::move(line));
}

Mrw::CPtr<CLine> HandOver(Mrw::CPtr<CLine> line) {
    if (line && line->RefCount() != 1) MRW_INTERNAL_ERROR();
    return line;
}

}  // namespace FragmRec
