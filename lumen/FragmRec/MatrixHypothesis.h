// The dot-matrix hypothesis: a run read again with the gaps between the dots of matrix print
// filled, through a line the factory builds without the matrix line flag.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"

namespace FragmRec {

class CMatrixHypothesis : public CComplexHypothesis {
public:
    // variant: our matrix byte, 0 for ordinary print and 1 for draft-printer text, whose dots
    // stand further apart and are flooded over a longer distance.
    CMatrixHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags,
                      uint8_t variant)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags), m_variant(variant) {}

    // The flooded piece image as a prepared line; null when flooding leaves no ink.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    uint8_t Variant() const noexcept { return m_variant; }

private:
    uint8_t m_variant;
};

}  // namespace FragmRec
