// Draft-printer text: three pitch ranges (10, 12 and about 17 characters an inch), a stricter
// second stage, and a second try over a coarser gap list.
#pragma once

#include "lumen/page/MonospaceLine.h"

class CDraftPrinterLine : public CMonospaceLine {
public:
    // The description must carry the monospace and the draft-printer flags (internal error).
    CDraftPrinterLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
                      SMonospacePageState* state);
    std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(Mrw::rational hint) override;
    // The resolution times 1/10, rounded up.
    int GetMaxPitch() const override;

    struct SRange {
        Mrw::rational low, high;  // inches, both inclusive
    };
    static constexpr SRange kRanges[3] = {{{95, 1000}, {105, 1000}}, {{95, 1200}, {105, 1200}}, {{2, 35}, {1, 16}}};
    // The index of the range holding a pitch in inches, -1 for none.
    static int RangeOf(Mrw::rational pitch);
    // Whether the gap entries lie farther apart on average (from the first entry's end to the
    // last one's start, per entry) than two of the widest cells of range 0 at the resolution:
    // only then is the mode that counts the gaps, not the cells, tried last.
    static bool GapsAreSparse(const std::vector<CGridSegment>& entries, Mrw::rational resolution);
    // The range search over one finder.
    bool SearchRanges(CGapsPeriodFinder& finder, Mrw::rational hint) const;
};
