// The image arc: one stroke of a character as structural programs see it, with its two
// sides along the outline of the cut-out stroke, their lengths, end directions, turns and
// radii, and the stroke's thickness.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

// A value type; copies share the sides and the stroke image through counted references.
// Programs read the fields directly. Doubles not computed are -1.0.
//
// Building an arc measures, for every pixel of the side X, the squared distance to the
// nearest pixel of the opposite outline M; keeps of a copy of the image only the pixels in
// that distance band around X; and takes the two stretches of the copy's outline between
// the pixels nearest to X's ends as the sides. The first side is never the longer one. A
// side shorter than 8 pixels leaves the arc not valid: lengths are set, directions, turns
// and radii are not. An arc whose band is empty, or whose opposite set is empty, is the
// empty arc.
class CImageArc {
public:
    CImageArc() = default;
    // image must not be null (internal error); side must have a contour (interpreter check).
    CImageArc(CRecognizerImage* image, const CSingleContourPart& side, const CMultipleContourParts& opposite);
    // Against the holes of side's contour and the rest of its own contour, from side's end
    // forward to its start.
    CImageArc(CRecognizerImage* image, const CSingleContourPart& side);

    void Reset() { *this = CImageArc(); }
    bool IsEmpty() const { return strokeImage.IsNull(); }

    double meanDistance = -1.0;
    double maxDistance = -1.0;
    double meanLength = -1.0;
    double firstLength = -1.0;
    double secondLength = -1.0;
    double meanRadius = -1.0;
    double firstRadius = -1.0;
    double secondRadius = -1.0;
    CContourPixel startPixel;
    CContourPixel endPixel;
    Mrw::CPtr<CSingleContourPart> firstSide;
    Mrw::CPtr<CSingleContourPart> secondSide;
    bool valid = false;
    int32_t meanStartDirection = 0;
    int32_t secondStartDirection = 0;
    int32_t firstStartDirection = 0;
    int32_t meanEndDirection = 0;
    int32_t secondEndDirection = 0;
    int32_t firstEndDirection = 0;
    int32_t meanTurn = 0;
    int32_t secondTurn = 0;
    int32_t firstTurn = 0;
    Mrw::CPtr<CRecognizerImage> strokeImage;

private:
    void Build(CRecognizerImage* image, const CSingleContourPart& side, const CMultipleContourParts& opposite);
    void MeasureSides();
};

// The measures of one side of an arc.
struct SArcSide {
    double length = -1.0;
    double radius = -1.0;  // -1.0 for a side that does not turn
    int32_t startDirection = 0;
    int32_t endDirection = 0;
    int32_t turn = 0;  // end direction minus start direction, not normalised
    Mrw::CPtr<CSingleContourPart> part;
};

// Measures side.part: its length, and unless that is below 8 (false: too short) the
// directions of the chords from 1/8 to 1/4 of the length inside each end, pointing
// forward, their turn and the radius length / turn. A chord whose ends coincide at every
// step is an internal error.
bool MeasureArcSide(SArcSide& side);

// The mean of two directions taken modulo 180: a + ((b - a + 270) mod 180 - 90) / 2, the
// remainder in 0 .. 179 and the halving truncated; not normalised.
int MeanArcDirection(int a, int b);

// Pixels of contour parts sorted by row and by column, for nearest-pixel searches that
// widen line by line from the query point.
class CArcPixelIndex {
public:
    // Every pixel of part, in part order.
    void Add(const CSingleContourPart& part);
    void Finish();
    bool IsEmpty() const { return m_pixels.empty(); }

    // The indexed pixel nearest to q within radius, the earlier of equals; undefined when
    // none was examined. Lines are examined outwards from q, rows or columns whichever has
    // fewer pixels left in reach, and the radius shrinks with every nearer pixel.
    CContourPixel FindNearest(CImagePoint q, int radius) const;

private:
    struct SEntry {
        CShortPair point;
        int32_t index;
        CContour* contour;
    };
    struct SLines {
        int first = 0;
        std::vector<int> start;      // start[k]: entries in lines before first + k
        std::vector<int32_t> order;  // entries sorted by line, stable
        int Count(int from, int to) const;  // entries in lines from .. to, inclusive
    };
    void BuildLines(SLines& lines, bool byRow);

    std::vector<SEntry> m_pixels;
    SLines m_rows, m_columns;
};
