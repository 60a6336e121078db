// Value types that image objects hand to structural programs: points, rectangles, segments,
// lines, vectors and fixed-point numbers, with the small operations called on them from many
// places.
#pragma once

#include <compare>
#include <cstdint>

#include "lumen/VidOvide/images/FixedPoint.h"

// A point of two 16-bit coordinates, y down the page. The default point is undefined: its x
// is 0x8000 (-32768). Points compare as one 32-bit pair.
struct CShortPair {
    int16_t x = INT16_MIN;
    int16_t y = INT16_MIN;

    constexpr CShortPair() = default;
    constexpr CShortPair(int px, int py) : x(int16_t(px)), y(int16_t(py)) {}

    constexpr bool IsDefined() const { return x != INT16_MIN; }
    friend constexpr bool operator==(CShortPair a, CShortPair b) { return a.x == b.x && a.y == b.y; }
};

// The point type of the structural language.
struct CImagePoint : CShortPair {
    using CShortPair::CShortPair;
    constexpr CImagePoint(CShortPair p) : CShortPair(p) {}
};

// Inclusive pixel bounds; empty when left > right or top > bottom.
struct CImageRect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    constexpr CImageRect() = default;
    constexpr CImageRect(int l, int t, int r, int b)
        : left(int16_t(l)), top(int16_t(t)), right(int16_t(r)), bottom(int16_t(b)) {}
    constexpr bool IsEmpty() const { return left > right || top > bottom; }
    constexpr bool Contains(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    // Whether the two inclusive rectangles share a pixel.
    constexpr bool Meets(const CImageRect& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
    friend constexpr bool operator==(const CImageRect&, const CImageRect&) = default;
};

// Two points, handed out by value.
struct CImageSegment {
    CImagePoint first;
    CImagePoint second;
};

// A line of structural programs: a point on the line and its direction in whole degrees.
struct CImageLine {
    CImagePoint point;
    int32_t angle = 0;

    constexpr CImageLine() = default;
    constexpr CImageLine(CImagePoint p, int32_t a) : point(p), angle(a) {}
    // The line through p towards q; equal points fail the interpreter check (VecTools.cpp).
    CImageLine(CImagePoint p, CImagePoint q);
};

// A vector of structural programs: two signed 32-bit components.
struct CImageVector {
    int32_t dx = 0;
    int32_t dy = 0;

    constexpr CImageVector() = default;
    constexpr CImageVector(int32_t x, int32_t y) : dx(x), dy(y) {}
    friend constexpr bool operator==(CImageVector, CImageVector) = default;
};

// A 32-bit signed number with 10 fractional bits (1.0 = 1024). -1.0 (-1024) is what image
// objects answer when a measure is not available.
struct CFixedNumber {
    static constexpr int kFractionBits = 10;
    static constexpr int32_t kOne = 1 << kFractionBits;

    int32_t value = 0;

    constexpr CFixedNumber() = default;
    constexpr explicit CFixedNumber(int32_t raw) : value(raw) {}
    // Wraps in 32 bits beyond +-2^21.
    static constexpr CFixedNumber FromInt(int32_t v) { return CFixedNumber(int32_t(uint32_t(v) << kFractionBits)); }
    friend constexpr bool operator==(CFixedNumber, CFixedNumber) = default;
    friend constexpr auto operator<=>(CFixedNumber, CFixedNumber) = default;
};

inline constexpr CFixedNumber kUndefinedFixed{-CFixedNumber::kOne};

// Times 1024, truncated toward zero; NaN or beyond 32 bits is 0x80000000.
constexpr CFixedNumber DoubleToFixed(double d) { return CFixedNumber(TruncateToInt32(d * CFixedNumber::kOne)); }
constexpr double FixedToDouble(CFixedNumber f) { return double(f.value) / CFixedNumber::kOne; }
// Wrapping in 32 bits: the negation and magnitude of INT32_MIN are INT32_MIN.
constexpr CFixedNumber Negate(CFixedNumber f) { return CFixedNumber(int32_t(0u - uint32_t(f.value))); }
constexpr CFixedNumber SubtractFixed(CFixedNumber a, CFixedNumber b) {
    return CFixedNumber(int32_t(uint32_t(a.value) - uint32_t(b.value)));
}
constexpr CFixedNumber AbsFixed(CFixedNumber f) { return f.value < 0 ? Negate(f) : f; }

// Predicates for sorting and searching.
constexpr bool IsGreaterInt(int a, int b) { return a > b; }
constexpr bool IsGreaterOrEqual(int a, int b) { return a >= b; }
constexpr bool IsEqualInt(int a, int b) { return a == b; }
