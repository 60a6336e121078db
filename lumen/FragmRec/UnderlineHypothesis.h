// The underline hypothesis: a run read again with the underline (or strike line) taken out of
// each piece image, the cut crossings handed to the new line's small lists.
#pragma once

#include <vector>

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "lumen/page/UnderlineFinder.h"


namespace FragmRec {

class CUnderlineHypothesis : public CComplexHypothesis {
public:
    // keepMarks keeps more of the marks beside the line and runs no marking test.
    CUnderlineHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags,
                         bool keepMarks);

    // The piece image without its underline, as a line of the factory's class; null when the
    // piece shows none.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;
    // Whether the reading holds up as underlined text: a marking test marked the line, and the
    // underline was long enough or the reading is good.
    bool IsUnderlineConfirmed() const;
    bool Found() const noexcept { return m_found; }
    bool LongEnough() const noexcept { return m_longEnough; }

private:
    bool m_found = false;
    bool m_longEnough = true;
    bool m_noMark = false;
    bool m_keepMarks;
};

// Whether the crossings go to the first small list instead of the second: the cut records,
// classified, of a finder run over a source image of sourceWidth x sourceHeight, for a source
// line with lineFlags and the new line.
bool UnderlineGoesToFirstList(const CUnderlineFinder& finder, uint32_t lineFlags, int sourceWidth, int sourceHeight,
                              const CLine& newLine);
// The second small list cleaned of crossings that belong to no underline, for a piece P wide
// at letter height h.
void CleanUnderlineList(std::vector<CUnderlineCrossing>& list, int P, int h);

}  // namespace FragmRec
