// Fixed-point geometry of structural programs on the pixel grid of a character image: points,
// segments, lines, rectangles, vectors, angles and fixed numbers (10 fractional bits). Compiled
// programs include this header and call these functions in their innermost loops; the bytecode
// handlers call the same functions, so both give the same values to the last rounding.
//
// Our rules, one implementation each:
// - R(v), a fixed intermediate to whole pixels: (v + 512) >> 10 (arithmetic), halves toward plus
//   infinity: R(512) = 1, R(-512) = 0, R(-513) = -1 (RoundFixedToPixels).
// - Integer arithmetic wraps in unsigned 32 bits; no signed type overflows. Results stored in
//   16-bit coordinates wrap.
// - A double becomes an int by TruncateToInt32: toward zero, NaN or outside int32 is 0x80000000.
// - Lengths and angles come from the tables of VecTools.h (GetVectorLength, GetVectorAngle,
//   SinDegreesFixed); there is no second table here.
// - A failed check is the interpreter check (InterpreterCheck.h); a zero divisor of an integer or
//   vector division is one too, never a trap.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "lumen/VidOvide/images/FixedPoint.h"

// The internal error "VectorGeometry" at line (the orientation of a line or segment along an
// angle outside -180..180).
[[noreturn]] void RaiseVectorGeometryError(int line);
// The internal error "BasicCompilerTypes" line 579 (a double divided by 0.0).
[[noreturn]] void RaiseDoubleDivisionByZero();

namespace FixedGeometry {
constexpr int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
}  // namespace FixedGeometry

// R(v): a fixed intermediate to whole pixels, halves toward plus infinity.
constexpr int32_t RoundFixedToPixels(int32_t v) { return FixedGeometry::WrapAdd(v, 512) >> 10; }

// Start + R(extent * fraction): the rule of every point at a fraction of a segment or rectangle.
constexpr int32_t OffsetAtFraction(int32_t start, int32_t extent, int32_t fraction) {
    return FixedGeometry::WrapAdd(start, RoundFixedToPixels(FixedGeometry::WrapMul(extent, fraction)));
}

// ---- Points and vectors ----

constexpr CImagePoint MakeUndefinedPoint() { return CImagePoint(); }

inline int GetPointX(CImagePoint p) {
    InterpreterCheck(p.IsDefined());
    return p.x;
}
inline int GetPointY(CImagePoint p) {
    InterpreterCheck(p.IsDefined());
    return p.y;
}

// The approximate distance of two points in whole pixels (no 1/32 refinement).
inline int GetApproxPointDistance(CImagePoint p, CImagePoint q) { return GetVectorLength(p, q); }

// The approximate distance as a fixed number: the table length of the differences times 32,
// taken back by 32 into 10 fractional bits.
inline CFixedNumber ApproxLengthFixed(int dx, int dy) { return CFixedNumber(GetVectorLength(dx * 32, dy * 32) * 32); }

inline CFixedNumber GetPointDistanceFixed(CImagePoint p, CImagePoint q) {
    InterpreterCheck(p.IsDefined() && q.IsDefined());
    return ApproxLengthFixed(q.x - p.x, q.y - p.y);
}

// The line from p towards q; equal points fail the check.
inline CImageLine MakeLineThroughPoints(CImagePoint p, CImagePoint q) { return CImageLine(p, q); }

// c / (n / 1024) rounded, halves toward plus infinity, computed through a double; n = 0 fails
// the check.
inline int32_t DivideComponentByNumber(int32_t c, CFixedNumber n) {
    const double q = double(c) * 1024.0 / double(n.value);
    const int32_t t = TruncateToInt32(q * -1024.0);
    return FixedGeometry::WrapSub(512, t) >> 10;
}
inline CImageVector DivideVectorByNumber(CImageVector v, CFixedNumber n) {
    InterpreterCheck(n.value != 0);
    return CImageVector(DivideComponentByNumber(v.dx, n), DivideComponentByNumber(v.dy, n));
}

// ---- Segments ----

constexpr bool IsSegmentDefined(const CImageSegment& s) { return s.first.IsDefined() && s.second.IsDefined(); }

inline CImagePoint GetSegmentPointAt(const CImageSegment& s, CFixedNumber t) {
    return CImagePoint(OffsetAtFraction(s.first.x, s.second.x - s.first.x, t.value),
                       OffsetAtFraction(s.first.y, s.second.y - s.first.y, t.value));
}
inline CImagePoint GetSegmentMiddle(const CImageSegment& s) { return GetSegmentPointAt(s, CFixedNumber(512)); }
inline CImagePoint GetSegmentPointAtFixed(const CImageSegment& s, CFixedNumber t) {
    return IsSegmentDefined(s) ? GetSegmentPointAt(s, t) : MakeUndefinedPoint();
}

inline CFixedNumber GetSegmentLengthFixed(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return ApproxLengthFixed(s.second.x - s.first.x, s.second.y - s.first.y);
}
inline CFixedNumber GetSegmentWidthFixed(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return CFixedNumber::FromInt(std::abs(s.first.x - s.second.x));
}
inline CFixedNumber GetSegmentHeightFixed(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return CFixedNumber::FromInt(std::abs(s.first.y - s.second.y));
}
inline int GetSegmentMaxX(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return s.first.x > s.second.x ? s.first.x : s.second.x;
}

// What the choices of one end give for a segment with an undefined end: the first end with its
// x made undefined.
constexpr CImagePoint UndefinedEndOf(const CImageSegment& s) { return CImagePoint(INT16_MIN, s.first.y); }
// The end with the smaller x (the first on a tie); an undefined end gives UndefinedEndOf.
inline CImagePoint GetLeftPoint(const CImageSegment& s) {
    if (!IsSegmentDefined(s)) return UndefinedEndOf(s);
    return s.second.x < s.first.x ? s.second : s.first;
}
// The end with the greater x (the second on a tie).
inline CImagePoint MaxPointByX(const CImageSegment& s) {
    if (!IsSegmentDefined(s)) return UndefinedEndOf(s);
    return s.first.x > s.second.x ? s.first : s.second;
}
// The end with the smaller y (the first on a tie).
inline CImagePoint GetUpperPoint(const CImageSegment& s) {
    if (!IsSegmentDefined(s)) return UndefinedEndOf(s);
    return s.second.y < s.first.y ? s.second : s.first;
}
// The end with the greater y (the second on a tie).
inline CImagePoint MaxPointByY(const CImageSegment& s) {
    if (!IsSegmentDefined(s)) return UndefinedEndOf(s);
    return s.first.y > s.second.y ? s.first : s.second;
}

inline int GetSegmentDirection(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s) && !(s.first == s.second));
    return GetVectorAngle(s.first, s.second);
}
inline CImageLine GetSegmentLine(const CImageSegment& s) { return CImageLine(s.first, GetSegmentDirection(s)); }

// Whether a direction points against angle a: their difference, normalised, is 90 or more either
// way. |a| > 180 is the internal error "VectorGeometry" at errorLine.
inline bool PointsAgainst(int32_t direction, int32_t a, int errorLine) {
    if (a > 180 || a < -180) RaiseVectorGeometryError(errorLine);
    const int d = NormalizeAngle(FixedGeometry::WrapSub(direction, a));
    return !(d > -90 && d < 90);
}

// a is tested before the segment's direction is taken.
inline CImageSegment OrientSegmentAlongAngle(const CImageSegment& s, int32_t a) {
    if (a > 180 || a < -180) RaiseVectorGeometryError(50);
    if (!PointsAgainst(GetVectorAngle(s.first, s.second), a, 50)) return s;
    return CImageSegment{s.second, s.first};
}

// The distance in whole pixels of p from the segment a-b: to the nearer end when the foot of the
// perpendicular falls outside the segment (or a = b), else the perpendicular. No definedness test.
inline int GetPointSegmentDistance(CImagePoint p, CImagePoint a, CImagePoint b) {
    if (a == b) return GetVectorLength(p, a);
    if (p == a || p == b) return 0;
    const int alpha = GetVectorAngle(a, b);
    const int delta1 = NormalizeAngle(GetVectorAngle(a, p) - alpha);
    if (std::abs(delta1) >= 90) return GetVectorLength(p, a);
    const int delta2 = NormalizeAngle(GetVectorAngle(b, p) - (alpha + 180));
    if (std::abs(delta2) >= 90) return GetVectorLength(p, b);
    return std::abs(RoundSineProduct(SinDegreesFixed(delta1) * GetVectorLength(p, a)));
}

inline CFixedNumber GetPointSegmentDistanceFixed(CImagePoint p, const CImageSegment& s) {
    InterpreterCheck(p.IsDefined());
    InterpreterCheck(IsSegmentDefined(s));
    return CFixedNumber::FromInt(GetPointSegmentDistance(p, s.first, s.second));
}

// ---- Lines ----

constexpr CImageLine MakeLine(CImagePoint p, int32_t direction) { return CImageLine(p, direction); }

inline int32_t GetLineDirection(const CImageLine& l) {
    InterpreterCheck(l.point.IsDefined());
    return l.angle;
}

inline CImageLine OrientLineAlongAngle(const CImageLine& l, int32_t a) {
    if (!PointsAgainst(l.angle, a, 34)) return l;
    return CImageLine(l.point, NormalizeAngle(FixedGeometry::WrapAdd(l.angle, 180)));
}

inline CFixedNumber GetPointLineDistanceFixed(CImagePoint p, const CImageLine& l) {
    InterpreterCheck(p.IsDefined());
    InterpreterCheck(l.point.IsDefined());
    return CFixedNumber::FromInt(SignedDistanceFromDirection(p, l.point, l.angle));
}

// ---- Rectangles (none tested for being undefined or empty) ----

constexpr CImageSegment GetRectLeftSide(const CImageRect& r) {
    return {CImagePoint(r.left, r.top), CImagePoint(r.left, r.bottom)};
}
constexpr CImageSegment GetRectRightSide(const CImageRect& r) {
    return {CImagePoint(r.right, r.top), CImagePoint(r.right, r.bottom)};
}
constexpr CImageSegment GetRectTopSide(const CImageRect& r) {
    return {CImagePoint(r.left, r.top), CImagePoint(r.right, r.top)};
}
constexpr CImageSegment GetRectBottomSide(const CImageRect& r) {
    return {CImagePoint(r.left, r.bottom), CImagePoint(r.right, r.bottom)};
}

constexpr CImageRect GetRelativeRect(const CImageRect& r, CFixedNumber fl, CFixedNumber ft, CFixedNumber fr,
                                     CFixedNumber fb) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    return CImageRect(OffsetAtFraction(r.left, w, fl.value), OffsetAtFraction(r.top, h, ft.value),
                      OffsetAtFraction(r.left, w, fr.value), OffsetAtFraction(r.top, h, fb.value));
}
constexpr CImagePoint GetRectPointAtFixed(const CImageRect& r, CFixedNumber fx, CFixedNumber fy) {
    return CImagePoint(OffsetAtFraction(r.left, r.right - r.left, fx.value),
                       OffsetAtFraction(r.top, r.bottom - r.top, fy.value));
}
constexpr CImagePoint GetRectCenter(const CImageRect& r) {
    return CImagePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
constexpr CImageRect GetLeftHalfOfRect(CImageRect r) {
    r.right = int16_t(r.left + (r.right - r.left) / 2);
    return r;
}
constexpr CImageRect GetRightHalfOfRect(CImageRect r) {
    r.left = int16_t(r.left + (r.right - r.left + 1) / 2);
    return r;
}
constexpr CImageRect GetTopHalfOfRect(CImageRect r) {
    r.bottom = int16_t(r.top + (r.bottom - r.top) / 2);
    return r;
}
constexpr CImageRect GetBottomHalfOfRect(CImageRect r) {
    r.top = int16_t(r.top + (r.bottom - r.top + 1) / 2);
    return r;
}
constexpr CImageRect NormalizeRect(const CImageRect& r) {
    return CImageRect(r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
                      r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top);
}
constexpr CImageRect MakeRectFromPoint(CImagePoint p) { return CImageRect(p.x, p.y, p.x, p.y); }
constexpr void InitRectFromPoint(CImageRect& r, CImagePoint p) { r = MakeRectFromPoint(p); }

inline CImageRect MakeRectFromCorners(CImagePoint p, CImagePoint q) {
    InterpreterCheck(p.IsDefined() && q.IsDefined());
    InterpreterCheck(p.x <= q.x && p.y <= q.y);
    return CImageRect(p.x, p.y, q.x, q.y);
}
inline CImageRect MakeRectFromFixed(CFixedNumber l, CFixedNumber t, CFixedNumber r, CFixedNumber b) {
    InterpreterCheck(l <= r && t <= b);
    return CImageRect(RoundFixedToPixels(l.value), RoundFixedToPixels(t.value), RoundFixedToPixels(r.value),
                      RoundFixedToPixels(b.value));
}
// Extents in the order right, left, bottom, top: right and bottom at least 0, left and top at
// most 0.
inline CImageRect MakeRectAroundPoint(CImagePoint p, CFixedNumber right, CFixedNumber left, CFixedNumber bottom,
                                      CFixedNumber top) {
    InterpreterCheck(p.IsDefined());
    InterpreterCheck(right.value >= 0 && bottom.value >= 0 && left.value <= 0 && top.value <= 0);
    return CImageRect(p.x + RoundFixedToPixels(left.value), p.y + RoundFixedToPixels(top.value),
                      p.x + RoundFixedToPixels(right.value), p.y + RoundFixedToPixels(bottom.value));
}
inline CImageRect MakeRectAroundPointSymmetric(CImagePoint p, CFixedNumber w, CFixedNumber h) {
    InterpreterCheck(w.value >= 0 && h.value >= 0);
    return MakeRectAroundPoint(p, w, Negate(w), h, Negate(h));
}

constexpr void UniteRect(CImageRect& r, const CImageRect& s) {
    if (s.left < r.left) r.left = s.left;
    if (s.top < r.top) r.top = s.top;
    if (s.right > r.right) r.right = s.right;
    if (s.bottom > r.bottom) r.bottom = s.bottom;
}
constexpr CImageRect GetUnitedRect(CImageRect a, const CImageRect& b) {
    UniteRect(a, b);
    return a;
}
constexpr CImageRect GetUnitedRect3(const CImageRect& a, const CImageRect& b, const CImageRect& c) {
    return GetUnitedRect(GetUnitedRect(a, b), c);
}
constexpr bool AreRectsEqual(const CImageRect& a, const CImageRect& b) { return a == b; }
constexpr int GetRectArea(const CImageRect& r) {
    return FixedGeometry::WrapMul(r.right - r.left + 1, r.bottom - r.top + 1);
}
constexpr int GetRectWidth(const CImageRect& r) { return r.right - r.left; }
constexpr int GetRectHeight(const CImageRect& r) { return r.bottom - r.top; }

// ---- Angles (whole degrees) ----

inline constexpr int32_t kUndefinedDirection = -32768;

inline int32_t ScaleAngle(int32_t a, CFixedNumber f) {
    return NormalizeAngle(RoundFixedToPixels(FixedGeometry::WrapMul(a, f.value)));
}
inline bool IsAngleLess(int32_t a, int32_t b) { return NormalizeAngle(a) < NormalizeAngle(b); }
inline bool IsAngleGreater(int32_t a, int32_t b) { return NormalizeAngle(a) > NormalizeAngle(b); }
inline bool IsAngleGreaterOrEqual(int32_t a, int32_t b) { return NormalizeAngle(a) >= NormalizeAngle(b); }

// d brought into [0, 360), as adding or subtracting 360 would.
constexpr int32_t ArcOffset(int32_t d) {
    d %= 360;
    return d < 0 ? d + 360 : d;
}
// Whether a lies on the arc turning from b in the positive sense to c, both ends included; an
// undefined direction is on no arc.
constexpr bool IsAngleInArc(int32_t a, int32_t b, int32_t c) {
    if (a == kUndefinedDirection || b == kUndefinedDirection || c == kUndefinedDirection) return false;
    return ArcOffset(FixedGeometry::WrapSub(a, b)) <= ArcOffset(FixedGeometry::WrapSub(c, b));
}
inline int32_t GetAngleDifference(int32_t a, int32_t b) {
    InterpreterCheck(a != kUndefinedDirection && b != kUndefinedDirection);
    return NormalizeAngle(FixedGeometry::WrapSub(b, a));
}

// ---- Numbers ----

constexpr int MinInt(int a, int b) { return a < b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }
constexpr CFixedNumber MinFixed(CFixedNumber a, CFixedNumber b) { return a < b ? a : b; }
constexpr CFixedNumber MaxFixed(CFixedNumber a, CFixedNumber b) { return a > b ? a : b; }
constexpr CFixedNumber FixedFromDifference(int a, int b) { return CFixedNumber::FromInt(FixedGeometry::WrapSub(a, b)); }
constexpr CFixedNumber FixedFromReverseDifference(int a, int b) { return FixedFromDifference(b, a); }

// q / n truncated toward zero; INT32_MIN / -1 wraps to INT32_MIN; n = 0 fails the check.
inline int32_t DivideTruncatedChecked(int32_t q, int32_t n) {
    InterpreterCheck(n != 0);
    if (n == -1) return FixedGeometry::WrapSub(0, q);
    return q / n;
}

// (a * 1024) / b in 32 bits, truncated toward zero.
inline CFixedNumber DivideFixed(int32_t a, int32_t b) {
    return CFixedNumber(DivideTruncatedChecked(int32_t(uint32_t(a) << 10), b));
}
// a / b * 1024 in double precision, truncated toward zero.
inline CFixedNumber DivideToFixedChecked(int32_t a, int32_t b) {
    InterpreterCheck(b != 0);
    return CFixedNumber(DivideToFixed(a, b));
}
inline double DivideChecked(double a, double b) {
    if (b == 0.0) RaiseDoubleDivisionByZero();
    return a / b;
}
// The raw value of a divided by n, still with 10 fractional bits.
inline CFixedNumber DivideFixedByInt(CFixedNumber a, int32_t n) { return CFixedNumber(DivideTruncatedChecked(a.value, n)); }

// f becomes f and v; true when f is now false.
inline bool AndIntoFlag(bool v, bool& f) {
    f = f && v;
    return !f;
}
constexpr bool IsLessInt(int a, int b) { return a < b; }
constexpr bool IsLessOrEqualInt(int a, int b) { return a <= b; }
constexpr bool IsNotEqual(uint32_t a, uint32_t b) { return a != b; }

// A value of two 32-bit words, in the order given.
struct CWordPair {
    uint32_t first = 0;
    uint32_t second = 0;
    friend constexpr bool operator==(CWordPair, CWordPair) = default;
};
constexpr CWordPair MakeWordPair(uint32_t a, uint32_t b) { return {a, b}; }
constexpr CWordPair MakeWordPair(const uint32_t* a, const uint32_t* b) { return {*a, *b}; }

// ---- Fixed numbers and lengths as compiled programs and both operation libraries use them ----

constexpr CFixedNumber IntToFixed(int32_t i) { return CFixedNumber::FromInt(i); }
// The nearest integer, halves up: R(v).
constexpr int32_t RoundFixed(CFixedNumber v) { return RoundFixedToPixels(v.value); }
constexpr CFixedNumber NegateFixed(CFixedNumber v) { return Negate(v); }
constexpr CFixedNumber AddFixed(CFixedNumber a, CFixedNumber b) { return CFixedNumber(FixedGeometry::WrapAdd(a.value, b.value)); }
inline CFixedNumber MultiplyFixed(CFixedNumber a, CFixedNumber b) { return CFixedNumber(MultiplyFixed(a.value, b.value)); }
inline CFixedNumber MultiplyFixedByInt(CFixedNumber v, int32_t i) { return CFixedNumber(MultiplyFixedByInt(v.value, i)); }
inline CFixedNumber MultiplyFixedByIntLeft(int32_t i, CFixedNumber v) { return MultiplyFixedByInt(v, i); }
inline CFixedNumber DivideToFixedChecked(CFixedNumber a, CFixedNumber b) { return DivideToFixedChecked(a.value, b.value); }
// The integer, the divisor or both are taken to fixed (x 1024, wrapping) before the quotient, so
// the zero test is on the converted divisor: 2^22 wraps to 0 and fails.
inline CFixedNumber DivideIntByFixed(int32_t a, CFixedNumber b) { return DivideToFixedChecked(IntToFixed(a), b); }
inline CFixedNumber DivideFixedByIntChecked(CFixedNumber a, int32_t b) { return DivideToFixedChecked(a, IntToFixed(b)); }
inline CFixedNumber DivideAnglesToFixed(int32_t a, int32_t b) { return DivideToFixedChecked(IntToFixed(a), IntToFixed(b)); }
// a / (b / 1024) * 1024 in double precision, truncated; b = 0 is the internal error of a double
// divided by zero.
inline CFixedNumber DivideIntByLength(int32_t a, CFixedNumber b) {
    return CFixedNumber(TruncateToInt32(DivideChecked(double(a), FixedToDouble(b)) * 1024.0));
}

constexpr int32_t AbsInt(int32_t a) { return a < 0 ? FixedGeometry::WrapSub(0, a) : a; }
template <class T>
constexpr T MinOf(T a, T b) { return a < b ? a : b; }
template <class T>
constexpr T MaxOf(T a, T b) { return a > b ? a : b; }

// A coordinate moved by a length, rounded first: x + R(l), x - R(l).
constexpr int32_t AddLengthToCoordinate(int32_t c, CFixedNumber l) { return FixedGeometry::WrapAdd(c, RoundFixed(l)); }
constexpr int32_t SubtractLengthFromCoordinate(int32_t c, CFixedNumber l) {
    return FixedGeometry::WrapSub(c, RoundFixed(l));
}
inline int GetSegmentMinX(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return s.first.x < s.second.x ? s.first.x : s.second.x;
}
inline int GetSegmentMaxY(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return s.first.y > s.second.y ? s.first.y : s.second.y;
}
inline int GetSegmentMinY(const CImageSegment& s) {
    InterpreterCheck(IsSegmentDefined(s));
    return s.first.y < s.second.y ? s.first.y : s.second.y;
}
