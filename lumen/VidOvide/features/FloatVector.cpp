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
            // The product wraps as a 32-bit one would.
            const int32_t product = int32_t(uint32_t(p[i].y - p[i - 1].y) * uint32_t(x - p[i - 1].x));
            return p[i - 1].y + product / (p[i].x - p[i - 1].x);
        }
    }
    MRW_INTERNAL_ERROR();
}
