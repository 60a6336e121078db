// What structural programs ask the other classifiers about recognition variants through their
// context: each classifier's group of a variant is computed once and cached in the variant
// (omnifont: flag 0x02, o[0] weight, o[1] distance; raster: flags 0x04 and 0x40, r[0] weight,
// r[1] distance, r[2] pattern number, the pattern byte in f; contour: flag 0x08, C[1] weight,
// C[0] distance), and relations compare the cached distances scale-free: the difference
// divided by the smaller value, never by less than 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "lumen/VidOvide/results/RecVariant.h"

namespace CalligraphQueries {

inline constexpr uint32_t kOmnifontGroup = 0x02;
inline constexpr uint32_t kRasterGroup = 0x04;
inline constexpr uint32_t kRasterPatternByte = 0x40;
inline constexpr uint32_t kContourGroup = 0x08;

// (a - b) / max(min(a, b), 1) in fixed point with 10 fractional bits, truncated toward zero.
inline int32_t Relation(int a, int b) noexcept {
    const double ratio = double(a - b) / double(std::max(std::min(a, b), 1)) * 1024.0;
    return int32_t(ratio);
}

// A quarter of the relation in the same fixed point, capped at +-2048.
inline int32_t RasterRelation(int a, int b) noexcept {
    if (a == b) return 0;
    const int64_t scaled = int64_t(std::abs(a - b)) * 2048 / std::max(std::min(a, b), 1) / 8;
    const int32_t capped = int32_t(std::min<int64_t>(2048, scaled));
    return a > b ? capped : -capped;
}

// A scaled omnifont distance as 0..30: 0 without one.
inline int32_t OmnifontEstimate(std::optional<int> distance) noexcept {
    if (!distance) return 0;
    const int d = std::clamp(*distance, -1500, 1500);
    return (d + 1500) * 30 / 3000;
}

// The classifiers behind a context. Each Fill computes a group into the variant and answers
// whether it could (the caller sets the flags; a grapheme the base has no patterns for leaves
// the group missing); Has* says whether the base exists.
class IClassifiers {
public:
    virtual ~IClassifiers() = default;
    virtual bool HasOmnifont() const = 0;
    virtual bool HasContour() const = 0;
    virtual bool FillRaster(CRecVariant& variant) = 0;
    virtual bool FillOmnifont(CRecVariant& variant) = 0;
    virtual bool FillContour(CRecVariant& variant) = 0;
    // Whether the raster base holds its optional difference data, and the raster classifier's
    // difference of two variants by it (0x7FFFFFFF for none).
    virtual bool HasRasterDifferences() const = 0;
    virtual int32_t RasterDifference(const CRecVariant& a, const CRecVariant& b) = 0;
    // The omnifont classifier's differential distance of the two variants' graphemes as 0..30
    // by OmnifontEstimate, 0 when it finds none.
    virtual int32_t ScaledEstimate(const CRecVariant& a, const CRecVariant& b) = 0;
};

inline bool CachedRaster(IClassifiers& c, CRecVariant& v) {
    if (!(v.flags & kRasterGroup) && c.FillRaster(v)) v.flags |= kRasterGroup | kRasterPatternByte;
    return (v.flags & kRasterGroup) != 0;
}
inline bool CachedOmnifont(IClassifiers& c, CRecVariant& v) {
    if (!c.HasOmnifont()) return false;
    if (!(v.flags & kOmnifontGroup) && c.FillOmnifont(v)) v.flags |= kOmnifontGroup;
    return (v.flags & kOmnifontGroup) != 0;
}
inline bool CachedContour(IClassifiers& c, CRecVariant& v) {
    if (!c.HasContour()) return false;
    if (!(v.flags & kContourGroup) && c.FillContour(v)) v.flags |= kContourGroup;
    return (v.flags & kContourGroup) != 0;
}

inline int32_t GetCachedRasterEstimate(IClassifiers& c, CRecVariant& v) {
    return CachedRaster(c, v) ? std::max<int32_t>(v.r[0], 0) : 0;
}
inline int32_t GetCachedOmnifontEstimate(IClassifiers& c, CRecVariant& v) {
    return CachedOmnifont(c, v) ? std::max<int32_t>(v.o[0], 0) : 0;
}
inline int32_t GetCachedContourEstimate(IClassifiers& c, CRecVariant& v) {
    return CachedContour(c, v) ? std::max<int32_t>(v.C[1], 0) : 0;
}
inline int32_t GetOmnifontRelation(IClassifiers& c, CRecVariant& a, CRecVariant& b) {
    if (!CachedOmnifont(c, a) || !CachedOmnifont(c, b)) return 0;
    return Relation(a.o[1], b.o[1]);
}
inline int32_t GetContourRelation(IClassifiers& c, CRecVariant& a, CRecVariant& b) {
    if (!CachedContour(c, a) || !CachedContour(c, b)) return 0;
    return Relation(a.C[0], b.C[0]);
}
inline int32_t GetRasterRelation(IClassifiers& c, CRecVariant& a, CRecVariant& b) {
    const bool first = CachedRaster(c, a), second = CachedRaster(c, b);
    if (!first || !second) return 0;
    return RasterRelation(a.r[1], b.r[1]);
}
inline int32_t GetRasterDifference(IClassifiers& c, CRecVariant& a, CRecVariant& b) {
    if (!c.HasRasterDifferences()) return 0;
    const bool first = CachedRaster(c, a), second = CachedRaster(c, b);
    if (!first || !second) return 0;
    if (std::max(a.r[0], b.r[0]) < 40 || std::min(a.r[0], b.r[0]) < 20) return 0;
    const int32_t d = c.RasterDifference(a, b);
    return d == 0x7FFFFFFF ? 0 : d;
}
inline int32_t GetOmnifontEstimate(IClassifiers& c, const CRecVariant& a, const CRecVariant& b) {
    if (!c.HasOmnifont()) return 0;
    return c.ScaledEstimate(a, b);
}

}  // namespace CalligraphQueries
