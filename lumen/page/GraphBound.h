// A cut of a line's fragmentation graph: a shared bound body through the line image, the line
// it belongs to and the index of the last line gap that starts at or before it; and the ink
// between two cuts as a candidate character image.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEBound.h"
#include "platform/Marrow/Rect.h"

class CLine;

// The ink between two cuts.
struct SExtractedPiece {
    CRLEImage image;     // empty: nothing (or only noise) lies between the cuts
    Mrw::CRect rect;     // in line coordinates
    // bit 0: the piece is a blob and the splitter is to merge the two cuts. The blob measure
    // is not settled yet, so no piece carries it.
    uint32_t flags = 0;
    bool placeholder = false;  // no ink, and an image was asked for: one empty row
};

// A value handle: copies share the body, and every change makes the body private first. The
// line must outlive every handle on it; moving a cut backwards is an internal error.
class CGraphBound {
public:
    // At the line's left edge, gap index 0.
    explicit CGraphBound(const CLine& line);

    // The cut through the middle of gap index (through a crooked gap it follows the white
    // passage round the overhang); an index below the current one is an internal error, the
    // current one changes nothing.
    void MoveToGap(int index);
    // A vertical cut at column x (not left of the cut's start).
    void SetVertical(int x);
    // Takes the other cut, which must be equal (nothing changes) or lie wholly right of this
    // one (internal error otherwise); the body is shared unless makePrivate.
    void SetTo(const CGraphBound& other, bool makePrivate);
    // The cut along a profile: line row r is cut at profile[clamp(r - firstRow, 0, count - 1)],
    // less offsets[r] when offsets is given (one entry per line row), never left of this cut in
    // that row and never beyond the image width. count must be at least 1 (internal error).
    void SetFromProfile(const int* profile, int count, int firstRow, const int* offsets);
    // Per row the rightmost of this cut and other (same line, internal error otherwise).
    void Combine(const CGraphBound& other);
    // The cut's x at a row, clipped to the image width.
    int RowX(int row) const;
    int GetGapIndex() const { return m_gapIndex; }
    const CRLEBound& Bound() const { return m_bound; }
    const CLine& GetLine() const { return *m_line; }

    // The ink right of left and left of right. With allowEmpty, our noise filter drops flecks
    // (ink no higher and no wider than a tenth of the letter height) and rules (no higher than
    // a tenth and at least 7/4 of the letter height wide); without it the ink is kept. With no
    // ink: empty with allowEmpty, otherwise a one-row placeholder.
    static SExtractedPiece ExtractImage(const CGraphBound& left, const CGraphBound& right, bool allowEmpty);

private:
    void Advance();

    CRLEBound m_bound;
    const CLine* m_line;
    int m_gapIndex = 0;
};
