// The raster line: the preparation every line kind runs, its segments (the pieces between
// word spaces and around leaders), the image of a range of segments, and the hand-over of a
// segment to the fragmentation, which installs its creator at start-up.
//
// Other names the rest of the module uses: GetCellsImage (GetSegmentImage), CreateFragment
// (CreateSegmentFragment), Segment (ClassifyGaps), AllowsCellSplitting (SplitsAtSpaces),
// cells (segments), auxiliary block items (leaders).
#pragma once

#include <memory>
#include <vector>

#include "lumen/page/GraphBound.h"
#include "lumen/page/LeaderFinder.h"
#include "lumen/page/Line.h"

class CRasterLine;

// Makes the line fragment of one segment; installed once by the fragmentation at start-up.
using SegmentFragmentCreator = Mrw::CPtr<Mrw::IObject> (*)(CRasterLine& line, int segment);
void SetSegmentFragmentCreator(SegmentFragmentCreator creator);
SegmentFragmentCreator GetSegmentFragmentCreator();

class CRasterLine : public CLine {
public:
    CRasterLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);
    ~CRasterLine() override;

    bool Prepare() override;
    // With the x of the first dot or underscore leader as the right limit of the search.
    bool EstimateBaseLines(int& first, int& second) override;

    // The image of the segments first .. last; the whole line's own image (and dx 0) when they
    // cover it. dx: the column of the result's left edge in the line image. A range outside the
    // segments is an internal error.
    CRLEImage GetSegmentImage(int first, int last, int& dx) const;
    // The segment's fragment from the installed creator; a segment outside this line, or no
    // creator installed, is an internal error.
    Mrw::CPtr<Mrw::IObject> CreateSegmentFragment(int segment);
    // True when no cell is to be made of the columns [x0, x1): our rule is that a range without
    // ink is no cell; narrow halves the gap width that still counts as clean.
    bool TestCellRange(int x0, int x1, bool narrow) const;
    // The segments from the kind-0 gaps and the leaders; the walk is ours: a segment is the
    // inked columns between two consecutive kind-0 gaps, and each leader cuts out a segment of
    // its own whose character is known.
    void BuildCells();
    // Whether a cut after the segment is allowed (its flag bit 0), for every segment but the
    // last: not before a known character whose value is 0, nor after a segment that holds a
    // real gap (a space, or a gap of positive span at least the minimal cut width wide).
    bool CutAfterAllowed(const SLineSegment& segment, const SLineSegment& next) const;

    // The mean span of the inner gaps with span in [0, limit), rounded half away from zero
    // (1 when there is none), then at most (h + 3) / 6, at least h / 15 and at least 2.
    static int EstimateMeanIntervalLength(const CLine& line, int limit);

    // Columns where the line must part, set before Prepare by the line kinds that force breaks
    // (empty otherwise): every inner gap holding one becomes a word space before the segments
    // are built, and the line is parted at its word spaces even when it does not split at
    // spaces.
    void SetForcedBreaks(std::vector<int> columns) { m_forcedBreaks = std::move(columns); }
    const std::vector<int>& GetForcedBreaks() const { return m_forcedBreaks; }
    // Makes every inner gap that holds a forced break a word space.
    void ForcedBreaksToSpaces();

    const std::vector<SLeader>& GetLeaders() const { return m_leaders; }
    const CGraphBound* GetGraphBound() const { return m_bound.get(); }
    // Leaders are searched unless the recognition parameters switch them off (flag 0x100).
    static bool LeadersSwitchedOff();

protected:
    std::unique_ptr<CGraphBound> m_bound;
    std::vector<SLeader> m_leaders;
    bool m_leadersFound = false;
    std::vector<int> m_forcedBreaks;
};
