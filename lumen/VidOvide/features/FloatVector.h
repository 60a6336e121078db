// A reference-counted vector of doubles, and the piecewise-linear approximation through a
// table of integer breakpoints.
#pragma once

#include <cstdint>

#include "platform/Marrow/Object.h"

// The count of values and the values in one block with the header. Counted, one thread at a
// time.
class CFloatVectorBody : public Mrw::CFastObject {
public:
    // n >= 0 values, not initialised.
    static CFloatVectorBody* Create(int n);
    int Size() const { return m_size; }
    double* Values() { return reinterpret_cast<double*>(this + 1); }
    const double* Values() const { return reinterpret_cast<const double*>(this + 1); }

    static void* operator new(size_t size, int n);
    static void operator delete(void* p);
    static void operator delete(void* p, int n);

private:
    explicit CFloatVectorBody(int n) : m_size(n) {}
    int32_t m_size;
};

class CFloatVector {
public:
    // Replaces the body by a new one of n values (not initialised; the caller fills them); the
    // old body loses one reference. n < 0 is an internal error.
    void Create(int n);
    bool IsNull() const { return m_body.IsNull(); }
    // The empty handle has size 0.
    int Size() const { return m_body ? m_body->Size() : 0; }
    double& operator[](int i) { return m_body->Values()[i]; }
    double operator[](int i) const { return m_body->Values()[i]; }
    CFloatVectorBody* Body() const { return m_body.Get(); }

private:
    Mrw::CPtr<CFloatVectorBody> m_body;
};

// A breakpoint of the approximation.
struct CApproximationPoint {
    int32_t x, y;
};

// The table value at x: y[0] at or below x[0], y[count - 1] at or above x[count - 1], else
// y[i-1] + (y[i] - y[i-1]) * (x - x[i-1]) / (x[i] - x[i-1]) with a 32-bit product and a
// quotient truncated toward zero, i the first point with x <= x[i]. Points are ordered by
// increasing x. count < 2 is an internal error (raised, never a read before the table).
int32_t Approximate(int32_t x, const CApproximationPoint* points, int count);
inline int32_t ApproximatePiecewiseLinear(int32_t x, const CApproximationPoint* points, int count) {
    return Approximate(x, points, count);
}
