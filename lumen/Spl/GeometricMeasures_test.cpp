// Tests of the lengths, distances, projection, sine and cosine entries: hand values of our
// rules, exact geometry in double precision, and the runtime functions on random operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "lumen/Spl/EntryRuns_test.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/SegmentDistance.h"

namespace {

using namespace Spl;
using SplTest::Direct;
using SplTest::Entry;
using SplTest::kCheckFile;
using SplTest::Push;
using SplTest::Raises;
using SplTest::TPush;

CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
CImagePoint P(int x, int y) { return CImagePoint(x, y); }
CImageSegment Seg(int x1, int y1, int x2, int y2) { return {P(x1, y1), P(x2, y2)}; }
constexpr int kPixel = 1024;

}  // namespace

TEST(SplGeometricMeasures, ValuesOfOurRules) {
    const CImageSegment x10 = Seg(0, 0, 10, 0);
    const struct {
        int group, slot;
        TPush push;
        int32_t raw;
    } cases[] = {
        // The precise form keeps 1/32 pixel, the integer form whole pixels.
        {5, 38, Push(Seg(0, 0, 3, 4)), 5120},
        {5, 39, Push(CImageVector(3, 4)), 5120},
        {5, 1, Push(CImageVector(3, 4)), 5120},
        {5, 38, Push(Seg(0, 0, 1, 1)), 1440},
        {5, 23, Push(P(0, 0), P(1, 1)), 1440},
        {5, 39, Push(CImageVector(1, 1)), 1024},
        {5, 2, Push(Seg(0, 0, 1, 1)), 1024},
        {5, 2, Push(Seg(0, 0, 100, 0)), 102400},  // halved once to 50, shifted back
        {5, 23, Push(P(0, 0), P(100, 0)), 102400},
        {5, 42, Push(CImageRect(7, 7, 4, 3)), 5120},
        // Widths and heights of segments are magnitudes, of rectangles differences.
        {5, 36, Push(Seg(3, 9, 8, 4)), 5120},
        {5, 37, Push(Seg(3, 9, 8, 2)), 7168},
        {5, 40, Push(CImageRect(5, 0, 2, 0)), -3072},
        {5, 40, Push(CImageRect(32767, 32767, -32768, -32768)), (-32768 - 32767) * kPixel},
        {5, 41, Push(CImageRect(32767, 32767, -32768, -32768)), (-32768 - 32767) * kPixel},
        // Point and line: positive on the side of increasing angles (down the page along +x).
        {5, 24, Push(P(0, 5), CImageLine(P(0, 0), 0)), 5 * kPixel},
        {5, 24, Push(P(0, -5), CImageLine(P(0, 0), 0)), -5 * kPixel},
        {5, 24, Push(P(0, 0), CImageLine(P(0, 0), 77)), 0},
        // Point and segment: the perpendicular inside, the nearer end outside.
        {5, 26, Push(P(5, 5), x10), 5 * kPixel},
        {5, 26, Push(P(15, 0), x10), 5 * kPixel},
        {5, 26, Push(P(10, 0), x10), 0},
        {5, 26, Push(P(-3, 4), x10), 5 * kPixel},
        {5, 26, Push(P(5, 6), Seg(2, 2, 2, 2)), 5 * kPixel},
        {5, 25, Push(P(5, 5), x10), 5 * kPixel},
        {5, 25, Push(P(5, -5), x10), -5 * kPixel},
        {5, 25, Push(P(5, -5), Seg(10, 0, 0, 0)), 5 * kPixel},
        {5, 25, Push(P(2, 2), Seg(2, 2, 2, 2)), 0},  // at the ends no side is asked for
        {5, 25, Push(P(13, -4), x10), -5 * kPixel},   // beyond an end, signed by the line's side
        // Segments: crossing, touching, parallel, degenerate.
        {5, 27, Push(Seg(0, 0, 10, 10), Seg(0, 10, 10, 0)), 0},
        {5, 27, Push(Seg(0, 0, 10, 0), Seg(10, 0, 10, 9)), 0},
        {5, 27, Push(Seg(0, 0, 10, 0), Seg(3, 4, 20, 4)), 4 * kPixel},
        {5, 27, Push(Seg(0, 0, 10, 0), Seg(13, 4, 20, 4)), 5 * kPixel},
        {5, 27, Push(Seg(0, 0, 10, 0), Seg(14, 0, 20, 0)), 4 * kPixel},  // collinear
        {5, 27, Push(Seg(0, 0, 10, 0), Seg(4, 0, 20, 0)), 0},            // collinear, overlapping
        {5, 27, Push(Seg(3, 3, 3, 3), Seg(3, 3, 3, 3)), 0},
        // Products of differences across the whole plane need more than 32 bits.
        {5, 27, Push(Seg(-32767, -32767, 32767, 32767), Seg(-32767, 32767, 32767, -32767)), 0},
        {5, 27, Push(Seg(-32767, -32767, 32767, 32766), Seg(-32767, -32766, 32766, 32767)), kPixel},
        {5, 27, Push(Seg(-32767, -32767, 32767, -32767), Seg(-32767, 32767, 32767, 32767)), 64512 * kPixel},
        {5, 27, Push(Seg(5, 6, 5, 6), Seg(2, 2, 2, 2)), 5 * kPixel},
        {5, 27, Push(Seg(5, 5, 5, 5), x10), 5 * kPixel},
        {5, 27, Push(x10, Seg(15, 0, 15, 0)), 5 * kPixel},
        // The end nearest the crossing of the lines, (0, 0), is 10 pixels from the other segment;
        // the other's first end is 2 pixels from this one.
        {5, 27, Push(Seg(0, 0, 60, 0), Seg(10, 2, 60, 12)), 2 * kPixel},
        // Projections: 0 at the first end, 1.0 at the second.
        {4, 20, Push(P(5, 3), x10), 512},
        {4, 20, Push(P(5, 5), x10), 512},
        {4, 20, Push(P(-5, 0), x10), -512},
        {4, 20, Push(P(20, 0), x10), 2048},
        {4, 20, Push(P(0, 0), x10), 0},
        {4, 20, Push(P(0, 7), Seg(0, 0, 0, 3)), 2389},  // 7 / 3, truncated
        // Sine and cosine normalise first.
        {4, 21, Push<int32_t>(30), 512},
        {4, 21, Push<int32_t>(-90), -1024},
        {4, 22, Push<int32_t>(180), -1024},
        {4, 22, Push<int32_t>(91), -18},
        {4, 22, Push<int32_t>(-180), -1024},
        {4, 21, Push<int32_t>(390), 512},
        {4, 22, Push<int32_t>(-269), CosDegreesFixed(91)},
        {4, 21, Push<int32_t>(1000), SinDegreesFixed(-80)},
        {4, 22, Push<int32_t>(INT_MIN), CosDegreesFixed(NormalizeAngle(INT_MIN))},
    };
    for (const auto& c : cases) {
        const int32_t raw = c.group == 4 ? Entry<4>(c.slot, c.push).value : Entry<5>(c.slot, c.push).value;
        EXPECT_EQ(raw, c.raw) << c.group << "/" << c.slot;
    }
}

TEST(SplGeometricMeasures, UndefinedPointsAndZeroVectorsReport) {
    const CImagePoint u;
    const CImageSegment x10 = Seg(0, 0, 10, 0), half{P(1, 1), u};
    const struct {
        int group, slot;
        TPush push;
        const char* file;
        int line;
    } cases[] = {
        {5, 23, Push(u, P(0, 0)), kCheckFile, 36},
        {5, 23, Push(P(0, 0), u), kCheckFile, 36},
        {5, 24, Push(u, CImageLine(P(0, 0), 0)), kCheckFile, 36},
        {5, 24, Push(P(0, 0), CImageLine(u, 0)), kCheckFile, 36},
        {5, 25, Push(u, x10), kCheckFile, 36},
        {5, 25, Push(P(1, 1), half), kCheckFile, 36},
        {5, 26, Push(u, x10), kCheckFile, 36},
        {5, 26, Push(P(1, 1), half), kCheckFile, 36},
        {5, 27, Push(half, x10), kCheckFile, 36},
        {5, 27, Push(x10, half), kCheckFile, 36},
        {5, 36, Push(half), kCheckFile, 36},
        {5, 37, Push(half), kCheckFile, 36},
        {5, 38, Push(half), kCheckFile, 36},
        {4, 20, Push(u, x10), kCheckFile, 36},
        {4, 20, Push(P(0, 0), half), kCheckFile, 36},
        // A degenerate segment has no side and no direction to project on.
        {5, 25, Push(P(5, 6), Seg(2, 2, 2, 2)), "VidOvide/VecTools", 141},
        {4, 20, Push(P(5, 6), Seg(2, 2, 2, 2)), "VidOvide/VecTools", 141},
        {4, 20, Push(P(2, 2), Seg(2, 2, 2, 2)), "VidOvide/VecTools", 141},
    };
    for (const auto& c : cases) {
        if (c.group == 4)
            EXPECT_TRUE(Raises<4>(c.slot, c.push, c.file, c.line));
        else
            EXPECT_TRUE(Raises<5>(c.slot, c.push, c.file, c.line));
    }
    // Lengths that check nothing take -32768 as a coordinate.
    EXPECT_EQ(Entry<5>(2, Push(half)).value, GetVectorLength(1 - -32768, 1 - -32768) * kPixel);
}

namespace {

struct CExactPoint {
    double x, y;
};
CExactPoint Exact(CImagePoint p) { return {double(p.x), double(p.y)}; }

double ExactPointSegment(CImagePoint pp, CImagePoint aa, CImagePoint bb) {
    const CExactPoint p = Exact(pp), a = Exact(aa), b = Exact(bb);
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double Cross(CExactPoint a, CExactPoint b, CExactPoint c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double ExactSegments(const CImageSegment& s, const CImageSegment& t) {
    const CExactPoint a = Exact(s.first), b = Exact(s.second), c = Exact(t.first), d = Exact(t.second);
    if (Cross(a, b, c) * Cross(a, b, d) < 0 && Cross(c, d, a) * Cross(c, d, b) < 0) return 0;
    return std::min({ExactPointSegment(s.first, t.first, t.second), ExactPointSegment(s.second, t.first, t.second),
                     ExactPointSegment(t.first, s.first, s.second), ExactPointSegment(t.second, s.first, s.second)});
}

}  // namespace

// Angles from the table are whole degrees (within half a degree below 64 pixels), so a
// perpendicular of length L can be off by L sin 1 degree before its rounding: within one pixel
// up to about 30 pixels away.
TEST(SplGeometricMeasures, DistancesStayNearExactGeometry) {
    std::mt19937 rng(55);
    std::uniform_int_distribution<int> c(-12, 12);
    auto point = [&] { return P(c(rng), c(rng)); };
    double worstLine = 0, worstSegment = 0, worstSegments = 0;
    for (int i = 0; i < 20000; ++i) {
        const CImagePoint p = point(), a = point(), b = point(), q = point();
        if (!(a == b)) {
            const int direction = GetVectorAngle(a, b);
            const double rad = direction * M_PI / 180;
            const double exactLine = (p.y - a.y) * std::cos(rad) - (p.x - a.x) * std::sin(rad);
            worstLine = std::max(worstLine, std::abs(GetPointLineDistanceFixed(p, CImageLine(a, direction)).value / 1024.0 -
                                                     exactLine));
        }
        worstSegment = std::max(worstSegment, std::abs(GetPointSegmentDistanceFixed(p, {a, b}).value / 1024.0 -
                                                       ExactPointSegment(p, a, b)));
        if (!(a == b) && !(p == q)) {
            const CImageSegment s{a, b}, t{p, q};
            worstSegments = std::max(worstSegments, std::abs(GetSegmentsDistance(s, t) - ExactSegments(s, t)));
        }
    }
    EXPECT_LE(worstLine, 1.0);
    EXPECT_LE(worstSegment, 1.0);
    EXPECT_LE(worstSegments, 1.0);
}

// The projection's length along the segment is whole pixels from the table cosine; its
// fraction is that length over the table length of the segment.
TEST(SplGeometricMeasures, ProjectionsStayNearExactGeometry) {
    std::mt19937 rng(56);
    std::uniform_int_distribution<int> c(-15, 15);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const CImagePoint p(c(rng), c(rng)), a(c(rng), c(rng)), b(c(rng), c(rng));
        if (a == b) continue;
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
        const double ours = Ops::GetProjectionFraction(p, {a, b}).value / 1024.0 * GetVectorLength(a, b);
        worst = std::max(worst, std::abs(ours - along));
    }
    EXPECT_LE(worst, 1.5);
}

// Below 64 the length is the nearest integer. Beyond, k halvings truncate each difference by
// less than 2^k and the table rounds by half a unit of 2^k: less than (sqrt 2 + 1/2) 2^k short.
TEST(SplGeometricMeasures, LengthsStayWithinTheTableError) {
    const double kHalvingError = M_SQRT2 + 0.5;
    std::mt19937 rng(57);
    for (int i = 0; i < 20000; ++i) {
        const int range = 1 << std::uniform_int_distribution<int>(3, 16)(rng);
        std::uniform_int_distribution<int> c(-range, range - 1);
        const CImagePoint a(c(rng), c(rng)), b(c(rng), c(rng));
        const double exact = std::hypot(double(b.x - a.x), double(b.y - a.y));
        int scale = 1;
        for (int m = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); m >= 64; m >>= 1) scale *= 2;
        const double whole = Entry<5>(2, Push(CImageSegment{a, b})).value / 1024.0;
        EXPECT_LE(std::abs(whole - exact), scale * (scale == 1 ? 0.5 : kHalvingError)) << a.x << "," << a.y << " " << b.x << "," << b.y;
        int scale32 = 1;
        for (int m = 32 * std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); m >= 64; m >>= 1) scale32 *= 2;
        const double precise = GetPointDistanceFixed(a, b).value / 1024.0;
        EXPECT_LE(std::abs(precise - exact), scale32 * (scale32 == 1 ? 0.5 : kHalvingError) / 32) << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
}

TEST(SplGeometricMeasures, EntriesMatchTheRuntimeFunctions) {
    using SplTest::CGeometryOperands;
    auto pair = [](CImagePoint p, auto v, auto f) { return std::pair{Push(p, v), Direct(f)}; };
    SplTest::ExpectEntryMatchesRuntime<5>(23, [&](CGeometryOperands& r) {
        const CImagePoint p = r.Point(), q = r.Point();
        return pair(p, q, [=] { return GetPointDistanceFixed(p, q); });
    });
    SplTest::ExpectEntryMatchesRuntime<5>(24, [&](CGeometryOperands& r) {
        const CImagePoint p = r.Point();
        const CImageLine l = r.Line();
        return pair(p, l, [=] { return GetPointLineDistanceFixed(p, l); });
    });
    for (const int slot : {25, 26})
        SplTest::ExpectEntryMatchesRuntime<5>(slot, [&](CGeometryOperands& r) {
            const CImagePoint p = r.Point();
            const CImageSegment s = r.Segment();
            return pair(p, s, [=] {
                return slot == 25 ? Ops::GetPointSegmentSignedDistanceFixed(p, s) : GetPointSegmentDistanceFixed(p, s);
            });
        });
    SplTest::ExpectEntryMatchesRuntime<5>(27, [](CGeometryOperands& r) {
        const CImageSegment s = r.Segment(), t = r.Segment();
        return std::pair{Push(s, t), Direct([=] { return Ops::GetSegmentsDistanceFixed(s, t); })};
    });
    SplTest::ExpectEntryMatchesRuntime<4>(20, [&](CGeometryOperands& r) {
        const CImagePoint p = r.Point();
        const CImageSegment s = r.Segment();
        return pair(p, s, [=] { return Ops::GetProjectionFraction(p, s); });
    });
    for (const int slot : {21, 22})
        SplTest::ExpectEntryMatchesRuntime<4>(slot, [&](CGeometryOperands& r) {
            const int32_t a = r.Angle();
            return std::pair{Push(a), Direct([=] { return slot == 21 ? Ops::SineOfAngle(a) : Ops::CosineOfAngle(a); })};
        });
    for (const int slot : {1, 39})
        SplTest::ExpectEntryMatchesRuntime<5>(slot, [](CGeometryOperands& r) {
            const CImageVector v = r.Vector();
            return std::pair{Push(v), Direct([=] { return CFixedNumber::FromInt(GetVectorLength(v.dx, v.dy)); })};
        });
    const struct {
        int slot;
        CFixedNumber (*f)(const CImageSegment&);
    } segments[] = {{36, GetSegmentWidthFixed}, {37, GetSegmentHeightFixed}, {38, GetSegmentLengthFixed},
                    {2, [](const CImageSegment& s) { return CFixedNumber::FromInt(GetVectorLength(s.first, s.second)); }}};
    for (const auto& c : segments)
        SplTest::ExpectEntryMatchesRuntime<5>(c.slot, [&](CGeometryOperands& r) {
            const CImageSegment s = r.Segment();
            return std::pair{Push(s), Direct([=] { return c.f(s); })};
        });
    const struct {
        int slot;
        CFixedNumber (*f)(const CImageRect&);
    } rects[] = {{40, [](const CImageRect& r) { return CFixedNumber::FromInt(GetRectWidth(r)); }},
                 {41, [](const CImageRect& r) { return CFixedNumber::FromInt(GetRectHeight(r)); }},
                 {42, [](const CImageRect& r) { return CFixedNumber::FromInt(GetVectorLength(GetRectWidth(r), GetRectHeight(r))); }}};
    for (const auto& c : rects)
        SplTest::ExpectEntryMatchesRuntime<5>(c.slot, [&](CGeometryOperands& r) {
            const CImageRect rect = r.Rect();
            return std::pair{Push(rect), Direct([=] { return c.f(rect); })};
        });
}
