// Column and strip statistics of gray band images: background and contrast profiles, per-level
// strip means and the per-level separation score that the binarizer reads.
#include "lumen/VidOvide/images/GrayStatistics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "lumen/VidOvide/images/StripClusters.h"

using Mrw::operator""_us;

int BucketValue(int bucket) noexcept {
    if (bucket == 0) return 0;
    if (bucket == 63) return 255;
    if (bucket == 64) return 1;
    return 4 * bucket + 2;
}

int SquareRootSearch(int64_t t) noexcept {
    int lo = 0, hi = 256;
    while (hi - lo > 1) {
        int mid = (lo + hi + 1) / 2;
        if (int64_t(mid) * mid < t)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int64_t ReciprocalMean(int64_t sum, int64_t n) noexcept { return ((32768 / n) * sum) >> 15; }

int StripCountLimit(int w, int h, int res, int num, int den) {
    if (res < 1)
        Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    // w * h * num / (res * 4 * den), rounded up; the terms are small, the products 64-bit.
    int64_t n = int64_t(w) * h * num;
    int64_t d = int64_t(res) * 4 * den;
    if (n <= 0) return static_cast<int>(n / d);
    return static_cast<int>((n + d - 1) / d);
}

CBandRows GetBandRows(const CBinarizationParams& p, int H) {
    // The parameters may be any 32-bit values: the differences are taken in 64 bits.
    auto clamped = [](int64_t v, int lo, int hi) { return int(std::clamp<int64_t>(v, lo, hi)); };
    CBandRows r;
    r.coreStart = clamped(H - (int64_t(p[2]) - p[1]), 0, H);
    r.coreEnd = clamped(H - (int64_t(p[2]) - p[0]), r.coreStart, H);
    r.upper = 0;
    if (p[3] < p[5] && p[4] < p[6]) r.upper = std::clamp(p[6], 0, r.coreStart);
    r.lower = H;
    if (p[7] < p[9] && p[8] < p[10]) r.lower = std::clamp(p[8], r.coreEnd, H);
    return r;
}

void CSlidingMaximum::Push(uint8_t v) noexcept {
    m_last[v] = m_counter++;
    m_largest = std::max(m_largest, v);
    if (v >= m_current) {
        m_current = v;
        return;
    }
    if (m_counter - m_last[m_current] > m_window && m_current >= 2) {
        uint8_t next = 1;
        for (int u = 255; u >= 2; --u)
            if (m_counter - m_last[u] <= m_window) {
                next = static_cast<uint8_t>(u);
                break;
            }
        if (next != m_current) m_smallestExpired = std::min(m_smallestExpired, m_current);
        m_current = next;
    }
}

namespace {

constexpr int kBlock = 16;
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Signs16 __attribute__((vector_size(16)));
typedef uint16_t Words16 __attribute__((vector_size(32)));
typedef int32_t Ints16 __attribute__((vector_size(64)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

Bytes16 LoadBytes(const uint8_t* pixels) {
    Bytes16 v;
    std::memcpy(&v, pixels, sizeof v);
    return v;
}

// Adds, for the nb columns from x0 over rows [y0, y1), weight times the bucket counts to h, weight
// times the pixel sum to s and, when core is set, the excluded pixels to markers. A whole block
// takes its sixteen columns in one vector, summed in 32 bits for at most 2^20 rows at a time.
void AddColumnCounts(const CGrayImageBody& img, int x0, int nb, int y0, int y1, int weight,
                     bool core, int (*h)[65], int64_t* s, int* markers) {
    if (nb < kBlock) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = img.Row(y) + x0;
            for (int j = 0; j < nb; ++j) {
                const int p = row[j];
                h[j][GrayBucket(p)] += weight;
                s[j] += weight * p;
                markers[j] += core && p == kExcludedPixel;
            }
        }
        return;
    }
    const Bytes16 marker = Bytes16{} + kExcludedPixel;
    for (int y = y0; y < y1;) {
        // Summed in 16 bits (257 values of 255 at most reach 65535), which widens cheaply.
        const int end = std::min(y1, y + 257);
        Words16 sum = {}, excluded = {};
        for (; y < end; ++y) {
            const Bytes16 v = LoadBytes(img.Row(y) + x0);
            const Signs16 ex = v == marker;
            // The marker 1 goes to bucket 64; every other value to value / 4.
            const Bytes16 bucket = (v >> 2) | (reinterpret_cast<Bytes16>(ex) & 64);
            sum += __builtin_convertvector(v, Words16);
            excluded += __builtin_convertvector(reinterpret_cast<Bytes16>(ex) & 1, Words16);
            for (int j = 0; j < kBlock; ++j) h[j][bucket[j]] += weight;
        }
        for (int j = 0; j < kBlock; ++j) {
            s[j] += int64_t(weight) * sum[j];
            if (core) markers[j] += excluded[j];
        }
    }
}

// Adds, for the nb columns from x0 over rows [y0, y1), the squares of the ink above each
// column's background b[j] to sq. A whole block is summed in 32 bits for at most 2^15 rows at
// a time (a square is below 2^16).
void AddSquares(const CGrayImageBody& img, int x0, int nb, const int* b, int y0, int y1, int64_t* sq) {
    if (nb < kBlock) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = img.Row(y) + x0;
            for (int j = 0; j < nb; ++j) {
                const int d = row[j] - b[j];
                if (d > 0) sq[j] += d * d;
            }
        }
        return;
    }
    Bytes16 background;
    for (int j = 0; j < kBlock; ++j) background[j] = static_cast<uint8_t>(b[j]);
    const Bytes16 zero = {};
    const Words8 zeroWords = {};
    for (int y = y0; y < y1;) {
        const int end = std::min(y1, y + (1 << 15));
        // Four register-sized sums of columns [0, 4), [4, 8), [8, 12), [12, 16).
        Ints4 sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
        for (; y < end; ++y) {
            const Bytes16 v = LoadBytes(img.Row(y) + x0);
            const Bytes16 above = (v - background) & reinterpret_cast<Bytes16>(Signs16(v > background));
            // Widened by interleaving with zeros and squared in 16 bits (exact: below 2^16),
            // which every vector unit multiplies.
            Words8 low = reinterpret_cast<Words8>(__builtin_shufflevector(
                above, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
            Words8 high = reinterpret_cast<Words8>(__builtin_shufflevector(
                above, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
            low *= low;
            high *= high;
            sum0 += reinterpret_cast<Ints4>(
                __builtin_shufflevector(low, zeroWords, 0, 8, 1, 9, 2, 10, 3, 11));
            sum1 += reinterpret_cast<Ints4>(
                __builtin_shufflevector(low, zeroWords, 4, 12, 5, 13, 6, 14, 7, 15));
            sum2 += reinterpret_cast<Ints4>(
                __builtin_shufflevector(high, zeroWords, 0, 8, 1, 9, 2, 10, 3, 11));
            sum3 += reinterpret_cast<Ints4>(
                __builtin_shufflevector(high, zeroWords, 4, 12, 5, 13, 6, 14, 7, 15));
        }
        for (int j = 0; j < 4; ++j) {
            sq[j] += sum0[j];
            sq[4 + j] += sum1[j];
            sq[8 + j] += sum2[j];
            sq[12 + j] += sum3[j];
        }
    }
}

// For the nb columns from x0: the square root of the mean square of the ink above each
// column's background b[j] over rows [y0, y1), weight 1; 0 without rows.
void RowContrasts(const CGrayImageBody& img, int x0, int nb, const int* b, int y0, int y1, int* out) {
    int64_t sum[kBlock] = {};
    AddSquares(img, x0, nb, b, y0, y1, sum);
    for (int j = 0; j < nb; ++j) out[j] = y1 > y0 ? SquareRootSearch(ReciprocalMean(sum[j], y1 - y0)) : 0;
}

}  // namespace

int CalculateColumnStatistics(const CGrayImage& image, const CBinarizationParams& params,
                              CThresholdsBody& P, CThresholdsBody& Q) {
    const CGrayImageBody& img = *image;
    const int width = img.width, H = img.height;
    if (img.resolution < 1)
        Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    if (P.Size() < uint32_t(width) || Q.Size() < uint32_t(width)) MRW_INTERNAL_ERROR();
    const CBandRows rows = GetBandRows(params, H);
    const int cs = rows.coreStart, ce = rows.coreEnd, coreH = rows.CoreHeight();
    const int a0 = (rows.upper + cs) / 2, a1 = (ce + rows.lower) / 2;
    // Ten inches of rows; at resolutions near the int range the window exceeds any band.
    const int64_t units = (int64_t(img.resolution) + 31) / 32;
    CSlidingMaximum tracker(int(std::min<int64_t>(40 * units, INT_MAX)));

    // Columns are taken kBlock at a time: each row then gives kBlock adjacent pixels, and the
    // blocks' histograms are independent counters.
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int nb = std::min(kBlock, width - x0);
        int h[kBlock][65] = {};
        int64_t s[kBlock] = {};
        int coreMarkers[kBlock] = {};
        AddColumnCounts(img, x0, nb, 0, cs, 3, false, h, s, coreMarkers);
        AddColumnCounts(img, x0, nb, cs, ce, 1, true, h, s, coreMarkers);
        AddColumnCounts(img, x0, nb, ce, H, 3, false, h, s, coreMarkers);
        int q[kBlock];
        for (int j = 0; j < nb; ++j) {
            const int w = 3 * H - 2 * coreH;
            const int n = w - h[j][64];
            q[j] = 255;
            // A column (nearly) all excluded has no background of its own.
            if (2 * coreMarkers[j] <= coreH && n > 0) {
                int64_t mean = ReciprocalMean(s[j], n);
                if (mean == 1) mean = 2;
                const int qlo = std::min(std::max((w - coreH) / 2, 0), n);
                const int qhi = std::min(w - coreH / 2, n);
                int b = 0, acc = h[j][0];
                while (acc < qlo && b < 63) acc += h[j][++b];
                const int g1 = BucketValue(b);
                while (acc < qhi && b < 63) acc += h[j][++b];
                const int g2 = BucketValue(b);
                q[j] = static_cast<int>(std::min<int64_t>(std::max<int64_t>(mean, (g1 + g2) / 2), 255));
            }
            Q[x0 + j] = static_cast<uint8_t>(q[j]);
        }
        // Rows [a0, a1) once, and their core rows a second time: weight 2 in the core.
        int64_t sq[kBlock] = {};
        AddSquares(img, x0, nb, q, a0, a1, sq);
        AddSquares(img, x0, nb, q, std::max(a0, cs), std::min(a1, ce), sq);
        const int k = (a1 - a0) + (ce - cs);
        for (int j = 0; j < nb; ++j) {
            P[x0 + j] = static_cast<uint8_t>(k > 0 ? SquareRootSearch(ReciprocalMean(sq[j], k)) : 0);
            tracker.Push(P[x0 + j]);
        }
    }

    int m = tracker.SmallestExpired();
    if (m < 2) m = 1;
    m = std::min<int>(m, tracker.LargestEver());
    const int r = (3 * tracker.LargestEver() + m) / 4;

    const int t0 = (2 * ce + cs) / 3, u1 = std::min(2 * ce - cs, rows.lower);
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int nb = std::min(kBlock, width - x0);
        int b[kBlock], t[kBlock], u[kBlock];
        for (int j = 0; j < nb; ++j) b[j] = Q[x0 + j];
        RowContrasts(img, x0, nb, b, t0, a1, t);
        RowContrasts(img, x0, nb, b, a1, u1, u);
        for (int j = 0; j < nb; ++j) {
            uint8_t& p = P[x0 + j];
            if (t[j] < u[j] && 2 * p < u[j] && r < 5 * u[j])
                p = 255;
            else
                p = static_cast<uint8_t>(std::max<int>(p, std::min(r, t[j])));
        }
    }

    const int stripWidth = 8 * units;
    for (int x = 0; x < width;) {
        if (P[x] != 255) {
            ++x;
            continue;
        }
        int e = x;
        while (e < width && P[e] == 255) ++e;
        const int len = e - x;
        const bool keep = e == width ? 2 * len >= stripWidth : len >= stripWidth;
        std::fill(P.Data() + x, P.Data() + e, static_cast<uint8_t>(keep ? r : 0));
        x = e;
    }
    return r;
}

void CalculateStripMeans(const CStripDesc& strip, int32_t* A, const int32_t* S1, const int32_t* S2) {
    const int c = StripCountLimit(strip.width, strip.height, strip.resolution, 50, 77);
    int first = -1, last = -1;
    for (int i = 0; i <= 64; ++i)
        if (S2[i] > c) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return;
    for (int i = first; i <= last; ++i) A[i] = S2[i] != 0 ? int32_t(int64_t(S1[i]) * 1024 / S2[i]) : 0;
    int lo = -1, hi = -1;
    for (int i = 0; i <= 64; ++i)
        if (A[i] > 0) {
            if (lo < 0) lo = i;
            hi = i;
        }
    if (lo < 0) return;
    while (lo < 64 && A[lo] >= A[lo + 1]) ++lo;
    while (hi >= 1 && A[hi] >= A[hi - 1]) --hi;
    if (lo >= hi) {
        std::fill(A, A + 65, 0);
        return;
    }
    std::fill(A, A + lo, 0);
    std::fill(A + hi + 1, A + 65, 0);
}

void CalculateStripSeparation(int32_t* B, const int32_t* G, const int32_t* C1, const int32_t* C2,
                              const int32_t* N, const int32_t* V, const CStripDesc& strip) {
    std::fill(B, B + 64, 1024);
    int64_t nsum = 0;
    for (int i = 0; i <= 64; ++i) nsum += N[i];
    if (nsum == 0) return;
    int p1 = 0, p2 = 0;
    for (int i = 1; i <= 64; ++i) {
        if (C1[i] > C1[p1]) p1 = i;
        if (C2[i] > C2[p2]) p2 = i;
    }
    const int64_t l1 = StripCountLimit(strip.width, strip.height, strip.resolution, 1200, 77);
    const int64_t l2 = StripCountLimit(strip.width, strip.height, strip.resolution, 3000, 77);
    // The curve weight wn / wd.
    const int64_t a = N[p1], b = N[p2];
    int64_t wn = 1, wd = 1;
    if (a == 0 && b == 0) {
    } else if ((a > l1 && a <= l2 && b > l1 && b <= l2) || (a > l2 && b > l2)) {
        wn = 2 * a, wd = 2 * a + b;
    } else if (a >= l1 || b >= l1) {
        if (a < b)
            wn = 4 * a, wd = 4 * a + b;
        else
            wn = a, wd = a + 4 * b;
    } else {
        wn = 2 * a, wd = 2 * a + b;
    }
    if (wd <= 0) wn = wd = 1;  // negative statistics would give no meaningful weight
    const double w = double(wn) / double(wd);

    int64_t below = 0, from = 0;
    for (int i = 0; i < 64; ++i) from += G[i];
    for (int i = 0; i < 64; ++i) {
        int64_t K = 0;
        if (C1[p1] != 0 && wn != 0) K += int64_t(std::trunc(w * C1[i] / C1[p1] * 1024.0));
        if (C2[p2] != 0 && wn != wd) K += int64_t(std::trunc((1.0 - w) * C2[i] / C2[p2] * 1024.0));
        const int64_t small = std::min(below, from), large = std::max(below, from);
        const int64_t Fb = (8 * small <= large || 5 * small >= 2 * large) ? 896 : 1024;
        const int t = V[i];
        int64_t Fv;
        if (t < 100)
            Fv = 1024;
        else if (t < 150)
            Fv = 1024 + int64_t(std::trunc(-0.02 * (128.0 * (t - 100))));
        else if (t < 400)
            Fv = int64_t(std::trunc(-0.004 * (896.0 * (t - 400))));
        else
            Fv = 0;
        const int64_t m = N[i];
        int64_t Fn;
        if (m > l2)
            Fn = 0;
        else if (m < l1)
            Fn = 1024 + int64_t(std::trunc(double(((896 - 1024) * m + 1023) >> 10) / double(l1) * 1024.0));
        else if (m == l2)
            Fn = 896;
        else
            Fn = int64_t(std::trunc(double(((m - l2) * 896 + 1023) >> 10) / double(l1 - l2) * 1024.0));
        const int64_t F = (Fb * ((Fn * Fv) >> 10)) >> 10;
        B[i] = static_cast<int32_t>((((K * B[i] * F) >> 10) + 1023) >> 10);
        below += G[i];
        from -= G[i];
    }
}
