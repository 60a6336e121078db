// What the complex hypotheses share when they build a new line for a queued piece: the segment
// reference of the piece, the source description moved onto the piece, and the hand-over of a
// prepared line.
#pragma once

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/page/Line.h"
#include "lumen/page/MultiFragmentLine.h"

namespace FragmRec {

// The piece's line, segment, flag byte and image origin.
SSegmentReference ReferenceOf(const CQueuedPiece& piece);
// The source description moved onto the piece image: word 3 += its x origin, word 4 += its y
// origin dy, words 5, 7 and 8 -= dy, line flag bit 0 cleared and bit 2 = bit 0 of the
// segment's flags.
CLineRequest PieceRequest(const CQueuedPiece& piece);
// A prepared line of the class the description's text type chooses, from the line factory
// with the source line's page-level image; null for an image without rows or ink.
Mrw::CPtr<CLine> FactoryLine(const CQueuedPiece& piece, const CLineRequest& request, const CRLEImage& image);
// A prepared multi-fragment line over a processed image; null for an image without ink or
// when the preparation fails.
Mrw::CPtr<CLine> ProcessedLine(const CQueuedPiece& piece, const CLineRequest& request, const CRLEImage& image);
// A line handed over must be held only by the caller (internal error otherwise).
Mrw::CPtr<CLine> HandOver(Mrw::CPtr<CLine> line);

}  // namespace FragmRec
