// Angles, directions, vectors, points and lines of structural programs, and the constructors of
// their values, beside the rules of FixedGeometry.h and in the same terms: whole degrees from
// +x towards +y (down the page), arithmetic wrapping in unsigned 32 bits, point coordinates
// kept to their low 16 bits. Compiled programs call these functions; the bytecode handlers
// call the same ones.
//
// Our rules:
// - An angle result is normalised into -179..180 (NormalizedAngle) where the operation says so;
//   the absolute value, the negation and the contour normals are left as they come.
// - Sine and cosine normalise their angle before the table, so that any value a program
//   computed reads inside the table of VecTools.h.
// - A vector's direction takes its components' magnitudes unsigned (VecTools.h), so INT32_MIN
//   has a direction too.
#pragma once

#include <cstdint>

#include "lumen/Spl/FixedGeometry.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/VecTools.h"

// ---- Angles ----

// The value the loops of NormalizeAngle give, -179..180, in constant time for any value.
constexpr int32_t NormalizedAngle(int32_t a) {
    int32_t r = int32_t(int64_t(a) % 360);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}

constexpr int32_t AddAngles(int32_t a, int32_t b) { return NormalizedAngle(FixedGeometry::WrapAdd(a, b)); }
constexpr int32_t SubtractAngles(int32_t a, int32_t b) { return NormalizedAngle(FixedGeometry::WrapSub(a, b)); }

// a / (r / 1024), rounded to whole degrees halves up and normalised: the rule of a vector
// component divided by a number (a times 1024 is not wrapped). r = 0 fails the check.
inline int32_t DivideAngleByNumber(int32_t a, CFixedNumber r) {
    InterpreterCheck(r.value != 0);
    return NormalizedAngle(DivideComponentByNumber(a, r));
}

// d1 - d2, normalised; either direction undefined fails the check.
inline int32_t GetAngleDifferenceReversed(int32_t d1, int32_t d2) { return GetAngleDifference(d2, d1); }

// 1024 sin a and 1024 cos a of any angle.
inline CFixedNumber SineOfAngle(int32_t a) { return CFixedNumber(SinDegreesFixed(NormalizedAngle(a))); }
inline CFixedNumber CosineOfAngle(int32_t a) { return CFixedNumber(CosDegreesFixed(NormalizedAngle(a))); }

// ---- Directions ----

// The zero vector is the internal error "VidOvide/VecTools" line 141.
inline int32_t GetVectorDirection(CImageVector v) { return GetVectorAngle(v.dx, v.dy); }

// A contour direction turned back by 90 degrees, not normalised (-269..90 for a direction in
// -179..180).
constexpr int32_t GetNormalFromDirection(int32_t d) { return FixedGeometry::WrapSub(d, 90); }

// ---- Vectors ----

constexpr CImageVector AddVectors(CImageVector a, CImageVector b) {
    return CImageVector(FixedGeometry::WrapAdd(a.dx, b.dx), FixedGeometry::WrapAdd(a.dy, b.dy));
}
constexpr CImageVector SubtractVectors(CImageVector a, CImageVector b) {
    return CImageVector(FixedGeometry::WrapSub(a.dx, b.dx), FixedGeometry::WrapSub(a.dy, b.dy));
}
constexpr CImageVector NegateVector(CImageVector v) {
    return CImageVector(FixedGeometry::WrapSub(0, v.dx), FixedGeometry::WrapSub(0, v.dy));
}
// Each component c becomes R(c * f), the product wrapping in 32 bits.
constexpr CImageVector MultiplyVectorByNumber(CImageVector v, CFixedNumber f) {
    return CImageVector(RoundFixedToPixels(FixedGeometry::WrapMul(v.dx, f.value)),
                        RoundFixedToPixels(FixedGeometry::WrapMul(v.dy, f.value)));
}

// ---- Points ----

// Each coordinate kept to its low 16 bits.
constexpr CImagePoint MakePoint(int32_t x, int32_t y) { return CImagePoint(x, y); }
// p moved by v (or back by v) in 16 bits; an undefined p moves like any other.
constexpr CImagePoint AddVectorToPoint(CImagePoint p, CImageVector v) {
    return CImagePoint(FixedGeometry::WrapAdd(p.x, v.dx), FixedGeometry::WrapAdd(p.y, v.dy));
}
constexpr CImagePoint SubtractVectorFromPoint(CImagePoint p, CImageVector v) {
    return CImagePoint(FixedGeometry::WrapSub(p.x, v.dx), FixedGeometry::WrapSub(p.y, v.dy));
}

// ---- Lines ----

// (p, 180 - d normalised): the line reflected in the vertical through its point, unchecked.
constexpr CImageLine MirrorLine(const CImageLine& l) {
    return CImageLine(l.point, NormalizedAngle(FixedGeometry::WrapSub(180, l.angle)));
}

// ---- Rectangles and segments made from their parts ----

constexpr CImageSegment MakeSegment(CImagePoint a, CImagePoint b) { return {a, b}; }

// left <= right and top <= bottom, or the check fails; each kept to 16 bits.
inline CImageRect MakeRectFromCoordinates(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    InterpreterCheck(left <= right && top <= bottom);
    return CImageRect(left, top, right, bottom);
}
inline CImageRect MakeSquareAroundPoint(CImagePoint c, CFixedNumber s) { return MakeRectAroundPointSymmetric(c, s, s); }
