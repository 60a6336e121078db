// The stretch hypothesis: a run read again with its piece images scaled in width by a ratio
// n/d (the new width is W d / n), for print set wider or narrower than the patterns. Its
// text-recognizer part runs with recognizer flag bit 0 cleared and bit 3 set.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "platform/Marrow/Rational.h"

namespace FragmRec {

class CStretchHypothesis : public CComplexHypothesis {
public:
    // A ratio whose numerator is below 1 is an internal error.
    CStretchHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags,
                       const Mrw::rational& ratio);

    // The line scale times the ratio.
    Mrw::rational GetScale() const override;
    // The piece image stretched, as a prepared line of a resolution scaled with it.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    const Mrw::rational& Ratio() const noexcept { return m_ratio; }

private:
    Mrw::rational m_ratio;
};

}  // namespace FragmRec
