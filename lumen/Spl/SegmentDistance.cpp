#include "lumen/Spl/SegmentDistance.h"

#include <algorithm>
#include <cstdint>

#include "lumen/Spl/FixedGeometry.h"

namespace {

// The cross product of b - a and c - a; each difference of 16-bit coordinates needs 17 bits,
// each product 34.
int64_t Cross(CImagePoint a, CImagePoint b, CImagePoint c) {
    return int64_t(b.x - a.x) * (c.y - a.y) - int64_t(b.y - a.y) * (c.x - a.x);
}

int Sign(int64_t v) { return (v > 0) - (v < 0); }

int LeastEndDistance(const CImageSegment& s, const CImageSegment& t) {
    return std::min({GetPointSegmentDistance(s.first, t.first, t.second),
                     GetPointSegmentDistance(s.second, t.first, t.second),
                     GetPointSegmentDistance(t.first, s.first, s.second),
                     GetPointSegmentDistance(t.second, s.first, s.second)});
}

}  // namespace

int GetParallelSegmentsDistance(const CImageSegment& s, const CImageSegment& t) { return LeastEndDistance(s, t); }

int GetSegmentsDistance(const CImageSegment& s, const CImageSegment& t) {
    const int64_t turn = int64_t(s.second.x - s.first.x) * (t.second.y - t.first.y) -
                         int64_t(s.second.y - s.first.y) * (t.second.x - t.first.x);
    if (turn == 0) return GetParallelSegmentsDistance(s, t);
    // Not parallel: they meet when each segment's ends lie on both sides of (or on) the other's line.
    const bool meet = Sign(Cross(s.first, s.second, t.first)) * Sign(Cross(s.first, s.second, t.second)) <= 0 &&
                      Sign(Cross(t.first, t.second, s.first)) * Sign(Cross(t.first, t.second, s.second)) <= 0;
    if (meet) return 0;
    // The end nearest the crossing of the two lines is not always the one that realises the
    // distance (two long segments at a small angle), so every end is measured.
    return LeastEndDistance(s, t);
}
