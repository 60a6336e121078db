// The handlers of segments, rectangles and geometric measures: moving, reversing and orienting
// segments, sides and frames, unions, halves and fractions of rectangles, lengths, distances,
// the projection along a segment, sine and cosine, and the segments and frames of contour
// objects and images. The rules are those of FixedGeometry.h and SegmentDistance.h, which
// compiled programs call too.
//
// Read only by OperationLibrary.h, inside namespace Spl just before its operation table: it
// leaves the namespace for its own includes and uses the dispatch and rows defined above it.
#pragma once

}  // namespace Spl

#include "lumen/Spl/SegmentDistance.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"

namespace Spl {

namespace Ops {

// ---- Values ----

// A point moved by a vector; the 16-bit coordinates wrap.
inline CImagePoint Moved(CImagePoint p, int32_t dx, int32_t dy) {
    return CImagePoint(FixedGeometry::WrapAdd(p.x, dx), FixedGeometry::WrapAdd(p.y, dy));
}
inline CImageSegment MovedSegment(const CImageSegment& s, int32_t dx, int32_t dy) {
    return {Moved(s.first, dx, dy), Moved(s.second, dx, dy)};
}
inline CImageRect MovedRect(const CImageRect& r, int32_t dx, int32_t dy) {
    return CImageRect(FixedGeometry::WrapAdd(r.left, dx), FixedGeometry::WrapAdd(r.top, dy),
                      FixedGeometry::WrapAdd(r.right, dx), FixedGeometry::WrapAdd(r.bottom, dy));
}

// The rectangle spanned by the two ends of a segment; no check.
constexpr CImageRect SegmentBounds(const CImageSegment& s) {
    return NormalizeRect(CImageRect(s.first.x, s.first.y, s.second.x, s.second.y));
}

// ---- Measures (lengths with 10 fractional bits) ----

// The integer form: the table length of the magnitudes in whole pixels.
inline CFixedNumber WholeLength(int32_t dx, int32_t dy) { return CFixedNumber::FromInt(GetVectorLength(dx, dy)); }

// The signed distance of p from the segment: the unsigned one, negative on the side of
// negative angles from the segment's direction. An end point is at 0; a degenerate segment
// with p elsewhere has no side and fails as the direction of a zero vector.
inline CFixedNumber GetPointSegmentSignedDistanceFixed(CImagePoint p, const CImageSegment& s) {
    const CFixedNumber d = GetPointSegmentDistanceFixed(p, s);
    if (d.value == 0) return d;
    return GetSignedDistanceFromLine(s.first, s.second, p) < 0 ? Negate(d) : d;
}

// The distance of two segments in whole pixels: a degenerate one is a point measured against
// the other, else GetSegmentsDistance.
inline CFixedNumber GetSegmentsDistanceFixed(const CImageSegment& s, const CImageSegment& t) {
    InterpreterCheck(IsSegmentDefined(s));
    InterpreterCheck(IsSegmentDefined(t));
    if (s.first == s.second) return CFixedNumber::FromInt(GetPointSegmentDistance(s.second, t.first, t.second));
    if (t.first == t.second) return CFixedNumber::FromInt(GetPointSegmentDistance(t.second, s.first, s.second));
    return CFixedNumber::FromInt(GetSegmentsDistance(s, t));
}

// Where the projection of p falls along the segment as a ratio: 0 at its first end, 1.0 at its
// second. The projection's signed length comes whole from the table cosine; the quotient by the
// segment's length is truncated toward zero. A degenerate segment fails as a zero vector.
inline CFixedNumber GetProjectionFraction(CImagePoint p, const CImageSegment& s) {
    InterpreterCheck(p.IsDefined());
    InterpreterCheck(IsSegmentDefined(s));
    const int alpha = GetVectorAngle(s.first, s.second);
    const int d = GetVectorLength(s.first, p);
    int along = 0;
    if (d != 0) along = RoundSineProduct(CosDegreesFixed(NormalizeAngle(GetVectorAngle(s.first, p) - alpha)) * d);
    return CFixedNumber(TruncateToInt32(double(along) / double(GetVectorLength(s.first, s.second)) * 1024.0));
}

// Sine and cosine of any angle: normalised first, so every angle an operand carries stays
// inside the table (the functions compiled programs call).
inline CFixedNumber SineOfAngle(int32_t a) { return ::SineOfAngle(a); }
inline CFixedNumber CosineOfAngle(int32_t a) { return ::CosineOfAngle(a); }

// ---- Contour objects and images ----

// An image whose object is missing is the internal error of a null operand; a context's missing
// image is the one of a failed access.
inline CRecognizerImage& ImageOf(const Mrw::CPtr<CRecognizerImage>& image) {
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 273);
    return *image;
}
inline CRecognizerImage& ContextImage(const CCalligraphAnalyzerContext* context) {
    if (context == nullptr) Mrw::GenerateInternalError("Object", 273);
    if (context->GetImage().IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *context->GetImage();
}

// The inclusive frame grown by one pixel of the context's image; its bounds for an image.
inline CImageRect ContextFrame(CCalligraphAnalyzerContext* context) { return GetImageRectInflated(ContextImage(context)); }
inline CImageRect ImageBounds(const Mrw::CPtr<CRecognizerImage>& image) { return ImageOf(image).GetBoundingRect(); }

// A connected contour as the single part over its whole contour (the undefined part when it
// has none).
inline CSingleContourPart WholeContourPart(const CConnectedContour& c) { return CSingleContourPart(c.GetContour()); }

// The closest pair of contour points of two parts, each a single part (T = 20) or a whole
// connected contour (T = 21), the first operand's point first.
template <int T>
CSingleContourPart PartOf(const TValue<T>& object) {
    if constexpr (T == 20)
        return CSingleContourPart(*object);
    else
        return WholeContourPart(*object);
}
template <class Lib, int A, int B>
CImageSegment ClosestPoints(CProgramState& state) {
    const auto a = ObjectOperand<Lib, A>(state);
    const auto b = ObjectOperand<Lib, B>(state);
    return GetNearestPoints(PartOf<A>(a), PartOf<B>(b));
}

template <class Lib>
CImageSegment ClosestBoundaryPoints(CProgramState& state) {
    const auto a = ObjectOperand<Lib, 20>(state);
    const auto b = ObjectOperand<Lib, 20>(state);
    return GetNearestKeyPoints(*a, *b);
}

template <class Lib>
CImageSegment ContourDiameter(CProgramState& state) {
    const auto contour = ObjectOperand<Lib, 21>(state);
    return GetCheckedContourDiameter(contour.Get());
}

template <class Lib>
CImageRect ContourPartFrame(CProgramState& state) {
    return ObjectOperand<Lib, 19>(state)->GetRect();
}

// A connected contour's frame, one pixel wider on every side for an outer contour.
template <class Lib>
CImageRect ConnectedContourFrame(CProgramState& state) {
    return GetCheckedObjectFrameRect(*ObjectOperand<Lib, 21>(state));
}

}  // namespace Ops

namespace Rows {
#define LUMEN_SPL_MEASURE(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }
// Segments
LUMEN_SPL_MEASURE(AddVectorToSegment, [](CImageVector v, const CImageSegment& s) { return Ops::MovedSegment(s, v.dx, v.dy); })
LUMEN_SPL_MEASURE(AddSegmentAndVector, [](const CImageSegment& s, CImageVector v) { return Ops::MovedSegment(s, v.dx, v.dy); })
LUMEN_SPL_MEASURE(SubtractVectorFromSegment, [](const CImageSegment& s, CImageVector v) {
    return Ops::MovedSegment(s, FixedGeometry::WrapSub(0, v.dx), FixedGeometry::WrapSub(0, v.dy));
})
LUMEN_SPL_MEASURE(ReverseSegment, [](const CImageSegment& s) { return CImageSegment{s.second, s.first}; })
LUMEN_SPL_MEASURE(OrientSegment, [](const CImageSegment& s, int32_t a) { return ::OrientSegmentAlongAngle(s, a); })
LUMEN_SPL_MEASURE(RectLeftSide, [](const CImageRect& r) { return GetRectLeftSide(r); })
LUMEN_SPL_MEASURE(RectRightSide, [](const CImageRect& r) { return GetRectRightSide(r); })
LUMEN_SPL_MEASURE(RectTopSide, [](const CImageRect& r) { return GetRectTopSide(r); })
LUMEN_SPL_MEASURE(RectBottomSide, [](const CImageRect& r) { return GetRectBottomSide(r); })
LUMEN_SPL_MEASURE(ImageFrameLeftSide, [](CCalligraphAnalyzerContext* c) { return GetRectLeftSide(Ops::ContextFrame(c)); })
LUMEN_SPL_MEASURE(ImageFrameRightSide, [](CCalligraphAnalyzerContext* c) { return GetRectRightSide(Ops::ContextFrame(c)); })
LUMEN_SPL_MEASURE(ImageFrameTopSide, [](CCalligraphAnalyzerContext* c) { return GetRectTopSide(Ops::ContextFrame(c)); })
LUMEN_SPL_MEASURE(ImageFrameBottomSide, [](CCalligraphAnalyzerContext* c) { return GetRectBottomSide(Ops::ContextFrame(c)); })
LUMEN_SPL_MEASURE(ImageBoundsLeftSide, [](const Mrw::CPtr<CRecognizerImage>& i) { return GetRectLeftSide(Ops::ImageBounds(i)); })
LUMEN_SPL_MEASURE(ImageBoundsRightSide, [](const Mrw::CPtr<CRecognizerImage>& i) { return GetRectRightSide(Ops::ImageBounds(i)); })
LUMEN_SPL_MEASURE(ImageBoundsTopSide, [](const Mrw::CPtr<CRecognizerImage>& i) { return GetRectTopSide(Ops::ImageBounds(i)); })
LUMEN_SPL_MEASURE(ImageBoundsBottomSide, [](const Mrw::CPtr<CRecognizerImage>& i) { return GetRectBottomSide(Ops::ImageBounds(i)); })
// Rectangles
LUMEN_SPL_MEASURE(SegmentBounds, [](const CImageSegment& s) { return Ops::SegmentBounds(s); })
LUMEN_SPL_MEASURE(AddVectorToRect, [](CImageVector v, const CImageRect& r) { return Ops::MovedRect(r, v.dx, v.dy); })
LUMEN_SPL_MEASURE(AddRectAndVector, [](const CImageRect& r, CImageVector v) { return Ops::MovedRect(r, v.dx, v.dy); })
LUMEN_SPL_MEASURE(SubtractVectorFromRect, [](const CImageRect& r, CImageVector v) {
    return Ops::MovedRect(r, FixedGeometry::WrapSub(0, v.dx), FixedGeometry::WrapSub(0, v.dy));
})
LUMEN_SPL_MEASURE(UniteTwoRects, [](const CImageRect& a, const CImageRect& b) { return GetUnitedRect(a, b); })
LUMEN_SPL_MEASURE(UniteThreeRects, [](const CImageRect& a, const CImageRect& b, const CImageRect& c) {
    return GetUnitedRect3(a, b, c);
})
LUMEN_SPL_MEASURE(UniteFourRects, [](const CImageRect& a, const CImageRect& b, const CImageRect& c,
                                     const CImageRect& d) { return GetUnitedRect(GetUnitedRect3(a, b, c), d); })
LUMEN_SPL_MEASURE(RectFromPoint, [](CImagePoint p) { return MakeRectFromPoint(p); })
LUMEN_SPL_MEASURE(RelativeRect, [](const CImageRect& r, CFixedNumber fl, CFixedNumber ft, CFixedNumber fr,
                                   CFixedNumber fb) { return GetRelativeRect(r, fl, ft, fr, fb); })
LUMEN_SPL_MEASURE(LeftHalfOfRect, [](const CImageRect& r) { return GetLeftHalfOfRect(r); })
LUMEN_SPL_MEASURE(RightHalfOfRect, [](const CImageRect& r) { return GetRightHalfOfRect(r); })
LUMEN_SPL_MEASURE(TopHalfOfRect, [](const CImageRect& r) { return GetTopHalfOfRect(r); })
LUMEN_SPL_MEASURE(BottomHalfOfRect, [](const CImageRect& r) { return GetBottomHalfOfRect(r); })
LUMEN_SPL_MEASURE(ImageFrame, [](CCalligraphAnalyzerContext* c) { return Ops::ContextFrame(c); })
LUMEN_SPL_MEASURE(ImageBounds, [](const Mrw::CPtr<CRecognizerImage>& i) { return Ops::ImageBounds(i); })
// Integers and booleans
LUMEN_SPL_MEASURE(RectArea, [](const CImageRect& r) { return int32_t(GetRectArea(r)); })
LUMEN_SPL_MEASURE(SegmentIsDefined, [](const CImageSegment& s) { return ::IsSegmentDefined(s); })
LUMEN_SPL_MEASURE(RectIsDefined, [](const CImageRect& r) { return r.left != INT16_MAX; })
// Numbers and lengths
LUMEN_SPL_MEASURE(ProjectionFraction, [](CImagePoint p, const CImageSegment& s) { return Ops::GetProjectionFraction(p, s); })
LUMEN_SPL_MEASURE(VectorLength, [](CImageVector v) { return Ops::WholeLength(v.dx, v.dy); })
LUMEN_SPL_MEASURE(SegmentLength, [](const CImageSegment& s) {
    return Ops::WholeLength(s.second.x - s.first.x, s.second.y - s.first.y);
})
LUMEN_SPL_MEASURE(PointDistance, [](CImagePoint p, CImagePoint q) { return GetPointDistanceFixed(p, q); })
LUMEN_SPL_MEASURE(PointLineDistance, [](CImagePoint p, const CImageLine& l) { return GetPointLineDistanceFixed(p, l); })
LUMEN_SPL_MEASURE(PointSegmentSignedDistance, [](CImagePoint p, const CImageSegment& s) {
    return Ops::GetPointSegmentSignedDistanceFixed(p, s);
})
LUMEN_SPL_MEASURE(PointSegmentDistance, [](CImagePoint p, const CImageSegment& s) { return GetPointSegmentDistanceFixed(p, s); })
LUMEN_SPL_MEASURE(SegmentsDistance, [](const CImageSegment& s, const CImageSegment& t) {
    return Ops::GetSegmentsDistanceFixed(s, t);
})
LUMEN_SPL_MEASURE(SegmentWidth, [](const CImageSegment& s) { return GetSegmentWidthFixed(s); })
LUMEN_SPL_MEASURE(SegmentHeight, [](const CImageSegment& s) { return GetSegmentHeightFixed(s); })
LUMEN_SPL_MEASURE(SegmentLengthPrecise, [](const CImageSegment& s) { return GetSegmentLengthFixed(s); })
LUMEN_SPL_MEASURE(RectWidthAsLength, [](const CImageRect& r) { return ::FixedFromDifference(r.right, r.left); })
LUMEN_SPL_MEASURE(RectHeightAsLength, [](const CImageRect& r) { return ::FixedFromDifference(r.bottom, r.top); })
LUMEN_SPL_MEASURE(RectDiagonalLength, [](const CImageRect& r) { return Ops::WholeLength(r.right - r.left, r.bottom - r.top); })
#undef LUMEN_SPL_MEASURE

template <class Lib, int G, int S> THandler ClosestPoints() {
    return H(&Ops::ClosestPoints<Lib, OperandType(G, S, 0), OperandType(G, S, 1)>);
}
template <class Lib, int G, int S> THandler ClosestBoundaryPoints() { return H(&Ops::ClosestBoundaryPoints<Lib>); }
template <class Lib, int G, int S> THandler ContourDiameter() { return H(&Ops::ContourDiameter<Lib>); }
template <class Lib, int G, int S> THandler ContourPartFrame() { return H(&Ops::ContourPartFrame<Lib>); }
template <class Lib, int G, int S> THandler ConnectedContourFrame() { return H(&Ops::ConnectedContourFrame<Lib>); }
}  // namespace Rows
