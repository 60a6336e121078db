// Positions on a contour and the checked accessors through which structural programs read
// contour pixels and contour parts. Everything here is small and inline: compiled programs
// expand these calls, thousands of times a character.
//
// A contour part is any type with GetContour() (CContour*, not owned), GetContourImage()
// (the owning image) and, for a stretch of one contour, GetStart() and GetEnd() (boundary
// pixel indices). Every accessor first checks the object it dereferences, and the index it
// reads at, with InterpreterCheck; that is the only failure they know.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "platform/Marrow/Object.h"

// A boundary pixel of a contour: its index, the contour (not owned) and a counted reference
// to the image owning the contour, which keeps the contour alive. Undefined without a
// contour.
struct CContourPixel {
    int32_t index = 0;
    CContour* contour = nullptr;
    Mrw::CPtr<CContourImage> image;

    CContourPixel() = default;
    // A pixel of contour (which may be null: the undefined pixel), referencing its owner.
    CContourPixel(CContour* c, int32_t i) : index(i), contour(c), image(c ? c->GetOwner() : nullptr) {}

    bool IsDefined() const { return contour != nullptr; }
};

// Whether a counted reference holds an object.
template <class T>
inline bool IsObjectRefSet(const Mrw::CPtr<T>& ref) {
    return ref.Get() != nullptr;
}

// The top-left corner of a rectangle, as a point (no check).
inline CImagePoint GetTopLeftPoint(const CImageRect& r) { return CImagePoint(r.left, r.top); }
// Bottom minus top of a rectangle (no check).
inline int GetUncheckedObjectHeight(const CImageRect& r) { return r.bottom - r.top; }

namespace ContourPixelDetail {
// The boundary-pixel point at index of c; an index off the contour fails the check.
inline const CShortPair* PointAt(const CContour& c, int index) {
    InterpreterCheck(unsigned(index) < unsigned(c.GetPixelCount()));
    return c.GetPixels().GetBuffer() + index;
}
}  // namespace ContourPixelDetail

// The address of the boundary-pixel point of pixel (its contour and index checked).
inline const CShortPair* GetCheckedObjectItemPtr(const CContourPixel& pixel) {
    InterpreterCheck(pixel.contour != nullptr);
    return ContourPixelDetail::PointAt(*pixel.contour, pixel.index);
}

namespace ContourPixelDetail {
// n taken into 0 .. c - 1 (floor modulo), c > 0: a shift by -k is the shift by k the other
// way round.
inline int FloorModulo(int n, int c) {
    int m = n % c;
    return m < 0 ? m + c : m;
}
}  // namespace ContourPixelDetail

// A pixel moved n steps forward round its contour: (index + n mod c), less c when that
// reaches c, where c is the contour's boundary-pixel count. A negative n moves back.
inline CContourPixel ShiftCyclicIndexForward(const CContourPixel& pixel, int n) {
    InterpreterCheck(pixel.contour != nullptr);
    int c = pixel.contour->GetPixelCount();
    InterpreterCheck(c > 0);
    int i = pixel.index + ContourPixelDetail::FloorModulo(n, c);
    if (i >= c) i -= c;
    return CContourPixel(pixel.contour, i);
}

// A pixel moved n steps back: (index - n mod c), plus c when that is negative.
inline CContourPixel ShiftCyclicIndexBack(const CContourPixel& pixel, int n) {
    InterpreterCheck(pixel.contour != nullptr);
    int c = pixel.contour->GetPixelCount();
    InterpreterCheck(c > 0);
    int i = pixel.index - ContourPixelDetail::FloorModulo(n, c);
    if (i < 0) i += c;
    return CContourPixel(pixel.contour, i);
}

// The contour of a part.
template <class Part>
inline CContour* GetCheckedObject(const Part* part) {
    InterpreterCheck(part != nullptr);
    return part->GetContour();
}

namespace ContourPixelDetail {
template <class Part>
inline CContour& CheckedContour(const Part* part) {
    InterpreterCheck(part != nullptr);
    CContour* c = part->GetContour();
    InterpreterCheck(c != nullptr);
    return *c;
}
}  // namespace ContourPixelDetail

// The point of a single part's start or end pixel.
template <class Part>
inline const CShortPair* GetCheckedStartPoint(const Part* part) {
    return ContourPixelDetail::PointAt(ContourPixelDetail::CheckedContour(part), part->GetStart());
}
template <class Part>
inline const CShortPair* GetCheckedEndPoint(const Part* part) {
    return ContourPixelDetail::PointAt(ContourPixelDetail::CheckedContour(part), part->GetEnd());
}

// A new contour pixel at a single part's start or end referencing its image.
template <class Part>
inline CContourPixel GetStartPixel(const Part* part) {
    InterpreterCheck(part != nullptr);
    return CContourPixel(part->GetContour(), part->GetStart());
}
template <class Part>
inline CContourPixel GetEndPixel(const Part* part) {
    InterpreterCheck(part != nullptr);
    return CContourPixel(part->GetContour(), part->GetEnd());
}

// The crack-rectangle height and width of a part's contour.
template <class Part>
inline int GetCheckedObjectHeight(const Part* part) {
    const CImageRect& r = ContourPixelDetail::CheckedContour(part).GetCrackRect();
    return r.bottom - r.top;
}
template <class Part>
inline int GetCheckedObjectWidth(const Part* part) {
    const CImageRect& r = ContourPixelDetail::CheckedContour(part).GetCrackRect();
    return r.right - r.left;
}

// The two diameter ends of a part's contour, computed on first use.
template <class Part>
inline CImageSegment GetCheckedContourDiameter(const Part* part) {
    return ContourPixelDetail::CheckedContour(part).GetDiameter();
}
