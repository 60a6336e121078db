// Lines of fixed-pitch text: every character stands in a cell of one pitch. The line looks
// for the pitch grid before it is cut; with a grid its gaps are classified against the cells
// and the cell boundaries are offered as cuts, without one it refuses to prepare and the
// factory reads it as typeset text. The grid-markup line is the kind whose description
// promises a grid.
#pragma once

#include <memory>

#include "lumen/page/GapsPeriodFinder.h"
#include "lumen/page/RasterLine.h"

class CMonospaceLine : public CRasterLine {
public:
    // The description must carry the monospace flag (internal error otherwise). state: the
    // page's, which must outlive the line; null gives the line a state of its own.
    CMonospaceLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
                   SMonospacePageState* state);
    ~CMonospaceLine() override;

    // False unless the line is read on a pitch grid.
    bool ClassifyGaps() override;
    void FilterCutCandidates(CCutFinder& finder) const override;
    bool SplitsAtSpaces() const override { return true; }

    // The grid search of the kind; hint: a pitch in inches, 0/1 for none. Null: no grid.
    virtual std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(Mrw::rational hint) = 0;
    // The largest plausible pitch of the kind, in pixels.
    virtual int GetMaxPitch() const = 0;

    // Null before the grid is found.
    const CGapsPeriodFinder* GetGrid() const { return m_grid.get(); }
    int GetRoundedPitch() const { return m_pitch; }
    int GetTolerance() const { return m_tolerance; }
    // The k-th boundary of the grid, which must exist (internal error otherwise).
    int GetCellBoundary(int k) const;
    // A wide search is made while fewer than three long lines of the page found no grid, and
    // always on a grid-markup line.
    bool IsPitchSearchAllowed() const;
    const SMonospacePageState& GetPageState() const { return *m_state; }

    // Steps of the gap analysis, public for the tests.
    bool LooksProportional() const;
    bool BuildPitchGrid();
    void ClassifyGapsOnGrid();
    // Whether the white from the start of gap i to the end of gap j is a space on the grid.
    bool IsSpaceRun(int i, int j, int tolerance) const;
    // Whether the ink between gap j and gap j + 1 is narrower than a third of the letter
    // height and cannot be parted cleanly.
    bool IsNarrowPieceAfter(int j) const;
    // Whether the ink between columns x0 and x1 can be parted by a clean cut that lies wholly
    // right of x0 and left of x1 (our stand-in for the bound search between two cuts).
    bool HasCleanCutBetween(int x0, int x1) const;
    // The ink of the line between its margins: from the first gap's start to the last gap's
    // end, less the gaps.
    int GetTotalGapLength() const;

protected:
    // The finder over this line's gaps with the line's resolution.
    std::unique_ptr<CGapsPeriodFinder> MakeFinder(int minGap) const;

    std::unique_ptr<CGapsPeriodFinder> m_grid;
    int m_pitch = 0;
    int m_tolerance = 3;

private:
    SMonospacePageState m_ownState;
    SMonospacePageState* m_state;
};

// A line whose description promises a grid (the grid-markup flag): no proportional or size
// test, and a pitch anywhere from 4 pixels to five letter heights.
class CMonospaceMarkupLine : public CMonospaceLine {
public:
    using CMonospaceLine::CMonospaceLine;
    std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(Mrw::rational hint) override;
    int GetMaxPitch() const override { return 5 * GetLetterHeight(); }
};
