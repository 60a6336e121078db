// Per-strip gray-level statistics of a band of a gray image, as the binarizer reads them.
#include "lumen/VidOvide/images/BinarizerHistogram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using Mrw::operator""_us;

namespace {

// Topology contributions of the four corners of a 2 x 2 cell, by the code of its six orders.
constexpr int8_t kT0[64] = {1, 0, -1, 0, 0, 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1, 0, 0,
                            0, 1, 1, -1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, -3, 0, -1, 1, 1, 0, 0, 0,
                            -3, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 1};
constexpr int8_t kT1[64] = {1, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, -3, 0, 0,
                            0, -3, -1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, -1, 1, 0, 0, 0,
                            1, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 1, 0, 1};
constexpr int8_t kT2[64] = {-1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 1, 0, 0,
                            0, 1, -1, -1, 0, -3, 0, 0, 0, -3, 1, 0, 0, 0, 1, 0, -1, -1, 1, 0, 0, 0,
                            1, 1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, -1};
constexpr int8_t kT3[64] = {-1, 0, -1, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0,
                            0, 1, 1, 1, 0, 1, 0, 0, 0, 1, -3, 0, 0, 0, 1, 0, 1, 1, -3, 0, 0, 0,
                            1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, -1, 0, -1};

// Every pixel pairs with its right and its lower neighbour. Each pair (a, b) of levels adds
// to the similar counts of both when they differ by at most t, d = b - a to the gradient sum
// above a and -d above b, and the sign of d (+1 for 0) likewise; so the pairs are counted by
// levels first and their contributions added per level pair afterwards.
// Rows whose count (rowSum) is 0 hold no pairs and are passed over.
void AddPairs(const int32_t* pairs, const int32_t* rowSum, int t, int32_t* sim, int32_t* grad, int32_t* sign) {
    for (int a = 0; a < 64; ++a) {
        if (rowSum[a] == 0) continue;
        const int32_t* row = pairs + 64 * a;
        for (int b = 0; b < 64; ++b) {
            const int32_t n = row[b];
            if (n == 0) continue;
            const int d = b - a;
            if (std::abs(d) <= t) {
                sim[a] += n;
                sim[b] += n;
            }
            grad[a + 1] += n * d;
            grad[b + 1] -= n * d;
            const int32_t sg = d < 0 ? -n : n;
            sign[a + 1] += sg;
            sign[b + 1] -= sg;
        }
    }
}

}  // namespace

namespace {

typedef uint8_t Pixels16 __attribute__((vector_size(16)));
// Levels (value / 4) of sixteen pixels.
Pixels16 LoadLevels(const uint8_t* pixels) {
    Pixels16 v;
    std::memcpy(&v, pixels, sizeof v);
    return v >> 2;
}
Pixels16 Min(Pixels16 a, Pixels16 b) { return a < b ? a : b; }
Pixels16 Max(Pixels16 a, Pixels16 b) { return a > b ? a : b; }

// The levels of the sixteen cells with left columns [c, c + 16): p (bottom right), q (bottom
// left), the lower middle corner s1, and the upper one or, for a saddle, s1 again.
[[gnu::always_inline]] inline void CellLevels(const uint8_t* top, const uint8_t* bottom, int c,
                                              Pixels16& p, Pixels16& q, Pixels16& s1,
                                              Pixels16& second) {
    p = LoadLevels(bottom + c + 1);
    q = LoadLevels(bottom + c);
    const Pixels16 u = LoadLevels(top + c + 1), w = LoadLevels(top + c);
    const Pixels16 a = Min(p, q), b = Max(p, q), e = Min(u, w), d = Max(u, w);
    const Pixels16 lowMid = Max(a, e), highMid = Min(b, d);
    s1 = Min(lowMid, highMid);
    const Pixels16 s2 = Max(lowMid, highMid);
    const Pixels16 saddle =
        reinterpret_cast<Pixels16>((Min(p, w) > Max(q, u)) | (Min(q, u) > Max(p, w)));
    second = (s1 & saddle) | (s2 & ~saddle);
}

constexpr int kMaxCount = 65535;
// Strips up to this width can count one row into 16-bit tables.
constexpr int kMaxCountWidth = kMaxCount / 2;

// Counts the cells of rows [r0, r1) (a cell's top row) and left columns [x0, x1 - 1): the
// level pairs of its bottom right pixel with its left and its upper neighbour go to even or
// odd, its middle corners to middle. Which table a pair goes to does not matter, as long as
// neighbouring cells mostly take different ones. A row adds at most 2 (x1 - x0) to any one
// pair counter.
template <typename Count>
void CountCells(const uint8_t* rows, int stride, int x0, int x1, int r0, int r1, Count* even,
                Count* odd, int32_t (&middle)[4][65]) {
    for (int r = r0; r < r1; ++r) {
        const uint8_t* top = rows + size_t(r) * stride;
        const uint8_t* bottom = top + stride;
        // The cell with left column c: levels p (bottom right), q (bottom left), u (top
        // right), w (top left).
        int c = x0;
        for (; c + 17 <= x1; c += 16) {
            Pixels16 p, q, s1, second;
            CellLevels(top, bottom, c, p, q, s1, second);
            const Pixels16 u = LoadLevels(top + c + 1);
            for (int j = 0; j < 16; j += 2) {
                ++even[64 * p[j] + q[j]];
                ++even[64 * p[j] + u[j]];
                middle[0][s1[j] + 1] -= 2;
                middle[1][second[j] + 1] -= 2;
                ++odd[64 * p[j + 1] + q[j + 1]];
                ++odd[64 * p[j + 1] + u[j + 1]];
                middle[2][s1[j + 1] + 1] -= 2;
                middle[3][second[j + 1] + 1] -= 2;
            }
        }
        // The cells left over: the last sixteen cells of the row, less those counted.
        if (c <= x1 - 2 && x1 - x0 >= 17) {
            const int last = x1 - 17;
            Pixels16 p, q, s1, second;
            CellLevels(top, bottom, last, p, q, s1, second);
            const Pixels16 u = LoadLevels(top + last + 1);
            for (int j = c - last; j < 16; ++j) {
                ++even[64 * p[j] + q[j]];
                ++odd[64 * p[j] + u[j]];
                middle[j & 1][s1[j] + 1] -= 2;
                middle[2 + (j & 1)][second[j] + 1] -= 2;
            }
            continue;
        }
        for (; c <= x1 - 2; ++c) {
            const int p = bottom[c + 1] >> 2, q = bottom[c] >> 2;
            const int u = top[c + 1] >> 2, w = top[c] >> 2;
            ++even[64 * p + q];
            ++even[64 * p + u];
            const int code = (q < p) | (u < p) << 1 | (w < p) << 2 | (q < u) << 3 |
                             (q < w) << 4 | (w < u) << 5;
            middle[0][p + 1] += kT0[code] - 1;
            middle[1][q + 1] += kT1[code] - 1;
            middle[2][u + 1] += kT2[code] - 1;
            middle[3][w + 1] += kT3[code] - 1;
        }
    }
}

// pairs = even + odd, and both emptied.
void FoldPairs(uint16_t* even, uint16_t* odd, int32_t* pairs) {
    for (int i = 0; i < 64 * 64; ++i) pairs[i] = int32_t(even[i]) + odd[i];
    std::memset(even, 0, 64 * 64 * sizeof *even);
    std::memset(odd, 0, 64 * 64 * sizeof *odd);
}

// The excluded pixels of rows [0, n) of columns [x0, x1), and the least and greatest level
// (value / 4) of rows [0, n - 1); sixteen pixels a step, then one by one.
int32_t ScanStrip(const uint8_t* rows, int stride, int x0, int x1, int n, int& lmin, int& lmax) {
    int32_t ones = 0;
    Pixels16 low, high = {};
    std::memset(&low, 0xFF, sizeof low);
    int scalarLow = 255, scalarHigh = 0;
    const Pixels16 marker = {kExcludedPixel, kExcludedPixel, kExcludedPixel, kExcludedPixel,
                             kExcludedPixel, kExcludedPixel, kExcludedPixel, kExcludedPixel,
                             kExcludedPixel, kExcludedPixel, kExcludedPixel, kExcludedPixel,
                             kExcludedPixel, kExcludedPixel, kExcludedPixel, kExcludedPixel};
    for (int r = 0; r < n; ++r) {
        const uint8_t* row = rows + size_t(r) * stride;
        const bool levels = r < n - 1;
        int x = x0;
        while (x + 16 <= x1) {
            // Byte counters: at most 255 steps before they are added up.
            Pixels16 count = {};
            for (int steps = 0; steps < 255 && x + 16 <= x1; ++steps, x += 16) {
                Pixels16 v;
                std::memcpy(&v, row + x, sizeof v);
                count -= reinterpret_cast<Pixels16>(v == marker);  // a match is all ones, -1
                if (levels) {
                    low = v < low ? v : low;
                    high = v > high ? v : high;
                }
            }
            for (int i = 0; i < 16; ++i) ones += count[i];
        }
        for (; x < x1; ++x) {
            ones += row[x] == kExcludedPixel;
            if (levels) {
                scalarLow = std::min<int>(scalarLow, row[x]);
                scalarHigh = std::max<int>(scalarHigh, row[x]);
            }
        }
    }
    for (int i = 0; i < 16; ++i) {
        scalarLow = std::min<int>(scalarLow, low[i]);
        scalarHigh = std::max<int>(scalarHigh, high[i]);
    }
    if (scalarLow <= scalarHigh) {
        lmin = scalarLow >> 2;
        lmax = scalarHigh >> 2;
    }
    return ones;
}

}  // namespace

void SmoothThreeTap(int32_t* v, int lo, int hi, bool endTwice) {
    if (hi <= lo) return;
    int32_t prev = v[lo];
    v[lo] = endTwice ? (2 * v[lo] + v[lo + 1]) / 4 : (v[lo] + 2 * v[lo + 1]) / 4;
    for (int i = lo + 1; i < hi; ++i) {
        const int32_t cur = v[i];
        v[i] = (prev + 2 * cur + v[i + 1]) / 4;
        prev = cur;
    }
    v[hi] = endTwice ? (2 * v[hi] + prev) / 4 : (prev + 2 * v[hi]) / 4;
}

void SmoothBoxMean(int32_t* v, int lo, int hi) {
    if (hi < lo) return;
    int64_t prefix[66];
    prefix[0] = 0;
    for (int i = lo; i <= hi; ++i) prefix[i - lo + 1] = prefix[i - lo] + v[i];
    for (int i = lo; i <= hi; ++i) {
        const int a = std::max(lo, i - 2), b = std::min(hi, i + 2);
        v[i] = static_cast<int32_t>((prefix[b - lo + 1] - prefix[a - lo]) / (b - a + 1));
    }
}

CBinarizerHistogram::CBinarizerHistogram(const CGrayImage& image, int first, int last)
    : m_image(image), m_first(first), m_last(last) {
    const int res = m_image->resolution;
    if (res < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    if (first < 0 || last < first || last > m_image->width) MRW_INTERNAL_ERROR();
    m_stripWidth = int(8 * ((int64_t(res) + 31) / 32));
    MRW_ASSERT(m_stripWidth % 8 == 0);
    const int span = last - first;
    m_count = std::max(span / m_stripWidth, 1);
    m_start = span >= m_stripWidth ? first + (span % m_stripWidth) / 2 : first;
    m_ones.resize(size_t(m_count));
    m_level.resize(size_t(m_count) * 64);
    m_similar.resize(size_t(m_count) * 64);
    m_sign.resize(size_t(m_count) * 65);
    m_gradient.resize(size_t(m_count) * 65);
    m_topology.resize(size_t(m_count) * 65);
}

void CBinarizerHistogram::Reset() {
    for (auto* v : {&m_ones, &m_level, &m_similar, &m_sign, &m_gradient, &m_topology})
        std::fill(v->begin(), v->end(), 0);
}

void CBinarizerHistogram::Accumulate(const uint8_t* rows, int n) {
    const int stride = m_image->width;
    const bool single = m_last - m_first < m_stripWidth;
    // Zero here once; the cell counts are emptied into pairs, and the rows of pairs a wide
    // strip used are cleared again.
    int32_t pairs[64 * 64] = {};
    alignas(64) uint16_t pairs16[2][64 * 64] = {};
    for (int k = 0; k < m_count; ++k) {
        const int x0 = single ? m_first : m_start + k * m_stripWidth;
        const int x1 = single ? m_last : x0 + m_stripWidth;
        int lmin = 63, lmax = 0;
        m_ones[size_t(k)] += ScanStrip(rows, stride, x0, x1, n, lmin, lmax);
        if (x1 - x0 < 2 || n < 2) continue;
        const int t = lmax - lmin < 32 ? 3 : 4;
        int32_t* L = LevelCounts(k);
        int32_t* Sm = SimilarCounts(k);
        int32_t* G = GradientSums(k);
        int32_t* Sg = SignSums(k);
        int32_t* Tp = TopologyCounts(k);
        // pairs[64 a + b]: pairs of the pixel's level a with a neighbour's level b. Every
        // pixel counted has exactly two, so its level count is half its row of pairs.
        //
        // Topology: with its levels sorted s0 <= s1 <= s2 <= s3, a cell adds 1 at s0 and s3
        // and -1 at s1 and s2; a saddle (one diagonal's levels both above the other's) adds
        // -3 at s1 and 1 at s2. (This is what the corner tables give, for every order and tie.)
        // So every cell adds 1 at each of its four corners, which the level counts and the
        // strip's border give below, and on top of that -2 at s1 and -2 at s2, or -4 at s1 for
        // a saddle. The cells after the last whole sixteen are counted again as the row's
        // last sixteen, less those already counted; only strips narrower than 17 pixels take
        // the tables, less the 1.
        //
        // The pairs are counted in two 16-bit tables (alternating by cell, so that
        // neighbouring cells of equal levels do not wait on each other's counter), emptied into
        // pairs before any counter could pass 65535. Strips too wide for that count straight
        // into pairs.
        int32_t middle[4][65] = {};  // two counters a middle corner, alternating by cell
        const int chunk = x1 - x0 <= kMaxCountWidth ? kMaxCount / (2 * (x1 - x0)) : 0;
        int32_t corner[65] = {};
        for (int r0 = 0; r0 < n - 1; r0 += chunk > 0 ? chunk : n) {
            const int r1 = chunk > 0 ? std::min(n - 1, r0 + chunk) : n - 1;
            if (chunk > 0)
                CountCells(rows, stride, x0, x1, r0, r1, pairs16[0], pairs16[1], middle);
            else
                CountCells(rows, stride, x0, x1, r0, r1, pairs, pairs, middle);
            if (chunk > 0) FoldPairs(pairs16[0], pairs16[1], pairs);
            int32_t chunkSum[64];
            for (int a = 0; a < 64; ++a) {
                int32_t both = 0;
                for (int b = 0; b < 64; ++b) both += pairs[64 * a + b];
                chunkSum[a] = both;
                corner[a + 1] += 4 * (both / 2);
                L[a] += both / 2;
            }
            AddPairs(pairs, chunkSum, t, Sm, G, Sg);
            if (chunk == 0)
                for (int a = 0; a < 64; ++a)
                    if (chunkSum[a] != 0) std::fill(pairs + 64 * a, pairs + 64 * a + 64, 0);
        }
        // The 1 at every corner of every cell: a pixel is a corner of rowCells(y) x
        // colCells(x) cells, 4 inside; the level counts below hold the bottom right corners,
        // the pixels of rows [1, n) and columns [x0 + 1, x1), so 4 times them is right inside
        // and the border rows and columns are set right pixel by pixel.
        auto border = [&](int y, int x) {
            const int rowCells = (y >= 1) + (y <= n - 2), colCells = (x >= x0 + 1) + (x <= x1 - 2);
            const int counted = (y >= 1 && x >= x0 + 1) ? 4 : 0;
            corner[(rows[size_t(y) * stride + x] >> 2) + 1] += rowCells * colCells - counted;
        };
        for (int x = x0; x < x1; ++x) {
            border(0, x);
            border(n - 1, x);
        }
        for (int y = 1; y < n - 1; ++y) {
            border(y, x0);
            if (x1 - 1 > x0) border(y, x1 - 1);
        }
        for (int i = 1; i <= 64; ++i)
            corner[i] += middle[0][i] + middle[1][i] + middle[2][i] + middle[3][i];
        for (int i = 1; i <= 64; ++i) Tp[i] += corner[i];
        for (int i = 2; i <= 64; ++i) {
            G[i] += G[i - 1];
            Sg[i] += Sg[i - 1];
            Tp[i] += Tp[i - 1];
        }
    }
}

void CleanStripStatistics(int32_t* L, int32_t* Sm, int32_t* G, int32_t* Sg, int32_t* Tp,
                          int32_t ones, int H, int S) {
    if (L[0] > H && 10 * int64_t(ones) > 9 * int64_t(L[0]) && L[1] == 0 && Tp[1] >= -3 &&
        Sg[1] < 2 * (H + S)) {
        for (int i = 2; i <= 63 && L[i] == 0; ++i) Sm[i] = G[i] = Sg[i] = Tp[i] = 0;
        L[0] = Sm[0] = Sm[1] = G[0] = G[1] = Sg[0] = Sg[1] = Tp[0] = Tp[1] = 0;
    }
    SmoothThreeTap(Sm, 0, 63, false);
    int64_t C[64];
    int64_t acc = 0;
    for (int i = 0; i < 64; ++i) C[i] = acc += Sm[i];
    for (int i = 0; i < 64; ++i)
        Sm[i] = static_cast<int32_t>((C[std::min(i + 2, 63)] - (i >= 3 ? C[i - 3] : 0)) / 5);
    for (int i = 0; i <= 64; ++i) Tp[i] = std::abs(Tp[i]);
    for (int32_t* v : {G, Sg, Tp}) SmoothThreeTap(v, 0, 64, false);
}

void CBinarizerHistogram::Finish() {
    const int H = m_image->height;
    for (int k = 0; k < m_count; ++k) {
        CleanStripStatistics(LevelCounts(k), SimilarCounts(k), GradientSums(k), SignSums(k),
                             TopologyCounts(k), m_ones[size_t(k)], H, m_stripWidth);
        // The box mean's window stays inside levels 1..63.
        for (int32_t* v : {GradientSums(k), SignSums(k), TopologyCounts(k)}) SmoothBoxMean(v, 1, 63);
    }
}
