// Spots of isolated contrast in a gray band, and the dominant size of its binarized areas.
#include "lumen/VidOvide/images/GrayTexture.h"

#include <algorithm>
#include <numeric>

#include "platform/Marrow/Rational.h"

using Mrw::operator""_us;

// Marks cells of contrast that have too little strong company around them, blanks them in a copy
// of the band where enough lie outside the core rows, and separately measures the commonest small
// size of connected areas in a run-length band. MarkSpots may run several times, each pass adding
// to the per-pixel counts that GetCleanedImage then reads. The cleaned copy is kept, so marking or
// clearing after the first GetCleanedImage call no longer changes it. FindDominantAreaSize shares
// no state with the class.
CGrayTextureExtractor::CGrayTextureExtractor(const CGrayImage& image, const CBinarizationParams& params,
                                             const CThresholds& levels, int cellSize)
    : m_levels(levels), m_image(image), m_cell(cellSize) {
    if (!m_image) MRW_INTERNAL_ERROR();
    if (cellSize < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"cell size below 1"_us);
    m_width = m_image->width;
    m_height = m_image->height;
    // MarkSpots indexes the levels by column, so a shorter array would be read past its end.
    if (m_levels->Size() < uint32_t(m_width)) MRW_INTERNAL_ERROR();
    // Half a cell rounded up: 4 gives 2, 5 gives 3, and 1 still gives 1.
    m_half = (m_cell - 1) / 2 + 1;
    const CBandRows rows = GetBandRows(params, m_height);
    m_coreStart = rows.coreStart;
    m_coreEnd = rows.coreEnd;
    m_outerStart = std::min(m_cell, m_coreStart);
    m_outerEnd = std::max(m_height - m_cell, m_coreEnd);
    ClearSpots();
}

void CGrayTextureExtractor::ClearSpots() { m_spots.assign(size_t(m_width) * m_height, 0); }

void CGrayTextureExtractor::MarkSpots(int ox, int oy) {
    const int c = m_cell;
    // Cell i on an axis of length n with offset o covers [Start(i), Start(i + 1)) clipped.
    auto count = [&](int n, int o) { return o == 0 ? (n - 1) / c + 1 : (n - o - 1) / c + 2; };
    auto start = [&](int i, int n, int o) {
        // A nonzero offset makes cell 0 the partial one: with c = 4 and o = 2 the starts are -2,
        // 2, 6, and clamping turns the first into 0.
        const int s = o == 0 ? c * i : c * (i - 1) + o;
        return std::clamp(s, 0, n);
    };
    const int cols = m_width > 0 ? count(m_width, ox) : 0, rows = m_height > 0 ? count(m_height, oy) : 0;
    m_cells.assign(size_t(cols) * rows, 0);
    const CGrayImageBody& img = *m_image;
    const uint8_t* levels = m_levels->Data();
    for (int j = 0; j < rows; ++j) {
        const int y0 = start(j, m_height, oy), y1 = start(j + 1, m_height, oy);
        for (int i = 0; i < cols; ++i) {
            const int x0 = start(i, m_width, ox), x1 = start(i + 1, m_width, ox);
            const int64_t area = int64_t(x1 - x0) * (y1 - y0);
            // An axis shorter than the offset leaves a cell clipped to nothing; it keeps the value
            // 0 and the division is avoided.
            if (area <= 0) continue;
            int64_t sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += std::max(0, img.Row(y)[x] - levels[x]);
            // A hundred times the mean excess over the column level. Darker pixels add 0 instead
            // of cancelling brighter ones.
            m_cells[size_t(j) * cols + i] = int32_t(100 * sum / area);
        }
    }
    auto value = [&](int i, int j) { return m_cells[size_t(j) * cols + i]; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const int v = value(i, j);
            if (v == 0) continue;
            int strong = 0, bx = -1, by = -1;
            for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, rows - 1); ++nj)
                for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, cols - 1); ++ni) {
                    if (ni == i && nj == j) continue;
                    const int u = value(ni, nj);
                    // A neighbour is strong from half of v upwards: for v = 1000, 500 counts and
                    // 499 does not.
                    if (2 * (int64_t(v) - u) <= v) ++strong;
                    // The strict comparison keeps the first of equal neighbours in row order.
                    if (bx < 0 || u > value(bx, by)) bx = ni, by = nj;
                }
            if (strong < 2 && bx >= 0) {
                // When the best neighbour is 0, m is 0 and every cell beyond it passes the test
                // below, so a lone cell stays unmarked wherever two such cells exist.
                const int64_t m = std::min(v, value(bx, by));
                // The cells just beyond the best neighbour, each counted once.
                for (int nj = std::max(by - 1, 0); nj <= std::min(by + 1, rows - 1); ++nj)
                    for (int ni = std::max(bx - 1, 0); ni <= std::min(bx + 1, cols - 1); ++ni) {
                        const bool beyondX = (bx > i && ni == bx + 1) || (bx < i && ni == bx - 1);
                        const bool beyondY = (by > j && nj == by + 1) || (by < j && nj == by - 1);
                        if ((beyondX || beyondY) && 2 * (m - value(ni, nj)) <= m) ++strong;
                    }
            }
            if (strong < 2) {
                const int x0 = start(i, m_width, ox), x1 = start(i + 1, m_width, ox);
                const int y0 = start(j, m_height, oy), y1 = start(j + 1, m_height, oy);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) ++m_spots[size_t(y) * m_width + x];
            }
        }
}

CGrayImage CGrayTextureExtractor::GetCleanedImage() {
    if (m_cleaned) return m_cleaned;
    m_cleaned = CGrayImage::Clone(*m_image);
    CGrayImageBody& out = *m_cleaned;
    const int coreLast = std::min(m_coreEnd, m_height - 1);
    const int outerLast = std::min(m_outerEnd, m_height - 1);
    auto inCore = [&](int y) { return y >= m_coreStart && y <= coreLast; };
    for (int bx = 0; bx < m_width; bx += 32) {
        const int bw = std::min(32, m_width - bx);
        int64_t core = 0, outer = 0;
        for (int y = 0; y < m_height; ++y) {
            const bool c = inCore(y), o = !c && y >= m_outerStart && y <= outerLast;
            if (!c && !o) continue;
            int64_t n = 0;
            // Counts pixels marked at least once; the number of passes that hit them does not
            // matter.
            for (int x = bx; x < bx + bw; ++x) n += m_spots[size_t(y) * m_width + x] != 0;
            (c ? core : outer) += n;
        }
        const int64_t outerSpan = int64_t(m_outerEnd - m_outerStart) * bw;
        const int64_t coreSpan = int64_t(m_coreEnd - m_coreStart) * bw;
        // With an outer span of 256 and a core span of 128, two marked outer pixels are enough
        // (200 > 128) and one is not.
        if (outer * 100 <= outerSpan - coreSpan) continue;
        const bool outsideOnly = core * 100 < 5 * coreSpan;
        for (int y = 0; y < m_height; ++y) {
            // Rows beyond the outer range were not counted above, but their spots are cleared too.
            if (outsideOnly && inCore(y)) continue;
            for (int x = bx; x < bx + bw; ++x)
                if (m_spots[size_t(y) * m_width + x] != 0) out.Row(y)[x] = 0;
        }
    }
    return m_cleaned;
}

namespace {

struct CArea {
    // The inverted bounds are neutral for min and max.
    int left = 2147483647, top = 2147483647, right = -2147483647 - 1, bottom = -2147483647 - 1;
    int64_t pixels = 0;
};

// A root is its own parent. Each step relinks the node to its grandparent and moves there, which
// shortens the chain for later lookups.
int Find(std::vector<int>& parent, int a) {
    while (parent[size_t(a)] != a) a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
    return a;
}

}  // namespace

int FindDominantAreaSize(const CRLEImage& band, const CBinarizationParams& params, int resolution) {
    if (resolution < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    const int s = Mrw::rational(int64_t(resolution) * 3, 300).round_half_away();
    const int H = band.GetHeight(), W = band.GetWidth();
    const CBandRows rows = GetBandRows(params, H);
    const int coreH = rows.CoreHeight();
    // The search below starts at size 2 and indexes h2 and h3 with it, so a limit under 2 must
    // leave here.
    if (s < 2 || coreH < 14 * int64_t(resolution) / 300) return 0;

    // Label the runs: every run gets an area, joined with the areas of the runs it touches
    // (corners included) in the line above.
    std::vector<int> parent;
    std::vector<CArea> areas;
    struct LabelledRun {
        int start, end, id;
    };
    std::vector<LabelledRun> above, current;
    above.reserve(2048);
    current.reserve(2048);
    const uint32_t* line = band.GetRunData();
    for (int y = 0; y < H; ++y) {
        current.clear();
        size_t j = 0;
        for (; *line != RLE_LINE_END; ++line) {
            const int rs = RLEStart(*line), re = RLEEnd(*line);
            int id = int(areas.size());
            parent.push_back(id);
            areas.emplace_back();
            while (j < above.size() && above[j].end < rs) ++j;
            // Ends are exclusive, so [2, 4) above and [4, 6) here meet at a corner and are joined.
            // Only k runs ahead, because one run above may also touch the next run of this line.
            for (size_t k = j; k < above.size() && above[k].start <= re; ++k) {
                const int a = Find(parent, above[k].id), b = Find(parent, id);
                if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            }
            CArea& area = areas[size_t(id)];
            area.left = rs, area.right = re, area.top = y, area.bottom = y + 1;
            area.pixels = re - rs;
            current.push_back({rs, re, id});
        }
        ++line;  // the terminator
        std::swap(above, current);
    }
    // Boxes and pixel counts are folded into the roots only now, as roots can still change while
    // lines are read.
    for (size_t i = 0; i < areas.size(); ++i) {
        const size_t root = size_t(Find(parent, int(i)));
        if (root == i) continue;
        CArea& a = areas[root];
        const CArea& b = areas[i];
        a.left = std::min(a.left, b.left), a.top = std::min(a.top, b.top);
        a.right = std::max(a.right, b.right), a.bottom = std::max(a.bottom, b.bottom);
        a.pixels += b.pixels;
    }

    std::vector<int64_t> h1(size_t(s) + 2), h2(size_t(s) + 1), h3(size_t(s) + 1);
    int64_t notIn2 = 0, notIn3 = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (size_t(Find(parent, int(i))) != i) continue;
        const CArea& a = areas[i];
        const int size = std::max(a.right - a.left, a.bottom - a.top);
        if (size >= s + 1) {
            // This last slot sums sizes, unlike the others, which count areas.
            h1[size_t(s) + 1] += size;
            continue;
        }
        const bool nearCore = a.top >= rows.coreEnd || a.bottom < rows.coreEnd - s;
        if (!nearCore || !(a.top > s && a.bottom < H - s) || size < 1) continue;
        ++h1[size_t(size)];
        const bool upper = a.bottom <= rows.coreStart, lower = a.top >= rows.coreEnd;
        if (upper) ++h2[size_t(size)];
        else ++notIn2;
        if (lower) ++h3[size_t(size)];
        else ++notIn3;
    }
    // Ties go to the smaller size, and size 1 can never be the answer although it adds to S.
    int d = 2;
    for (int i = 3; i <= s; ++i)
        if (h1[size_t(i)] > h1[size_t(d)]) d = i;
    const int64_t n = h1[size_t(d)];
    int64_t S = 0;
    for (int i = 1; i <= s; ++i) S += int64_t(i) * h1[size_t(i)];
    const int64_t T = h1[size_t(s) + 1];
    const int64_t dd = int64_t(d) * d;
    if (!(n * dd * 1000 > 6 * int64_t(H - 3 * s) * W)) return 0;
    // The same kind of coverage test for areas entirely above or below the core, against 0.5% of
    // the rows outside it.
    if (!((h2[size_t(d)] + h3[size_t(d)]) * dd * 1000 > 5 * int64_t(H - 2 * s - coreH) * W)) return 0;
    // The summed sizes of the small areas must stay below half those of the large ones, so a band
    // without large areas yields 0.
    if (!(20 * S < 10 * T)) return 0;
    if (!(notIn2 > 4 && notIn3 > 4)) return 0;
    // Integer division sets the bar: for n = 6 it is 4, so five areas of the next smaller size win
    // and four do not.
    if (d > 2 && h1[size_t(d) - 1] > (3 * n) / 4) return d - 1;
    return d;
}
