// The OCR-A hypothesis: a run read again as the OCR-A face, through a line the factory builds
// with the OCR-A text type.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"

namespace FragmRec {

class COcrAHypothesis : public CComplexHypothesis {
public:
    COcrAHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags)
        : CComplexHypothesis(leftContext, pieces, count, recognizerFlags) {}

    // The piece image unchanged, as a prepared line of OCR-A text.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
};

}  // namespace FragmRec
