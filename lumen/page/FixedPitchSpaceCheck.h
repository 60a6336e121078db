// Whether the recognized characters of a read line stand on a regular pitch grid, so that the
// spaces found agree with the grid and the ordinary space correction can be skipped.
//
// Works over a small view of the context line's fragments (IFixedPitchLine), which context
// analysis implements. Our rules where the check is open:
// - the search range is the mean advance plus or minus the larger of three deviations and a
//   twentieth of the mean;
// - the finder's grid lines run through the characters (its intervals are the fragments), so a
//   cell is the pitch centred on a grid line; a fragment lies within a cell when it lies within
//   the cell of the grid line nearest its middle, widened by the position tolerance at both ends;
// - a narrow neighbour of a space (a grapheme of "FixedPitchNarrowGraphemes") passes the cell
//   check when the grid line nearest the space's middle is neither neighbour's: a whole cell is
//   free between them;
// - the marks, the fragments' own tests and the style marks are the view's;
// - an advance is taken only where no space mark lies on either side of the fragment (its
//   measure spans both neighbours: across a space it would be a pitch and a half, and a line of
//   ordinary words would never count as regular).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/page/GridPeriodFinder.h"
#include "platform/Marrow/Rational.h"

// One fragment of the context line as the check reads it.
struct SFixedPitchFragment {
    int left = 0, right = 0;
    bool spaceAfter = false;        // the two space-mark words differ
    bool singleCharacters = false;  // both recorded variants stand for single characters
    int leftGrapheme = 0;           // the grapheme of the variant a space after it refers to
    int rightGrapheme = 0;          // ... a space before it refers to
};

class IFixedPitchLine {
public:
    virtual ~IFixedPitchLine() = default;
    virtual int GetFragmentCount() const = 0;
    virtual SFixedPitchFragment GetFragment(int i) const = 0;
    virtual uint32_t GetTextType() const = 0;
    // Pixels added to the distance between two fragments (the size value scaled by the line).
    virtual int GetSpaceWidening() const { return 0; }
    // Receives the pitch found, -1/1 when none.
    virtual void SetPitch(Mrw::rational pitch) = 0;
    // Whether both variants the space after fragment i refers to lie in their fragments'
    // variant ranges.
    virtual bool VariantsInRange(int i) const { (void)i; return true; }
    // The fragment's mark (flag bit 1 set and bit 2 clear) and its own yes/no test.
    virtual bool IsMarked(int i) const { (void)i; return false; }
    virtual bool Test(int i) const { (void)i; return false; }
    virtual bool HasStyleMarks(int i) const { (void)i; return false; }
    // The space after fragment i is confirmed: decision value 3, the marks around it updated.
    virtual void ConfirmSpace(int i) = 0;
};

class CFixedPitchSpaceCheck {
public:
    // size: the widest fragment that still counts as one character (> 0); the view must
    // outlive the check.
    CFixedPitchSpaceCheck(IFixedPitchLine& line, int size);

    // Whether the line is on a regular grid whose cells agree with every marked space:
    // FindPitch, then SpacesFitPitch.
    bool Check();
    // Whether the characters stand on a regular grid; hands the line the pitch found (-1/1 when
    // none) and keeps the grid.
    bool FindPitch();
    // Whether every marked space agrees with the grid FindPitch found (false without one);
    // confirms each space it passes.
    bool SpacesFitPitch();

    // Step by step, for the tests.
    bool ComputeAdvanceStatistics();
    Mrw::rational GetMeanAdvance() const { return m_mean; }
    Mrw::rational GetDeviation() const { return m_deviation; }
    int GetRoundedPitch() const { return m_pitch; }
    const std::vector<CGridSegment>& GetIntervals() const { return m_intervals; }
    void BuildIntervals();

private:
    bool InCell(int left, int right) const;
    int NearestLine(int x) const;

    IFixedPitchLine& m_line;
    int m_size;
    Mrw::rational m_mean{0}, m_deviation{0};
    std::vector<CGridSegment> m_intervals;
    std::unique_ptr<CGridPeriodFinder> m_grid;
    int m_pitch = 0;
};
