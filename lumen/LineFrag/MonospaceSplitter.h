// The splitter of fixed-pitch lines: it knows the line's pitch grid. A cut on a grid boundary
// is strong and every arc into it is accepted; the next cut is looked for near the next
// boundary, and the boundaries themselves are offered as cuts.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/RasterImageSplitter.h"

class CMonospaceLine;

class CMonospaceSplitter : public CRasterImageSplitter {
public:
    enum : uint32_t {
        GF_OnGrid = 0x3,      // both bits: the cut lies on a grid boundary
        GF_GapAtNext = 0x4,   // a gap lies within the tolerance of the next boundary
        GF_Mark3 = 0x8,
    };
    static constexpr int kNoBoundaryBefore = -32768;
    static constexpr int kNoBoundaryAfter = 32767;

    // The fragment's line must be a monospace line with its grid (internal error otherwise).
    CMonospaceSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    CGLDArc* CreateDefaultArc() override;
    bool CheckArc(CGLDArc& arc) override;
    void OnArcAccepted(CGLDArc& arc) override;
    // 2 on the grid, else 1.
    int GetCutStrength() const override { return IsOnGrid() ? 2 : 1; }
    void ProcessFragment(CImageRecognizer& arc) override;
    void AddArcsBefore() override;
    void AddArcsAfter() override;
    void UpdateSearchLimits() override;

    bool IsOnGrid() const { return (m_gridFlags & GF_OnGrid) == GF_OnGrid; }
    uint32_t GetGridFlags() const { return m_gridFlags; }
    int GetPreviousBoundary() const { return m_previous; }
    int GetNextBoundary() const { return m_next; }
    int GetTolerance() const { return m_tolerance; }

private:
    const CMonospaceLine& Line() const;
    // The gap whose white lies nearest column x: the first gap ending right of x, or the one
    // before it when x is closer to that one's end; -1 without gaps.
    int NearestGap(int x) const;
    // A vertical cut at x when x lies within the search limits, right of this cut and no
    // arc's target already covers it.
    void OfferVerticalCut(int x);
    static const CMonospaceSplitter* AsMonospace(const CGLDVertex* v);

    int32_t m_previous = kNoBoundaryBefore;
    int32_t m_next = kNoBoundaryAfter;
    int32_t m_tolerance = 2;
    uint32_t m_gridFlags = 0;
};
