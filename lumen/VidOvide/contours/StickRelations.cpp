#include "lumen/VidOvide/contours/StickRelations.h"

#include <algorithm>

#include "lumen/VidOvide/contours/VecTools.h"

namespace {

// The black pixels of the two images and of their common part, and the two overlap fractions.
struct SStickPair {
    int first = 0;
    int second = 0;
    int common = 0;
    int32_t f1 = 512;
    int32_t f2 = 512;
};

// The stick's image, which must exist.
CRecognizerImage& ImageOfStick(const CImageStick& stick) {
    stick.GetA();  // an undefined stick is the stick's own error
    return stick.GetObject();
}

// The extent of the inclusive box r, each pixel a unit square, on the axis (c, s)/1024.
struct SExtent {
    int64_t low;
    int64_t high;
};
SExtent Project(const CImageRect& r, int c, int s) {
    const int64_t xs[2] = {r.left, int64_t(r.right) + 1}, ys[2] = {r.top, int64_t(r.bottom) + 1};
    SExtent e{INT64_MAX, INT64_MIN};
    for (int64_t x : xs)
        for (int64_t y : ys) {
            const int64_t v = x * c + y * s;
            e.low = std::min(e.low, v);
            e.high = std::max(e.high, v);
        }
    return e;
}

int32_t Product(int32_t a, int32_t b) { return int32_t((int64_t(a) * int64_t(b)) >> 10); }

SStickPair MeasurePair(const CImageStick& first, const CImageStick& second) {
    const CRecognizerImage& a = ImageOfStick(first);
    const CRecognizerImage& b = ImageOfStick(second);
    const Mrw::CPtr<CRecognizerImage> common = IntersectStickImages(first, second);
    SStickPair pair;
    pair.first = CountObjectBlack(a);
    pair.second = CountObjectBlack(b);
    pair.common = CountObjectBlack(*common);
    pair.f1 = GetStickOverlapFraction(first, *common);
    pair.f2 = GetStickOverlapFraction(second, *common);
    return pair;
}

int32_t OverlapMeasure(const SStickPair& p) {
    const int64_t smaller = std::min(p.first, p.second);
    const int64_t q = (int64_t(p.common) + 1) * 1024 / (smaller + 1);
    return int32_t(std::clamp<int64_t>(2 * q - 1024, 0, 1024));
}

}  // namespace

Mrw::CPtr<CRecognizerImage> IntersectStickImages(const CImageStick& first, const CImageStick& second) {
    const CRecognizerImage& a = ImageOfStick(first);
    CRecognizerImage& b = ImageOfStick(second);
    Mrw::CPtr<CRecognizerImage> common(a.Clone());
    // An empty copy cannot be edited, and has nothing in common with anything.
    if (!common->IsEmpty()) common->Intersect(b);
    return common;
}

int32_t GetStickOverlapFraction(const CImageStick& stick, const CRecognizerImage& common) {
    const CRecognizerImage& own = ImageOfStick(stick);
    if (CountObjectBlack(own) == 0 || CountObjectBlack(common) == 0) return 512;
    const int a = NormalizeAngle(stick.GetA());
    const int c = CosDegreesFixed(a), s = SinDegreesFixed(a);
    const SExtent whole = Project(own.GetBoundingRect(), c, s);
    const SExtent part = Project(common.GetBoundingRect(), c, s);
    const int64_t length = whole.high - whole.low;
    if (length <= 0) return 512;
    const int64_t excess = std::max<int64_t>(0, part.low - whole.low) + std::max<int64_t>(0, whole.high - part.high);
    const int64_t value = 1024 - 5 * 1024 * excess / length;
    return int32_t(std::max<int64_t>(value, 0));
}

int32_t GetSticksOverlapBoth(const CImageStick& first, const CImageStick& second) {
    const SStickPair p = MeasurePair(first, second);
    return Product(p.f1, p.f2);
}

int32_t GetSticksOverlapSecondOnly(const CImageStick& first, const CImageStick& second) {
    const SStickPair p = MeasurePair(first, second);
    return Product(1024 - p.f1, p.f2);
}

int32_t GetSticksOverlapNeither(const CImageStick& first, const CImageStick& second) {
    const SStickPair p = MeasurePair(first, second);
    return Product(1024 - p.f1, 1024 - p.f2);
}

int32_t GetSticksOverlapMeasure(const CImageStick& first, const CImageStick& second) {
    return OverlapMeasure(MeasurePair(first, second));
}

int32_t AreSticksDisjoint(const CImageStick& first, const CImageStick& second) {
    return MeasurePair(first, second).common == 0 ? 1024 : 0;
}

int32_t GetStickRelationFromDegrees(int32_t overlap, int32_t disjoint, int32_t f1, int32_t f2) {
    const int32_t best = std::max(overlap, disjoint);
    const int32_t code = overlap > disjoint ? kSticksOverlap : kSticksDisjoint;
    const int32_t m = Product(std::max(f1, 1024 - f1), std::max(f2, 1024 - f2));
    if (m <= best) return code;
    const bool a = f1 > 512, b = f2 > 512;
    if (a && b) return kSticksBothOnCommon;
    if (a) return kSticksFirstOnlyOnCommon;
    if (b) return kSticksSecondOnlyOnCommon;
    return kSticksNeitherOnCommon;
}

int32_t GetSticksRelationCode(const CImageStick& first, const CImageStick& second) {
    const SStickPair p = MeasurePair(first, second);
    return GetStickRelationFromDegrees(OverlapMeasure(p), p.common == 0 ? 1024 : 0, p.f1, p.f2);
}
