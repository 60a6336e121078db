// The multi-fragment line: one segment of a source line read again from a processed image
// (binarized anew, thickened, thinned) or with breaks forced at chosen columns. It takes its
// base lines and space statistics from the source line, never splits at word spaces, and
// parts only at its forced breaks. One thread uses a line.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/page/TypesetLine.h"

// A segment of a source line as a new line is built over it: the line, the segment index (-1
// for none), the flag byte of the piece (either of its two top bits selects the source's second
// base line as the first one) and where the segment's image lies in the source line.
struct SSegmentReference {
    Mrw::CPtr<CLine> line;
    int32_t segment = -1;
    uint8_t flags = 0;
    int32_t x = 0, y = 0;

    const CLine& Source() const;
    // Bit 0 of the segment's flags (it continues without a space); 0 without a segment.
    bool SegmentContinues() const;
    // The source's first base line, or its second one when the flag byte selects it.
    int FirstBaseLine() const;
};

// The source's description moved onto the segment: word 3 += dx, word 4 += dy, words 5, 7
// and 8 -= dy, line flag bit 2 = bit 0 of the segment's flags.
CLineRequest MoveRequestToSegment(const SSegmentReference& reference, int dx);

class CMultiFragmentLine : public CTypesetLine {
public:
    // Over a description the caller built and a new image: base lines and space statistics
    // those of the source moved by the segment's y offset and by d, the growth of the size word
    // (word 15) over the source's. An italic source is an internal error.
    CMultiFragmentLine(const SSegmentReference& reference, const CLineRequest& description, const CRLEImage& image);
    // The segment's own image with breaks forced at columns of the new line (a line whose
    // description is the source's moved onto the segment); keep clears line flag bit 12 when
    // bit 11 is clear and bit 12 set, else bit 12 is set. Space statistics out of order in the
    // source are an internal error.
    CMultiFragmentLine(const SSegmentReference& reference, const CRLEImage& image, std::vector<int> forcedBreaks,
                       bool keep);
    // For a second reading of one segment: line flag bit 12 becomes a copy of bit 11.
    CMultiFragmentLine(const SSegmentReference& reference, const CRLEImage& image);
    ~CMultiFragmentLine() override;

    bool EstimateBaseLines(int& first, int& second) override;
    bool ClassifyGaps() override;
    bool SplitsAtSpaces() const override { return false; }

    const SSegmentReference& Reference() const noexcept { return m_reference; }

private:
    CMultiFragmentLine(const SSegmentReference& reference, const CLineRequest& description, const CRLEImage& image,
                       bool shared);
    SSegmentReference m_reference;
    int32_t m_first = 0, m_second = 0;
};
