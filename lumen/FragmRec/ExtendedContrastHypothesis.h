// The extended-contrast hypothesis: a run of a gray page read again from the bilevel image the
// page driver made from the line's gray data with its contrast extended.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "platform/Marrow/Rect.h"

namespace FragmRec {

class CExtendedContrastHypothesis : public CComplexHypothesis {
public:
    CExtendedContrastHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                int32_t recognizerFlags)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags) {}

    EHypothesisKind Kind() const override { return EHypothesisKind::ExtendedContrast; }
    // Whether the page-level image of every piece's line links a contrast-extended one (a count
    // below 1 is an internal error).
    static bool HasGrayData(const CQueuedPiece* pieces, int count);
    // Whether a normal reading's statistics make another try worthwhile.
    static bool IsWorthTrying(const CFragmentHypothesis& normal);
    // The piece cut from the contrast-extended image (its underline taken out on underlined
    // text) as a line of the factory's class; null when the cut loses the piece's ink.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    // The piece's columns of version image V (at the page-level scale, its corner at origin),
    // at the piece line's scale, its strokes widened by the unit when they came out thinner
    // than the piece's; the empty image when the cut is empty, offset vertically or without ink.
    static CRLEImage CutPieceFromVersion(const CQueuedPiece& piece, const CRLEImage& V, Mrw::CPoint origin, int unit);
};

}  // namespace FragmRec
