// Strip statistics of gray bands and their smoothing.
#include "lumen/VidOvide/images/HistogramRow.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/images/BinarizerHistogram.h"

namespace {

// The corner tables of a 2 x 2 cell, indexed by the code of its six pairwise orders.
const int8_t kCorner[4][64] = {
    {1, 0, -1, 0, 0, 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1, 0, 0, 0, 1, 1, -1, 0, 1, 0, 0, 0, 1,
     1, 0, 0, 0, -3, 0, -1, 1, 1, 0, 0, 0, -3, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 1},
    {1, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, -3, 0, 0, 0, -3, -1, 1, 0, 1, 0, 0, 0, 1,
     1, 0, 0, 0, 1, 0, 1, -1, 1, 0, 0, 0, 1, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 1, 0, 1},
    {-1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 1, 0, 0, 0, 1, -1, -1, 0, -3, 0, 0, 0, -3,
     1, 0, 0, 0, 1, 0, -1, -1, 1, 0, 0, 0, 1, 1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, -1},
    {-1, 0, -1, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1,
     -3, 0, 0, 0, 1, 0, 1, 1, -3, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, -1, 0, -1},
};

inline int Level(uint8_t v) { return v >> 2; }

}  // namespace

void SmoothBins65(int32_t* counts, int first, int last, int r) {
    int32_t sums[65];
    int32_t sum = 0;
    // All running sums are taken before the first write, so smoothed entries never feed into later
    // windows.
    for (int i = 0; i < 65; ++i) sums[i] = sum += counts[i];
    for (int i = first; i <= last; ++i) {
        // The window is cut at both ends: i = 1 with r = 2 sums entries 0 to 3 and divides by 1 +
        // 2 + 1 = 4.
        const int hi = std::min(i + r, 64), lo = i - r - 1;
        counts[i] = (sums[hi] - (lo >= 0 ? sums[lo] : 0)) / (std::min(i, r) + std::min(64 - i, r) + 1);
    }
}

CHistogramRow::CHistogramRow(Mrw::CPtr<CGrayImageBody> image, int first, int last)
    : m_image(std::move(image)), m_first(first), m_last(last) {
    MRW_ASSERT(m_image);
    // A quarter inch, rounded up to whole bytes: (resolution / 4) / 8 rounded up, times 8.
    m_stripWidth = int(8 * ((int64_t(m_image->resolution) + 31) / 32));
    // Resolution 300 gives 8 * (331 / 32) = 80. Resolution 0 gives width 0 and must stop here,
    // since the next lines divide by it.
    MRW_ASSERT(m_stripWidth > 0 && m_stripWidth % 8 == 0);
    m_strips = (last - first) / m_stripWidth;
    // The pixels left over are split between both sides: 1000 pixels in strips of 80 leave 40, so
    // the first strip starts 20 in.
    m_firstStart = first + ((last - first) % m_stripWidth) / 2;
    // A range narrower than one strip has m_strips 0 but still needs one block, which Accumulate
    // fills from the whole range.
    const size_t n = size_t(std::max(1, m_strips));
    m_level.resize(n * 64);
    m_similar.resize(n * 64);
    m_sign.resize(n * 65);
    m_gradient.resize(n * 65);
    m_topology.resize(n * 65);
    Reset();
}

void CHistogramRow::Reset() {
    for (auto* v : {&m_level, &m_similar, &m_sign, &m_gradient, &m_topology}) std::fill(v->begin(), v->end(), 0);
    m_ones.assign(size_t(std::max(1, m_strips)), 0);
}

void CHistogramRow::Accumulate(const uint8_t* rows, int rowCount) {
    if (m_strips == 0) {
        AccumulateStrip(0, m_first, m_last - m_first, rows, rowCount);
        return;
    }
    for (int s = 0; s < m_strips; ++s) AccumulateStrip(s, m_firstStart + s * m_stripWidth, m_stripWidth, rows, rowCount);
}

void CHistogramRow::AccumulateStrip(int s, int x0, int width, const uint8_t* rows, int n) {
    const int stride = m_image->width;
    int ones = 0;
    for (int r = 0; r < n; ++r)
        for (int c = x0; c < x0 + width; ++c) ones += rows[size_t(r) * stride + c] == 1;
    // Ones are added before the size check, so even a single row or column counts; the rest needs
    // 2 x 2 cells.
    m_ones[size_t(s)] += ones;
    if (width < 2 || n < 2) return;
    int32_t* L = &m_level[size_t(s) * 64];
    int32_t* Sm = &m_similar[size_t(s) * 64];
    int32_t* Sg = &m_sign[size_t(s) * 65];
    int32_t* G = &m_gradient[size_t(s) * 65];
    int32_t* Tp = &m_topology[size_t(s) * 65];
    int lo = 63, hi = 0;
    for (int r = 0; r < n - 1; ++r)
        for (int c = x0; c < x0 + width; ++c) {
            const int l = Level(rows[size_t(r) * stride + c]);
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    // The tolerance for similar levels depends on the spread within this strip, taken over all
    // rows of the band but the last.
    const int t = hi - lo < 32 ? 3 : 4;
    // Marks only the two ends of a pair; the running sums below spread them over the entries
    // between. Levels 10 and 14, in either order, end up adding 4 to gradient entries 11 to 14 and
    // 1 to the same sign entries. Equal levels cancel out, but count twice as similar.
    auto pair = [&](int p, int q) {
        const int d = q - p;
        if (std::abs(d) <= t) {
            ++Sm[p];
            ++Sm[q];
        }
        G[p + 1] += d;
        G[q + 1] -= d;
        Sg[p + 1] += d < 0 ? -1 : 1;
        Sg[q + 1] += d < 0 ? 1 : -1;
    };
    for (int r = 0; r < n - 1; ++r) {
        const uint8_t* up = rows + size_t(r) * stride;
        const uint8_t* down = up + stride;
        // Cells start at the last column but one, so c + 1 stays inside the strip and no pair
        // crosses into its neighbour.
        for (int c = x0 + width - 2; c >= x0; --c) {
            const int p = Level(down[c + 1]), q = Level(down[c]), u = Level(up[c + 1]), w = Level(up[c]);
            ++L[p];
            pair(p, q);
            pair(p, u);
            // Comparisons are strict, so ties leave their bits 0 and a flat cell has code 0. With
            // p = 5, q = 3, u = 7, w = 5 the code is 1 + 8 + 16 + 32 = 57; the tables give -1, 1,
            // 1, -1, which sum to 1 on entries 4 and 5, -1 on 6 and 7, and 0 from 8 on.
            const int code = (q < p) + 2 * (u < p) + 4 * (w < p) + 8 * (q < u) + 16 * (q < w) + 32 * (w < u);
            Tp[p + 1] += kCorner[0][code];
            Tp[q + 1] += kCorner[1][code];
            Tp[u + 1] += kCorner[2][code];
            Tp[w + 1] += kCorner[3][code];
        }
    }
    // Entry 0 is never marked, because levels are stored at level + 1, so summing can start from
    // entry 1.
    for (int32_t* b : {G, Sg, Tp})
        for (int k = 2; k <= 64; ++k) b[k] += b[k - 1];
}

void CHistogramRow::Finish() {
    for (int s = 0; s < std::max(1, m_strips); ++s) {
        int32_t* G = &m_gradient[size_t(s) * 65];
        int32_t* Sg = &m_sign[size_t(s) * 65];
        int32_t* Tp = &m_topology[size_t(s) * 65];
        // Cleaning comes first and sees the unsmoothed sums; level and similar counts are not
        // smoothed afterwards.
        CleanStripStatistics(&m_level[size_t(s) * 64], &m_similar[size_t(s) * 64], G, Sg, Tp,
                             m_ones[size_t(s)], m_image->height, m_stripWidth);
        // Unlike the binarizer's, this box mean counts entries 0 and 64 into its window.
        for (int32_t* b : {G, Sg, Tp}) SmoothBins65(b, 1, 63, 2);
    }
}
