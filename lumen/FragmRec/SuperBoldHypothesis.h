// The super-bold hypothesis: a run read again with its strokes thickened by a fifteenth of the
// letter height, for print too thin for the patterns.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"

namespace FragmRec {

class CSuperBoldHypothesis : public CComplexHypothesis {
public:
    CSuperBoldHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags) {}

    // The piece image thickened, as a prepared multi-fragment line; null when the letter height
    // gives no thickening on the first build, or when the thickened image is empty.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    int32_t Passes() const noexcept { return m_passes; }

private:
    int32_t m_passes = 0;
};

}  // namespace FragmRec
