// Typewriter text: a pitch between 95 and 107 thousandths of an inch, searched first in a
// narrow window about the hint.
#pragma once

#include "lumen/page/MonospaceLine.h"

class CTypewriterLine : public CMonospaceLine {
public:
    // The description must carry the monospace and the typewriter flags (internal error).
    CTypewriterLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
                    SMonospacePageState* state);
    std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(Mrw::rational hint) override;
    // The resolution times 107/1000, rounded up.
    int GetMaxPitch() const override;

    static constexpr Mrw::rational kMinPitch{95, 1000};
    static constexpr Mrw::rational kMaxPitch{107, 1000};
    // Whether a pitch in inches is a typewriter's: kMinPitch to kMaxPitch, both inclusive.
    static bool IsTypewriterPitch(Mrw::rational pitch) { return kMinPitch <= pitch && pitch <= kMaxPitch; }
};
