// Float vectors and the piecewise-linear approximation.
#include "lumen/VidOvide/features/FloatVector.h"

#include <new>

void* CFloatVectorBody::operator new(size_t size, int n) {
    return ::operator new(size + sizeof(double) * size_t(n));
}
void CFloatVectorBody::operator delete(void* p) { ::operator delete(p); }
void CFloatVectorBody::operator delete(void* p, int) { ::operator delete(p); }

static_assert(sizeof(CFloatVectorBody) % alignof(double) == 0);

CFloatVectorBody* CFloatVectorBody::Create(int n) {
    MRW_ASSERT(n >= 0);
    return new (n) CFloatVectorBody(n);
}

void CFloatVector::Create(int n) { m_body = CFloatVectorBody::Create(n); }

int32_t Approximate(int32_t x, const CApproximationPoint* p, int count) {
    MRW_ASSERT(count >= 2);
    if (x <= p[0].x) return p[0].y;
    if (x >= p[count - 1].x) return p[count - 1].y;
    for (int i = 1; i < count; ++i) {
        if (x <= p[i].x) {
            // The differences and the product wrap as 32-bit ones would; the span x[i] - x[i-1]
            // is positive for an ordered table and is taken whole.
            const uint32_t dy = uint32_t(p[i].y) - uint32_t(p[i - 1].y);
            const uint32_t dx = uint32_t(x) - uint32_t(p[i - 1].x);
            const int64_t span = int64_t(p[i].x) - p[i - 1].x;
            const int32_t quotient = int32_t(int32_t(dy * dx) / span);
            return int32_t(uint32_t(p[i - 1].y) + uint32_t(quotient));
        }
    }
    MRW_INTERNAL_ERROR();
}
