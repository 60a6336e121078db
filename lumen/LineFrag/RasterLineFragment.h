// The line fragments of a raster line: the raster line fragment, whose graph its splitters
// grow from the segment's first cut (with space arcs across wide gaps added afterwards), and
// the trivial fragment of a segment whose character is known beforehand, whose graph is one
// arc long. The installed segment-fragment creator of the raster line makes them.
#pragma once

#include <vector>

#include "lumen/LineFrag/LineFragment.h"
#include "lumen/page/GapFinder.h"

namespace LineFrag {

// The splitter classes a raster line fragment chooses from.
enum class ESplitterKind { Teach, FirstPass, SecondPass, Gothic, Italic, Monospace, Index };
// The first matching row of the choice: training first, then the text-type flags (0x20000
// gothic, 0x1 italic, a monospace markup line, 0x400 index, 0x8000 and 0x10000 magnetic
// fonts, 0x10 monospace); secondPass chooses the second column.
ESplitterKind ChooseSplitter(uint32_t modeFlags, uint32_t textType, bool monospaceMarkupLine);

// The inner gaps of a line that get a space arc: not the first or the last gap, at least
// minimalSpace wide; wide when at least wideSpace wide and flagged as a sure space.
struct SSpaceGap {
    int gap;
    bool wide;
};
std::vector<SSpaceGap> SpaceArcGaps(const std::vector<CGap>& gaps, int minimalSpace, int wideSpace);

// Makes the fragment of a segment: a trivial one when its character is known, else a raster
// line fragment. Checks that the piece belongs to line.
Mrw::CPtr<CLineFragment> CreateSegmentFragment(CRasterLine& line, CLeftContext* leftContext, const CQueuedPiece& piece,
                                               uint32_t modeFlags, CLineFragment* reference);

}  // namespace LineFrag

class CRasterLineFragment : public CLineFragment {
public:
    CRasterLineFragment(const CQueuedPiece& piece, CLeftContext* leftContext, uint32_t modeFlags,
                        CLineFragment* reference);

    CImageSplitter* CreateSplitter() override;
    void Build() override;
    // On the line's first fragment (mode word 1): the line's stored drop capital, when it has
    // one, becomes a predefined arc from a new first vertex at its left edge to the old one.
    void InsertDropCapitalArc();
    // Adds the space arcs across the wide gaps of the graph.
    void InsertSpaceArcs();
    LineFrag::ESplitterKind GetSplitterKind() const;

private:
    // The first vertex of a stretch that starts at cut (FragmentStretches.h).
    CImageSplitter* CreateSplitterAt(const CGraphBound& cut, int baseLine);
    // Grows the graph from the segment's first cut to its end in stretches that fit the work
    // limit (FragmentStretches.h).
    void GrowInStretches();
};

class CTrivialFragment : public CLineFragment {
public:
    using CLineFragment::CLineFragment;
    CImageSplitter* CreateSplitter() override;
    void Build() override;
};
