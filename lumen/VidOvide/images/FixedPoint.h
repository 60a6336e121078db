// Fixed-point numbers with 10 fractional bits (a signed 32-bit value holding x * 1024), the
// shared geometry type, and the small helpers that compiled structural programs call.
//
// Self-contained: the helpers are inline, and the only outside type is the structural
// program error (lumen/engine/InterpreterError.h): a caller links lumen_engine. No helper checks
// its range: integer results that leave 32 bits wrap as two's complement (computed unsigned, so
// nothing overflows a signed type), and a double that is NaN or leaves the 32-bit range
// converts to 0x80000000 (TruncateToInt32).
#pragma once

#include <cstdint>

#include "lumen/engine/InterpreterError.h"

using FixedPoint = int32_t;

inline constexpr int FixedPointShift = 10;
inline constexpr FixedPoint FixedPointOne = 1 << FixedPointShift;

// Our one conversion of a double to a 32-bit integer: truncated toward zero; NaN and values
// whose truncation leaves the int32 range give 0x80000000 (INT32_MIN), for every caller alike.
constexpr int32_t TruncateToInt32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;  // also NaN
    return int32_t(x);
}

inline FixedPoint AddFixed(FixedPoint a, FixedPoint b) { return FixedPoint(uint32_t(a) + uint32_t(b)); }

// (a * b) >> 10 from a 64-bit product, shifted arithmetically (toward minus infinity).
inline FixedPoint MultiplyFixed(FixedPoint a, FixedPoint b) {
    return FixedPoint(uint32_t(uint64_t((int64_t(a) * b) >> FixedPointShift)));
}

// a * n and n * a, still with 10 fractional bits.
inline FixedPoint MultiplyFixedByInt(FixedPoint a, int32_t n) { return FixedPoint(uint32_t(a) * uint32_t(n)); }
inline FixedPoint MultiplyFixedByIntLeft(int32_t n, FixedPoint a) { return MultiplyFixedByInt(a, n); }

// a / b * 1024, computed in double precision and truncated toward zero. A zero divisor is the
// structural program error "Division by zero." (never an infinity turned into an integer);
// a quotient beyond 32 bits is 0x80000000 (TruncateToInt32).
inline FixedPoint DivideToFixed(int32_t a, int32_t b) {
    if (b == 0) throw CInterpreterError(u"Division by zero.");
    return TruncateToInt32(double(a) / double(b) * FixedPointOne);
}

// The integer of the structural language for an integer: n itself.
inline int32_t IdentityInt(int32_t n) { return n; }

// x to the nearest integer, halves away from zero (x + 0.5 or x - 0.5, then toward zero).
// x must lie inside the 64-bit range.
inline int64_t FloatToLong(double x) { return int64_t(x > 0 ? x + 0.5 : x - 0.5); }
