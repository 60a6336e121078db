#include "lumen/VidOvide/contours/ContourPartMeasures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ImageContourPart";

[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

const CContour& Checked(const CSingleContourPart& part) {
    InterpreterCheck(part.GetContour() != nullptr);
    return *part.GetContour();
}

// The table angle of a vector whose components may exceed the int range.
int AngleOf(int64_t dx, int64_t dy) {
    while (std::llabs(dx) >= (int64_t(1) << 30) || std::llabs(dy) >= (int64_t(1) << 30)) {
        dx = dx < 0 ? -((-dx) >> 1) : dx >> 1;
        dy = dy < 0 ? -((-dy) >> 1) : dy >> 1;
    }
    return GetVectorAngle(int(dx), int(dy));
}

// v / 1024 rounded half away from zero.
int64_t RoundShift10(int64_t v) { return v >= 0 ? (v + 512) / 1024 : -((-v + 512) / 1024); }

// The projection of v (1/32 pixel) on the direction m by the tables, in 1/32 pixel.
int64_t Offset(int vx, int vy, int m, bool sine) {
    int l = GetVectorLength(vx, vy);
    if (l == 0) return 0;
    int delta = NormalizeAngle(GetVectorAngle(vx, vy) - m);
    return RoundShift10(int64_t(l) * (sine ? SinDegreesFixed(delta) : CosDegreesFixed(delta)));
}

int64_t Turn(CShortPair a, CShortPair b, CShortPair c) {
    return int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x);
}

int64_t Squared(CShortPair a, CShortPair b) {
    int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

CFixedNumber ChordDeviation(const CSingleContourPart& part, bool positive) {
    Checked(part);
    CShortPair s = part.PixelAt(0), e = *GetCheckedEndPoint(&part);
    if (s == e) return CFixedNumber(part.GetLength() * 512);
    int c = GetVectorAngle(s, e);
    int64_t best = 0;
    for (int k = 0, n = part.GetPixelCount(); k < n; ++k) {
        CShortPair p = part.PixelAt(k);
        int64_t v = Offset((p.x - s.x) * 32, (p.y - s.y) * 32, c, true);
        best = std::max(best, positive ? v : -v);
    }
    return CFixedNumber(int32_t(best * 32));
}

CImageLine DominantLine(const CSingleContourPart& part, CFixedNumber ratio, bool columns) {
    Checked(part);
    CImageRect r = part.GetRect();
    int origin = columns ? r.left : r.top;
    int count = (columns ? r.right - r.left : r.bottom - r.top) + 1;
    Mrw::CFastArray<int32_t, 50> histogram;
    histogram.SetSize(count);
    for (int i = 0; i < count; ++i) histogram[i] = 0;
    for (int k = 0, n = part.GetPixelCount(); k < n; ++k) {
        CShortPair p = part.PixelAt(k);
        ++histogram[(columns ? p.x : p.y) - origin];
    }
    const CImageRect& frame = part.GetContourImage()->GetBoundingRect();
    CImageLine line;
    line.angle = columns ? 90 : 0;
    int m = FindMaxIndex(histogram.GetBuffer(), 0, count);
    int t = 4 * histogram[m] / 5;
    bool below = m > 0 && histogram[m - 1] > t, above = m + 1 < count && histogram[m + 1] > t;
    if (below && above) return line;  // a peak three wide
    bool two = below || above;
    if (below) --m;
    int64_t s = histogram[m] + (two ? histogram[m + 1] : 0);
    int extent = columns ? r.bottom - r.top : r.right - r.left;
    if (s * 1024 < int64_t(ratio.value) * extent) return line;
    CShortPair start = part.PixelAt(0), end = *GetCheckedEndPoint(&part);
    if (two && (columns ? start.y <= end.y : !(start.x > end.x))) ++m;
    line.point = columns ? CImagePoint(origin + m, frame.top) : CImagePoint(frame.left, origin + m);
    return line;
}

// Crack points of a part's stretch, each with the index of the code that leaves it.
//
// The chain is walked from its start point; each boundary pixel owns its first step and the
// right turns that follow it. The crack point before the first pixel's first step is taken
// when that step runs left or up (codes 2, 3); after every step of a pixel of the stretch the
// new point is taken, except after a step of the last pixel when the next code runs right or
// down (0, 1). The stretch is the part's own pixels in part order: start .. end, wrapping past
// the last pixel when start > end, a single pixel when start = end. Steps at the end of the
// chain that circle pixel 0 again belong to the duplicate the boundary pixels drop, and take
// no point; a stretch that does not wrap ends the walk after its last pixel.
//
// A point stands for the black pixel on the right of the step that leaves it. Counting code
// indices from the first taken point instead would be thrown off by every step that takes no
// point and would land on white pixels beside the outline.
struct SCrackPoints {
    Mrw::CFastArray<CShortPair, 20> points;
    Mrw::CFastArray<int32_t, 20> next;
};

bool InStretch(const CSingleContourPart& part, int i) {
    int s = part.GetStart(), e = part.GetEnd();
    return s <= e ? (i >= s && i <= e) : (i >= s || i <= e);
}

void CollectCrackPoints(const CSingleContourPart& part, SCrackPoints& out) {
    const CContour& contour = Checked(part);
    const uint8_t* codes = contour.GetCodes();
    int count = contour.GetCodeCount(), n = contour.GetPixelCount();
    // A wrapping stretch is collected as start .. n - 1, then 0 .. end.
    SCrackPoints head;  // pixels 0 .. end of a wrapping stretch
    bool wraps = part.GetStart() > part.GetEnd();
    int x = contour.GetStartPoint().x, y = contour.GetStartPoint().y;
    int pixel = -1, previous = -1;
    for (int s = 0; s < count; ++s) {
        int code = codes[s];
        bool first = previous < 0 || !ContourCodes::IsRightTurn(previous, code);
        if (first) ++pixel;
        if (pixel >= n || (!wraps && pixel > part.GetEnd())) break;
        int k = pixel;
        SCrackPoints& list = wraps && k <= part.GetEnd() ? head : out;
        if (InStretch(part, k)) {
            if (first && k == part.GetStart() && (code == 2 || code == 3)) {
                list.points.Add(CShortPair(x, y));
                list.next.Add(s);
            }
            int nx = x + ContourCodes::kStepX[code], ny = y + ContourCodes::kStepY[code];
            int nextCode = codes[(s + 1) % count];
            if (!(k == part.GetEnd() && (nextCode == 0 || nextCode == 1))) {
                list.points.Add(CShortPair(nx, ny));
                list.next.Add((s + 1) % count);
            }
        }
        x += ContourCodes::kStepX[code];
        y += ContourCodes::kStepY[code];
        previous = code;
    }
    for (int i = 0; i < head.points.GetSize(); ++i) {
        out.points.Add(head.points[i]);
        out.next.Add(head.next[i]);
    }
}

CShortPair PixelOf(const CContour& contour, const SCrackPoints& list, int i) {
    int code = contour.GetCodes()[list.next[i]];
    CShortPair p = list.points[i];
    return CShortPair(p.x + ContourCodes::kRightX[code], p.y + ContourCodes::kRightY[code]);
}

}  // namespace

int GetMainDirection(const CSingleContourPart& part) {
    int16_t& cache = part.DirectionCache();
    if (cache != INT16_MIN) return cache;
    Checked(part);
    int n = part.GetPixelCount();
    // 64-bit sums: 32 bits overflow for long parts far from the origin.
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int k = 0; k < n; ++k) {
        CShortPair p = part.PixelAt(k);
        sx += p.x;
        sy += p.y;
        sxx += int64_t(p.x) * p.x;
        syy += int64_t(p.y) * p.y;
        sxy += int64_t(p.x) * p.y;
    }
    CShortPair s = part.PixelAt(0), e = *GetCheckedEndPoint(&part);
    bool chord = !(s == e);
    int c = chord ? GetVectorAngle(s, e) : -32768;
    int64_t dx, dy;
    if (chord && ((c > -135 && c < -45) || (c > 45 && c < 135))) {
        dx = n * sxy - sx * sy;
        dy = n * syy - sy * sy;
    } else {
        dx = n * sxx - sx * sx;
        dy = n * sxy - sx * sy;
    }
    int result;
    if (dx == 0 && dy == 0) {
        result = c;
        if (!chord) {
            for (int k = 1; k < n && result == -32768; ++k)
                if (!(part.PixelAt(k) == s)) result = GetVectorAngle(s, part.PixelAt(k));
        }
    } else {
        result = AngleOf(dx, dy);
        if (chord && std::abs(NormalizeAngle(result - c)) > 90) result = NormalizeAngle(result + 180);
    }
    cache = int16_t(result);
    return result;
}

CImageLine GetMainLine(const CSingleContourPart& part) {
    int d = GetMainDirection(part);
    CImagePoint& cache = part.LinePointCache();
    if (cache.IsDefined()) return {cache, d};
    if (d == -32768) {
        // Every pixel in one place: the line runs through it, in no direction.
        cache = part.PixelAt(0);
        return {cache, d};
    }
    int m = NormalizeAngle(d + 90);
    if (m > 90) m -= 180;
    if (m < -89) m += 180;
    CImageRect r = Checked(part).GetPixelRect();
    int n = part.GetPixelCount();
    int64_t total = 0;
    for (int k = 0; k < n; ++k) {
        CShortPair p = part.PixelAt(k);
        total += Offset((p.x - r.left) * 32, (p.y - r.top) * 32, m, false);
    }
    auto shift = [n](int64_t product) {
        int64_t half = int64_t(n) * 16384, d = int64_t(n) * 32768;
        return product > 0 ? (product + half) / d : (product - half) / d;
    };
    cache = CImagePoint(int(r.left + shift(CosDegreesFixed(m) * total)), int(r.top + shift(SinDegreesFixed(m) * total)));
    return {cache, d};
}

CFixedNumber GetChordDeviationNegative(const CSingleContourPart& part) { return ChordDeviation(part, false); }
CFixedNumber GetChordDeviationPositive(const CSingleContourPart& part) { return ChordDeviation(part, true); }

CFixedNumber GetChordArea(const CSingleContourPart& part) {
    InterpreterCheck(GetChordDeviationNegative(part).value == 0 || GetChordDeviationPositive(part).value == 0);
    return Checked(part).GetArcChordArea(part.GetStart(), part.GetEnd());
}

CFixedNumber GetConcavityDepth(const CSingleContourPart& part, bool convexRight, CFixedNumber threshold) {
    const CContour& contour = Checked(part);
    if (threshold.value != -1024 && threshold.value < 0) Fail(200);
    int limit = threshold.value == -1024 ? -1 : (threshold.value * 32 + 512) >> 10;
    int n = part.GetPixelCount();
    if (n <= 2) return CFixedNumber(0);
    auto convex = [convexRight](int64_t t) { return convexRight ? t >= 0 : t < 0; };
    Mrw::CFastArray<int32_t, 64> prev;
    prev.SetSize(n);
    prev[0] = -1;
    prev[1] = 0;
    bool concave = false;
    for (int k = 2; k < n; ++k) {
        CShortPair pk = part.PixelAt(k), p1 = part.PixelAt(k - 1);
        if (convex(Turn(part.PixelAt(prev[k - 1]), p1, pk)) && convex(Turn(part.PixelAt(k - 2), p1, pk))) {
            prev[k] = k - 1;
            continue;
        }
        concave = true;
        int v = prev[k - 1];
        while (v > 0 && !convex(Turn(part.PixelAt(prev[v]), part.PixelAt(v), pk))) v = prev[v];
        if (v < 0) Fail(225);
        prev[k] = v;
    }
    if (!concave) return CFixedNumber(0);
    CImageRect r = contour.GetPixelRect();
    auto scaled = [&](int k) {
        CShortPair p = part.PixelAt(k);
        return CShortPair((p.x - r.left) * 32, (p.y - r.top) * 32);
    };
    int64_t result = 0;
    for (int j = n - 1; j > 0; j = prev[j]) {
        int u = prev[j];
        if (u >= j || u < 0) Fail(240);
        CShortPair pu = scaled(u), pw = scaled(j);
        int depth = 0;
        for (int k = u + 1; k < j; ++k) {
            CShortPair p = scaled(k);
            int d = pu == pw ? GetVectorLength(pu, p) : std::abs(GetSignedDistanceFromLine(pu, pw, p));
            if (d > limit) depth = std::max(depth, d);
        }
        result = limit == -1 ? std::max<int64_t>(result, depth) : result + depth;
    }
    return CFixedNumber(int32_t(result * 32));
}

CImageLine GetDominantColumnLine(const CSingleContourPart& part, CFixedNumber ratio) { return DominantLine(part, ratio, true); }
CImageLine GetDominantRowLine(const CSingleContourPart& part, CFixedNumber ratio) { return DominantLine(part, ratio, false); }

CFixedNumber GetCentroidX(const CSingleContourPart& part) {
    Checked(part);
    int64_t sum = 0;
    int n = part.GetPixelCount();
    for (int k = 0; k < n; ++k) sum += part.PixelAt(k).x;
    return CFixedNumber(int32_t(int64_t(double(sum) / n * 1024) - 1024 * int64_t(part.GetContourImage()->GetBoundingRect().left)));
}

CFixedNumber GetCentroidY(const CSingleContourPart& part) {
    Checked(part);
    int64_t sum = 0;
    int n = part.GetPixelCount();
    for (int k = 0; k < n; ++k) sum += part.PixelAt(k).y;
    return CFixedNumber(int32_t(int64_t(double(sum) / n * 1024) - 1024 * int64_t(part.GetContourImage()->GetBoundingRect().top)));
}

CImageSegment GetNearestPoints(const CSingleContourPart& a, const CSingleContourPart& b) {
    Checked(a);
    Checked(b);
    CShortPair pa = a.PixelAt(0), pb = b.PixelAt(0);
    int64_t best = Squared(pa, pb);
    for (int i = 0, na = a.GetPixelCount(); i < na; ++i)
        for (int j = 0, nb = b.GetPixelCount(); j < nb; ++j) {
            int64_t d = Squared(a.PixelAt(i), b.PixelAt(j));
            if (d < best) {
                best = d;
                pa = a.PixelAt(i);
                pb = b.PixelAt(j);
            }
        }
    return {pa, pb};
}

CImageSegment GetNearestKeyPoints(const CSingleContourPart& a, const CSingleContourPart& b) {
    InterpreterCheck(a.IsDefined() && b.IsDefined());
    SCrackPoints la, lb;
    CollectCrackPoints(a, la);
    CollectCrackPoints(b, lb);
    if (la.points.IsEmpty() || lb.points.IsEmpty()) Fail(1414);
    int bi = 0, bj = 0;
    int64_t best = INT64_MAX;
    for (int i = 0; i < la.points.GetSize(); ++i)
        for (int j = 0; j < lb.points.GetSize(); ++j) {
            int64_t d = Squared(la.points[i], lb.points[j]);
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    const CContour &ca = *a.GetContour(), &cb = *b.GetContour();
    CShortPair pa = PixelOf(ca, la, bi), pb = PixelOf(cb, lb, bj);
    if (pa == la.points[bi] && pb == lb.points[bj]) return {pa, pb};
    int64_t d = Squared(pa, pb);
    if (bi > 0) {
        CShortPair alt = PixelOf(ca, la, bi - 1);
        if (Squared(alt, pb) < d) {
            pa = alt;
            d = Squared(alt, pb);
        }
    }
    if (bj > 0) {
        CShortPair alt = PixelOf(cb, lb, bj - 1);
        if (Squared(alt, pa) < d) pb = alt;
    }
    return {pa, pb};
}
