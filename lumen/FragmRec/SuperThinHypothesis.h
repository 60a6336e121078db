// The super-thin hypothesis: a run read again with its strokes thinned by a fifteenth of the
// letter height, for print too heavy for the patterns.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"

namespace FragmRec {

class CSuperThinHypothesis : public CComplexHypothesis {
public:
    CSuperThinHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags) {}

    EHypothesisKind Kind() const override { return EHypothesisKind::SuperThin; }
    // The piece image thinned, as a prepared multi-fragment line; null when the letter height
    // gives no thinning or when the thinned image is empty.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    int32_t Passes() const noexcept { return m_passes; }

private:
    int32_t m_passes = 0;
};

}  // namespace FragmRec
