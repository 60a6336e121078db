// Vector lengths and angles by table, the cosine table, and the angle operations that image
// objects and compiled structural programs expand in line: no floating point, no allocation.
//
// The tables are computed once at start-up from their rules (see VecTools.cpp):
//   length  L[a][b] = sqrt(a^2 + b^2) rounded, a, b in 0..63 (L[63][63] = 89; no ties)
//   angle   A[a][b] = atan2(b, a) in degrees rounded, 0..90 (A[0][b] = 90 for b > 0, A[0][0] = 0)
//   cosine  C[t + 270] = 1024 cos t rounded, t in -270..90; 1024 sin t = C at t - 90.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"

namespace VecTables {
inline constexpr int kSize = 64;
inline constexpr int kCosFirst = -270;
inline constexpr int kCosCount = 361;
extern uint8_t length[kSize][kSize];
extern uint8_t angle[kSize][kSize];
extern int16_t cosine[kCosCount];
}  // namespace VecTables

// Raises the internal error "VidOvide/VecTools" line 141 (the direction of a zero vector).
[[noreturn]] void RaiseZeroVectorAngle();

// The magnitude of a component in unsigned 32 bits, so that INT32_MIN has one (2^31) and the
// halvings below end on it.
constexpr uint32_t VectorMagnitude(int v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// Length of (dx, dy) by the length table: both magnitudes are halved together until they are
// below 64, and the table entry is shifted back by the halvings. Exact to one table rounding
// up to 63; coarser (a multiple of 2^k) beyond; a length of 2^31 or more wraps in 32 bits.
// Callers wanting 1/32 pixel pass differences times 32.
inline int GetVectorLength(int dx, int dy) {
    uint32_t a = VectorMagnitude(dx), b = VectorMagnitude(dy);
    int k = 0;
    while (a >= VecTables::kSize || b >= VecTables::kSize) {
        a >>= 1;
        b >>= 1;
        ++k;
    }
    return int(uint32_t(VecTables::length[a][b]) << k);
}
inline int GetVectorLength(CShortPair p, CShortPair q) { return GetVectorLength(q.x - p.x, q.y - p.y); }

// Direction of q - p in whole degrees, -179..180, from +x towards +y (90 points down). A zero
// vector is an internal error.
inline int GetVectorAngle(int dx, int dy) {
    if (dx == 0 && dy == 0) [[unlikely]]
        RaiseZeroVectorAngle();
    uint32_t a = VectorMagnitude(dx), b = VectorMagnitude(dy);
    while (a >= VecTables::kSize || b >= VecTables::kSize) {
        a >>= 1;
        b >>= 1;
    }
    int t = VecTables::angle[a][b];
    if (dx < 0) t = 180 - t;
    // A negative dy halved to 0 leaves 180, which stays 180: -180 is outside the range.
    if (dy < 0 && t != 180) t = -t;
    return t;
}
inline int GetVectorAngle(CShortPair p, CShortPair q) { return GetVectorAngle(q.x - p.x, q.y - p.y); }

// Into -179..180.
inline int NormalizeAngle(int a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
}
inline int ReverseAngle(int a) { return NormalizeAngle(a + 180); }

// 1024 cos a, for a in -270..450; other angles fail the interpreter check.
inline int CosDegreesFixed(int a) {
    InterpreterCheck(a >= -270 && a <= 450);
    return VecTables::cosine[(a <= 90 ? a : a - 360) - VecTables::kCosFirst];
}
// 1024 sin a, for a in -180..180; other angles fail the interpreter check.
inline int SinDegreesFixed(int a) {
    InterpreterCheck(a >= -180 && a <= 180);
    return VecTables::cosine[a - 90 - VecTables::kCosFirst];
}

// s / 1024 to whole pixels, moved away from zero by a half first: the rounding of a sine
// times a length.
constexpr int RoundSineProduct(int s) { return (s > 0 ? s + 512 : s - 512) / 1024; }

// Signed distance in whole pixels of p from the line through q with the given direction;
// positive on the +angle side (clockwise on the page), 0 when p = q.
inline int SignedDistanceFromDirection(CShortPair p, CShortPair q, int direction) {
    const int d = GetVectorLength(q, p);
    if (d == 0) return 0;
    const int delta = NormalizeAngle(int(uint32_t(GetVectorAngle(q, p)) - uint32_t(direction)));
    return RoundSineProduct(d * SinDegreesFixed(delta));
}

// The same for the line through a towards b. 0 when c = a; a = b (c elsewhere) is the
// zero-vector internal error.
inline int GetSignedDistanceFromLine(CShortPair a, CShortPair b, CShortPair c) {
    if (c == a) return 0;
    return SignedDistanceFromDirection(c, a, GetVectorAngle(a, b));
}

// The index in [i, j) of the largest of values (the first of equal maxima); i when i >= j.
// A null array fails the interpreter check.
inline int FindMaxIndex(const int32_t* values, int i, int j) {
    InterpreterCheck(values != nullptr);
    int best = i;
    for (int k = i + 1; k < j; ++k)
        if (values[k] > values[best]) best = k;
    return best;
}
// The same over any object that hands out its 32-bit values by GetBuffer().
template <class Object>
int FindMaxIndex(const Object* object, int i, int j) {
    InterpreterCheck(object != nullptr);
    return FindMaxIndex(object->GetBuffer(), i, j);
}
