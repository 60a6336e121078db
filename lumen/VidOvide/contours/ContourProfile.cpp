/*
 * Turns a contour part into one number per pixel and measures the dips of that sequence. Each
 * query builds its own profile from the part and the angle, so calls share no state. Bottoms come
 * from IsExtremum, or from a plain comparison of neighbours where no turn is asked for, and
 * running maxima or Rim give the heights beside them. A valley is as deep as the lower of its two
 * rims stands above its bottom.
 */
#include "lumen/VidOvide/contours/ContourProfile.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ImageContourPart";

[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

int64_t Cross(CShortPair a, CShortPair b, CShortPair c) {
    return int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x);
}

int RoundShift10(int64_t v) { return int(v >= 0 ? (v + 512) / 1024 : -((-v + 512) / 1024)); }

struct SValley {
    int depth = 0;
    int bottom = -1;
};

// The deepest valley whose bottom passes the extremum test, its bottom moved to the middle
// of the run of equal values around it.
SValley FindDeepestValley(const CContourProfile& v, bool turn) {
    int n = v.GetSize();
    int64_t running = -32768, lowest = 32767;
    int lowPos = -1;
    SValley best;
    for (int k = 0; k < n; ++k) {
        if (v[k] >= running) running = v[k];
        if (v.IsExtremum(k, turn)) {
            int64_t rim = v[v.Rim(k, true)];
            // A lower value earlier on means the running maximum may belong to another dip, so the
            // rim next to this bottom replaces it. In 9, 1, 4, 2, 5 the bottom 2 gets the rim 4,
            // not 9, and the depth 2.
            if (lowest < v[k]) running = v[v.Rim(k, false)];
            if (!turn) {
                if (lowPos < 0) Fail(1238);
                // If the contour already stood on this pixel since its lowest value, just the
                // stretch between the two visits forms the left rim.
                for (int m = k - 1; m >= lowPos; --m)
                    if (v.PixelAt(m) == v.PixelAt(k)) {
                        running = INT32_MIN;
                        for (int q = m; q < k; ++q) running = std::max<int64_t>(running, v[q]);
                        break;
                    }
            }
            int64_t depth = std::min(running, rim) - v[k];
            if (depth > best.depth) {
                best.depth = int(depth);
                best.bottom = k;
            } else if (depth == best.depth && depth > 0 && v[k] < v[best.bottom]) {
                best.bottom = k;
            }
        }
        if (v[k] < lowest) {
            lowest = v[k];
            lowPos = k;
        }
    }
    if (best.depth < 1) return SValley();
    // The bottom can be the last position of a flat run, so the run is measured both ways, each
    // count including b. A run of seven ending at 9 gives r = 1, l = 7 and the middle 9 + (1 - 7)
    // / 2 = 6.
    int b = best.bottom, r = 0, l = 0;
    for (int q = b; q < n && v[q] == v[b]; ++q) ++r;
    for (int q = b; q >= 0 && v[q] == v[b]; --q) ++l;
    best.bottom = b == 0 ? r / 2 : b + (r - l) / 2;
    return best;
}

int MouthWidth(const CSingleContourPart& part, int angle, bool withTurn, bool turn) {
    InterpreterCheck(part.GetContour() != nullptr);
    InterpreterCheck(angle % 90 == 0);
    CContourProfile v(part, angle);
    int n = v.GetSize();
    int64_t running = -32768;
    int runningPos = -1, best = 0, b = -1, i = -1, j = -1;
    for (int k = 0; k < n; ++k) {
        if (v[k] >= running) {
            running = v[k];
            runningPos = k;
        }
        int rim;
        if (withTurn) {
            if (!v.IsExtremum(k, turn)) continue;
            rim = v.Rim(k, true);
            int back = v.Rim(k, false);
            running = v[back];
            runningPos = back;
            if (!turn)
                for (int m = k - 1; m >= runningPos && m >= 0; --m)
                    if (v.PixelAt(m) == v.PixelAt(k)) {
                        running = INT32_MIN;
                        for (int q = m; q < k; ++q) running = std::max<int64_t>(running, v[q]);
                        break;
                    }
        } else {
            if (k == 0 || k == n - 1 || !(v[k] <= v[k - 1] && v[k] < v[k + 1])) continue;
            rim = v.Rim(k, true);
        }
        int64_t depth = std::min<int64_t>(running, v[rim]) - v[k];
        if (depth > best) {
            best = int(depth);
            b = k;
            i = runningPos;
            j = rim;
        }
    }
    if (best <= 0) return 0;
    if (!(i < b && b < j)) Fail(53);
    // The mouth is measured at the level of the lower rim. With rims 20 and 17, i moves to the
    // first 17 met walking back from b.
    if (v[i] > v[j]) {
        for (int q = b - 1; q >= i; --q)
            if (v[q] == v[j]) {
                i = q;
                break;
            }
    } else if (v[i] < v[j]) {
        for (int q = b + 1; q <= j; ++q)
            if (v[q] == v[i]) {
                j = q;
                break;
            }
    }
    if (i >= j) Fail(786);
    CShortPair a = v.PixelAt(i), e = v.PixelAt(j);
    bool column = a.x == e.x, row = a.y == e.y;
    if (!column && !row) Fail(797);
    // u is the coordinate that differs, t the shared one.
    auto u = [column](CShortPair p) { return column ? p.y : p.x; };
    auto t = [column](CShortPair p) { return column ? p.x : p.y; };
    // Rims at x 10 and 16 give w = 6, but five pixels lie between them, hence w - 1. The pixels
    // next to the rims decide below which of the two applies.
    int w = std::abs(u(a) - u(e));
    CShortPair aBefore = i > 0 ? v.PixelAt(i - 1) : a, aAfter = v.PixelAt(i + 1);
    CShortPair eBefore = v.PixelAt(j - 1), eAfter = j + 1 < n ? v.PixelAt(j + 1) : e;
    if (t(a) > t(aBefore) && t(a) > t(eAfter)) return w - 1;
    if (t(a) < t(aBefore) && t(a) < t(eAfter)) return w - 1;
    if (t(a) != t(aBefore) && u(a) == u(aAfter)) return w;
    if (t(a) == t(eAfter)) return w - 1;
    return u(a) == u(eBefore) ? w : w - 1;
}

}  // namespace

CContourProfile::CContourProfile(const CSingleContourPart& part, int angle) : m_part(part) {
    InterpreterCheck(part.GetContour() != nullptr);
    int a = NormalizeAngle(angle);
    int n = part.GetPixelCount();
    m_values.SetSize(n);
    m_axis = a % 90 == 0;
    if (m_axis) {
        for (int k = 0; k < n; ++k) {
            CShortPair p = part.PixelAt(k);
            switch (a) {
                case 0: m_values[k] = -p.x; break;
                case 90: m_values[k] = -p.y; break;
                case -90: m_values[k] = p.y; break;
                case 180: m_values[k] = p.x; break;
                default: Fail(780);
            }
        }
        return;
    }
    CShortPair s = part.PixelAt(0), e = *GetCheckedEndPoint(&part);
    int ox = (s.x + e.x) / 2, oy = (s.y + e.y) / 2;
    for (int k = 0; k < n; ++k) {
        CShortPair p = part.PixelAt(k);
        int vx = int16_t((p.x - ox) * 32), vy = int16_t((p.y - oy) * 32);
        int l = GetVectorLength(vx, vy);
        if (l == 0) {
            m_values[k] = 0;
            continue;
        }
        // The length times the cosine projects the reversed offset onto the direction. This agrees
        // with the axis cases: near 0 degrees a pixel to the right of the origin gets a negative
        // value, as -x does.
        int delta = NormalizeAngle(GetVectorAngle(-vx, -vy) - a);
        m_values[k] = RoundShift10(int64_t(l) * CosDegreesFixed(delta));
    }
}

bool CContourProfile::IsExtremum(int k, bool turn) const {
    int n = GetSize();
    if (k <= 0 || k >= n - 1) return false;
    if (!(m_values[k] <= m_values[k - 1] && m_values[k] <= m_values[k + 1])) return false;
    // The contour turns back on itself here, as at the tip of a one-pixel stroke. The cross
    // product would be 0 and count as no turn, so this case is settled first.
    if (PixelAt(k - 1) == PixelAt(k + 1)) return turn;
    // Past that case a flat run passes only at its last position, so one dip is not found several
    // times.
    if (m_values[k] == m_values[k + 1]) return false;
    // The corner (15,23), (16,23), (16,22) gives 1 * -1 - 0 = -1, so it passes when turn is false.
    return turn == (Cross(PixelAt(k - 1), PixelAt(k), PixelAt(k + 1)) >= 1);
}

int CContourProfile::Rim(int b, bool forward) const {
    int n = GetSize();
    if (b < 0 || b >= n) return -32768;
    int rim = b;
    CShortPair bottom = PixelAt(b);
    for (int q = forward ? b + 1 : b - 1; q >= 0 && q < n; q += forward ? 1 : -1) {
        // Meeting the bottom pixel again means the contour has come back over it, and heights
        // beyond that are not counted. Of equal heights the one nearest b stays; b itself is
        // returned if nothing higher is met.
        if (m_values[q] < m_values[b] || PixelAt(q) == bottom) break;
        if (m_values[q] > m_values[rim]) rim = q;
    }
    return rim;
}

CFixedNumber GetProfileValleyDepth(const CSingleContourPart& part, int angle) {
    CContourProfile v(part, angle);
    int n = v.GetSize();
    Mrw::CFastArray<int32_t, 50> after;  // the maximum of v[k .. n - 1]
    after.SetSize(n);
    // With this table and a running maximum the search stays linear. For 5, 2, 4, 1, 6 the bottom
    // 1 has 5 before and 6 after it, so the depth is 4.
    for (int k = n - 1; k >= 0; --k) after[k] = k == n - 1 ? v[k] : std::max(v[k], after[k + 1]);
    int64_t before = n > 0 ? v[0] : 0, best = 0;
    for (int k = 1; k + 1 < n; ++k) {
        before = std::max<int64_t>(before, v[k]);
        if (v[k] <= v[k - 1] && v[k] < v[k + 1]) best = std::max(best, std::min<int64_t>(before, after[k]) - v[k]);
    }
    return CFixedNumber(int32_t(best * v.Scale()));
}

CFixedNumber GetDeepestValleyDepth(const CSingleContourPart& part, int angle, bool turn) {
    CContourProfile v(part, angle);
    return CFixedNumber(FindDeepestValley(v, turn).depth * v.Scale());
}

CContourPixel GetDeepestValleyPixel(const CSingleContourPart& part, int angle, bool turn) {
    CContourProfile v(part, angle);
    SValley valley = FindDeepestValley(v, turn);
    if (valley.bottom < 0) return CContourPixel();
    if (valley.bottom >= v.GetSize()) Fail(1121);
    return CContourPixel(part.GetContour(), part.IndexAt(valley.bottom));
}

int CountProfileValleys(const CSingleContourPart& part, int angle, CFixedNumber threshold, bool turn) {
    CContourProfile v(part, angle);
    // The threshold is rounded down to profile units, which changes no result because depths are
    // whole units. 2560, two and a half pixels, becomes 2 on an axis and 80 otherwise.
    int64_t limit = v.IsAxis() ? threshold.value >> 10 : (int64_t(threshold.value) * 32) >> 10;
    int64_t running = -32768, lowest = 32767;
    int count = 0;
    for (int k = v.GetSize() - 1; k >= 0; --k) {
        if (v[k] >= running) running = v[k];
        if (v.IsExtremum(k, turn)) {
            int64_t rim = v[v.Rim(k, false)];
            if (lowest < v[k]) running = v[v.Rim(k, true)];
            if (std::min(rim, running) - v[k] > limit) {
                ++count;
                // Dropping k and all after it hides the counted valley from later rim searches,
                // while the wall before k stays to serve as the right rim of the next valley. The
                // maximum and minimum start afresh for the same reason.
                v.Cut(k);
                running = -32768;
                lowest = 32767;
                continue;
            }
        }
        if (v[k] <= lowest) lowest = v[k];
    }
    return count;
}

int GetValleyMouthWidth(const CSingleContourPart& part, int angle, bool turn) { return MouthWidth(part, angle, true, turn); }
int GetValleyMouthWidth(const CSingleContourPart& part, int angle) { return MouthWidth(part, angle, false, false); }
