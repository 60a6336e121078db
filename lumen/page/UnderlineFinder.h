// Long thin horizontal lines (underlines, strike lines) found in a bilevel line or piece image
// and cut out of it without cutting the character strokes that cross or touch them.
//
// The cut works on the transpose of the image, where every image column is a line of vertical
// runs: inside the band a line occupies, a vertical run no longer than the line's thickness
// plus a tolerance is line and goes, a longer one is a stem crossing the line and stays.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

// A run of adjacent image columns in which something was removed: [first, end) and the sum over
// its columns of the removed vertical extent.
struct CUnderlineCrossing {
    int32_t first = 0;
    int32_t end = 0;
    int32_t amount = 0;
    friend bool operator==(const CUnderlineCrossing&, const CUnderlineCrossing&) = default;
};

// One removal: the band rows [bandTop, bandBottom) and image columns [columnFirst, columnEnd),
// the class ClassifyCut gives it (-1 until then) and its crossings in image columns.
struct CUnderlineCut {
    int32_t bandTop = 0;
    int32_t columnFirst = 0;
    int32_t bandBottom = 0;
    int32_t columnEnd = 0;
    int32_t cutClass = -1;
    std::vector<CUnderlineCrossing> crossings;
};

// A connected part of the long runs clipped to a zone: its rectangle and black pixel count
// (the two further counters add up when pieces join).
struct CUnderlinePiece {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t pixels = 0;
    int32_t counter2 = 0, counter3 = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // ceil(pixels / width); 0 for a piece without width.
    int32_t Thickness() const { return Width() > 0 ? int32_t((int64_t(pixels) + Width() - 1) / Width()) : 0; }
};

struct CUnderlineZone {
    Mrw::CRect rect;
    std::vector<CUnderlinePiece> pieces;
};

class CUnderlineFinder {
public:
    // word11 / word12 (rounded) is the line's measure read by the separation test; the line
    // filter passes 1 and 1. keepMarks keeps more of the marks near the line (smaller gap
    // tolerance, healing of the band, the full-width search).
    CUnderlineFinder(const CRLEImage& image, int letterHeight, int baseLine, int word11, int word12, bool keepMarks);

    // One zone over the whole image, then the search.
    bool FindUnderlines();
    // Filter mode: rectangles narrower than 4h are cleared, the others searched as zones.
    bool FindUnderlinesInZones(const std::vector<Mrw::CRect>& rectangles);
    // Filter mode: only the clearing of the narrow rectangles.
    bool ClearNarrowZones(const std::vector<Mrw::CRect>& rectangles);

    // The marking tests over the pieces the zones hold after the search.
    bool HasLowUnderline() const;
    bool HasStrikeLine() const;
    // The union length of the pieces' column ranges, summed over the zones.
    int32_t GetUnderlineLength() const;
    // False when some piece reaches the image's bottom.
    bool NoPieceReachesBottom() const;
    // Keeps the crossings that a piece supports and answers the cut's class (0 to 4), which it
    // also stores in the cut.
    int32_t ClassifyCut(CUnderlineCut& cut) const;

    const CRLEImage& GetImage() const { return m_image; }
    std::vector<CUnderlineCut>& Cuts() { return m_cuts; }
    const std::vector<CUnderlineCut>& Cuts() const { return m_cuts; }
    const std::vector<CUnderlineZone>& Zones() const { return m_zones; }
    int32_t MinimumStroke() const { return m_minStroke; }
    int32_t LargestGap() const { return m_largestGap; }

    enum class ECutMode { wholeRuns, partial };
    // The removal of the vertical runs inside band rows [bandTop, bandBottom) of image columns
    // [first, end) no longer than maxLength; the working copy is made when still empty.
    bool CutRuns(int bandTop, int bandBottom, int first, int end, int maxLength, ECutMode mode);
    ECutMode ChooseCutMode(const CUnderlinePiece& piece);

private:
    bool SearchZones();
    void PreparePieces();
    void AssignToZones(const CUnderlinePiece& area);
    void JoinPieces(std::vector<CUnderlinePiece>& pieces) const;
    bool IsJoinable(const CUnderlinePiece& p, const CUnderlinePiece& q) const;
    void DropNonLinePieces(std::vector<CUnderlinePiece>& pieces) const;
    void RecoverSidePieces(std::vector<CUnderlinePiece>& pieces);
    bool IsSeparatedFromText(const CUnderlinePiece& piece);
    void CoverZone(CUnderlineZone& zone) const;
    bool RemoveZoneLines(CUnderlineZone& zone);
    bool RemovePieces(const std::vector<CUnderlinePiece>& pieces, bool extendEnds);
    bool RemoveBridges(const std::vector<CUnderlinePiece>& lower);
    bool ClearNarrowZone(const Mrw::CRect& rect);
    bool ClearNarrow(const std::vector<Mrw::CRect>& rectangles, bool& anyWide);
    void HealBands(int k);
    bool RemoveFullWidthLine();
    bool FindFullWidthLine(int& top, int& bottom);
    int FindRowPeak(int first, int last);
    void MakeWorkingCopy();
    void MakeRowCounts();
    void TakeWorkingCopy();

    CRLEImage m_image;
    CRLEImage m_working;
    int32_t m_h;
    int32_t m_base;
    int32_t m_word11;
    int32_t m_word12;
    std::vector<CUnderlineZone> m_zones;
    std::vector<CUnderlineCut> m_cuts;
    std::vector<int32_t> m_rowCounts;  // black pixels a row, made on first use
    int32_t m_minStroke;
    int32_t m_largestGap;
    bool m_filterMode = false;
    int32_t m_currentZone = 0;
    bool m_keepMarks;
};

// Merges [first, end) with amount into list (sorted by column): every entry overlapping
// [first, end] joins it, amounts summed; with no overlap the entry goes in at its place.
void MergeInsertCrossing(std::vector<CUnderlineCrossing>& list, int32_t first, int32_t end, int32_t amount);
