// The stick extractor: finds one straight stroke on an image object from a point on it and
// an approximate direction. The direction is refined by a mirror-symmetry measure; an axis
// direction is fitted by alternating profiles along and across it, any other by shearing
// a clone of the object so that the direction becomes an axis and shearing the stick back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Object.h"

// What an extraction looks for. Shared by counted reference (atomic count).
class CStickExtractionParams : public Mrw::IObject {
public:
    int32_t Direction = 0;
    int32_t AngleRange = 0;  // 0 or less: no direction search
    bool IsWidthFixed = false;
    double Width = 0.0;
    bool IsLengthFixed = false;
    double Length = 0.0;
    bool CarriedFlag = false;  // kept and copied, never consulted
    bool UseDenseTest = false;
    bool StartAtEnd = false;
    bool StartInside = true;
    CShortPair StartPoint;  // x = -32768: undefined
    double AcrossFraction = 0.66;
    double AlongFraction = 0.25;
    bool SpareFlag = false;  // kept and copied, never consulted

    // The setters structural programs call. Three of them store the opposite of what they
    // are given, as the programs were written against.
    void SetStartAtEnd(bool v) { StartAtEnd = !v; }
    void SetStartInside(bool v) { StartInside = !v; }
    void SetUseDenseTest(bool v) { UseDenseTest = !v; }
    void SetCarriedFlag(bool v) { CarriedFlag = v; }
    void SetWidth(double w) {
        Width = w;
        IsWidthFixed = true;
    }
    void SetLength(double l) {
        Length = l;
        IsLengthFixed = true;
    }
    void SetAcrossFraction(double f) { AcrossFraction = f; }
};

class CStickExtractor {
public:
    explicit CStickExtractor(Mrw::CPtr<CRecognizerImage> image);

    // A record with the defaults, filled from the arguments, then Extract.
    CImageStick& ExtractSticksWithParams(CImageStick& result, int direction, int angleRange, CShortPair start,
                                         bool startInside, bool startAtEnd, bool widthFixed, double width,
                                         bool lengthFixed, double length, bool carriedFlag, bool denseTest);
    // The stick found, or an undefined stick with an empty object when there is none. An
    // undefined start point is an internal error.
    CImageStick& Extract(CImageStick& result, Mrw::CPtr<CStickExtractionParams> params);

    // The parts of an extraction, on the extractor's image and current record.
    // Mirror symmetry of the object about the line through p in direction t.
    int64_t SymmetryMeasure(CShortPair p, int t) const;
    // One refinement round on an axis-direction stick: the along pass, then the across pass.
    CImageStick Step(const CImageStick& stick) const;
    bool IsAccepted(const CImageStick& stick) const;
    // >= 0 when b is at least as good as a.
    int64_t Compare(const CImageStick& a, const CImageStick& b) const;
    const Mrw::CPtr<CStickExtractionParams>& GetParams() const { return m_params; }

private:
    CImageStick AlongPass(const CImageStick& stick, bool vertical) const;
    CImageStick AcrossPass(const CImageStick& stick, bool vertical) const;
    CImageStick& ExtractSheared(CImageStick& result);
    int64_t Score(const CImageStick& stick) const;
    int DiagonalLength() const;
    bool IsBlack(int x, int y) const;

    Mrw::CPtr<CRecognizerImage> m_image;
    Mrw::CPtr<CStickExtractionParams> m_params;
    std::vector<uint8_t> m_grid;  // the object's pixels, one byte each, over its rectangle
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
};

// The direction within range of direction for which measure(t + 90) is largest: offsets of
// range / 2 + 1, then halving, around the best so far; the earlier of equals wins.
int SearchStickDirection(int direction, int range, const std::function<int64_t(int)>& measure);

// How a direction off the axes is sheared onto one: rows move (horizontal) or columns do,
// by shear degrees, and the stick is then sought along target (0 or 90).
struct SStickShear {
    bool horizontal;
    int shear;
    int target;
};
SStickShear GetStickShear(int direction);

// The length of b - a from the 64 x 64 table of rounded lengths, both magnitudes halved
// together until they fit and the entry shifted back.
int GetApproxVectorLength(const CImageSegment& segment);
