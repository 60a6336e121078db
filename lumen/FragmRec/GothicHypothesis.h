// The gothic hypothesis: a run read again as gothic (broken-script) print, through a line the
// factory builds with the gothic text type.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"

namespace FragmRec {

class CGothicHypothesis : public CComplexHypothesis {
public:
    CGothicHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags) {}

    // The piece image unchanged, as a prepared line of gothic text.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
};

}  // namespace FragmRec
