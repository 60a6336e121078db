// The pitch grid of a fixed-pitch line: the line's white gaps as the intervals of the grid
// period search, and the cell boundaries of the grid found.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/page/GapFinder.h"
#include "lumen/page/GridPeriodFinder.h"
#include "platform/Marrow/Rational.h"

class CGapsPeriodFinder : public CGridPeriodFinder {
public:
    // Takes the gaps of a list of more than two records: every gap at least minGap wide and
    // both margins, merged with the previous entry when less than minGap of ink parts them.
    // A negative minGap is an internal error; a zero resolution denominator counts as 1. Keeps
    // no reference to gaps.
    CGapsPeriodFinder(const std::vector<CGap>& gaps, int minGap, int resolutionNum, int resolutionDen);

    // The range in pixels; marks every entry wider than the floor of low as wide (a break of
    // the grid's pieces).
    void SetSearchRange(Mrw::rational low, Mrw::rational high);
    // The range in inches, converted with the resolution.
    void SetSearchRangeInches(Mrw::rational low, Mrw::rational high);
    // hint - 1/1000 .. hint + 1/1000 inch.
    void SetSearchWindow(Mrw::rational hint);
    // The search in the range set; on success counts the boundaries up to the line's right end.
    bool Find(int mode);

    int GetBoundaryCount() const { return m_boundaryCount; }
    // The k-th boundary (k >= 0): a stored grid position, or the regular grid beyond them.
    int GetCellBoundary(int k) const;
    // The first boundary at or right of x, the last at or left of x; -1 when there is none.
    int FindBoundaryAfter(int x) const;
    int FindBoundaryBefore(int x) const;
    // The period in inches; a zero resolution is the rational's divide-by-zero error.
    Mrw::rational GetPitchInInches() const;
    Mrw::rational GetPitch() const { return GetBestPeriod(); }
    const std::vector<CGridSegment>& GetEntries() const { return m_entries; }

private:
    std::vector<CGridSegment> m_entries;
    int m_boundaryCount = 0;
    Mrw::rational m_resolution;
};
