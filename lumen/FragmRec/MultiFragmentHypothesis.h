// The multi-fragment hypothesis: a run read again with its segments broken at the word
// boundaries of a reference reading, through multi-fragment lines with forced breaks.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"
#include <vector>

namespace FragmRec {

class CMultiFragmentHypothesis : public CComplexHypothesis {
public:
    // Collects the break positions from reference (not kept): a normal hypothesis, or an
    // italic one holding exactly one. A normal reference with a slanted line, or an italic one
    // whose normal hypothesis reads at another slant, is an internal error.
    CMultiFragmentHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                             int32_t recognizerFlags, const CFragmentHypothesis& reference);

    struct SBreak {
        int32_t lineId;
        int32_t x;  // on the page
    };
    // The piece's own image, broken at the positions collected for its line.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    const std::vector<SBreak>& Breaks() const noexcept { return m_breaks; }

private:
    std::vector<SBreak> m_breaks;
    bool m_keep = false;
};

}  // namespace FragmRec
