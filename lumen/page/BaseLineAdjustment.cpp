#include "lumen/page/BaseLineAdjustment.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "lumen/page/LineRuns.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

namespace {

std::vector<SBaseLineRow> Profile(const CRLEImage& image, int x0, int x1) {
    const auto rows = ReadRowRuns(image);
    std::vector<SBaseLineRow> p(rows.size());
    const int w = x1 - x0;
    for (size_t y = 0; y < rows.size(); ++y) {
        SBaseLineRow& r = p[y];
        r.rightMargin = r.firstX = w;
        for (const LineRun& run : rows[y]) {
            const int a = std::max(run.first, x0), b = std::min(run.second, x1);
            if (b <= a) continue;
            if (r.runs == 0) r.firstX = a - x0;
            r.rightMargin = x1 - b;
            ++r.runs;
            r.black += b - a;
        }
    }
    // three-row median of the run counts
    if (p.size() > 2) {
        std::vector<int> runs(p.size());
        for (size_t y = 0; y < p.size(); ++y) runs[y] = p[y].runs;
        for (size_t y = 1; y + 1 < p.size(); ++y) {
            int a = runs[y - 1], b = runs[y], c = runs[y + 1];
            p[y].runs = std::max(std::min(a, b), std::min(std::max(a, b), c));
        }
    }
    return p;
}

template <class Get, class Set>
void MinMax(std::vector<SBaseLineRow>& rows, int k, Get get, Set set) {
    const int n = int(rows.size());
    std::vector<int> v(static_cast<size_t>(n)), t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = get(rows[size_t(i)]);
    for (int i = 0; i < n; ++i) {
        int m = INT_MAX;
        for (int j = std::max(0, i - k); j <= std::min(n - 1, i + k); ++j) m = std::min(m, v[size_t(j)]);
        t[size_t(i)] = m;
    }
    for (int i = 0; i < n; ++i) {
        int m = INT_MIN;
        for (int j = std::max(0, i - k); j <= std::min(n - 1, i + k); ++j) m = std::max(m, t[size_t(j)]);
        set(rows[size_t(i)], m);
    }
}

// Walking up from the lowest row, the first row whose run count reaches the threshold.
int RowReaching(const std::vector<SBaseLineRow>& p, int threshold) {
    for (int y = int(p.size()) - 1; y >= 0; --y)
        if (p[size_t(y)].runs >= threshold) return y;
    return int(p.size()) - 1;
}

int IndexRow(const std::vector<SBaseLineRow>& p) {
    int64_t total = 0, below = 0;
    for (const SBaseLineRow& r : p) total += r.black;
    for (int y = int(p.size()) - 1; y >= 0; --y) {
        below += p[size_t(y)].black;
        if (50 * below >= total) return y;
    }
    return 0;
}

// Refinement towards B, by our rule: the window runs from the estimated row towards B, at most
// 30h/100 rows; upwards its first two rows are left out (they have no row two above them in
// the window), downwards it starts at the row below the estimate; the row whose black count drops most against the row two above it is taken. An
// estimate within two rows of B has an empty window; ties keep the unrefined row.
int Refine(const std::vector<SBaseLineRow>& p, int row, int h, int B) {
    const int reach = 30 * h / 100;
    int lo, hi;
    if (B < row) lo = std::max({0, row - reach, B}) + 2, hi = row;
    else lo = std::max(row + 1, 2), hi = std::min({int(p.size()) - 1, row + reach, B});
    int best = row, bestDrop = 0;
    for (int y = lo; y <= hi; ++y) {
        const int drop = p[size_t(y - 2)].black - p[size_t(y)].black;
        if (drop > bestDrop) bestDrop = drop, best = y;
    }
    return best;
}

int MaxRuns(const std::vector<SBaseLineRow>& p) {
    int m = 0;
    for (const SBaseLineRow& r : p) m = std::max(m, r.runs);
    return m;
}

}  // namespace

void SmoothBaseLineProfile(std::vector<SBaseLineRow>& rows, int h) {
    int k = 1;
    while (2 * k * 48 <= h) k *= 2;
    for (int s = k; s >= 1; s /= 2) {
        // the finest scale first
        const int scale = k / s;
        MinMax(rows, scale, [](const SBaseLineRow& r) { return r.runs; }, [](SBaseLineRow& r, int v) { r.runs = v; });
        MinMax(rows, scale, [](const SBaseLineRow& r) { return r.black; }, [](SBaseLineRow& r, int v) { r.black = v; });
    }
}

bool EstimateStretch(const SBaseLineParams& p, int& from, int& first, int& second, int& centre) {
    if (p.gaps == nullptr) MRW_INTERNAL_ERROR();
    const std::vector<CGap>& g = *p.gaps;
    const int h = p.h, n = int(g.size());
    if (n < 2) return false;
    int i = from;
    // skip black pieces narrower than h / 4
    while (i + 1 < n && 100 * (g[size_t(i + 1)].left - g[size_t(i)].right) < 25 * h) ++i;
    if (i + 2 >= n) return false;
    const int start = g[size_t(i)].right;
    int black = 0, j = i;
    while (j + 1 < n && g[size_t(j + 1)].left < p.limit && g[size_t(j + 1)].left - start <= 12 * h && black <= 4 * h) {
        black += g[size_t(j + 1)].left - g[size_t(j)].right;
        ++j;
    }
    from = j;
    if (j == i || g[size_t(j)].left >= p.limit || black <= 4 * h || g[size_t(j)].left - start > 15 * h) return false;
    const int end = g[size_t(j)].left;
    centre = start + (end - start) / 2;
    std::vector<SBaseLineRow> prof = Profile(p.image, start, end);
    SmoothBaseLineProfile(prof, h);
    int64_t total = 0;
    for (const SBaseLineRow& r : prof) total += r.black;
    if (int64_t(prof.size()) * (end - start) > 20 * total || MaxRuns(prof) <= 5) return false;
    if (p.textType & 0x400) {
        first = second = IndexRow(prof);
        return true;
    }
    const int m = MaxRuns(prof);
    first = Refine(prof, RowReaching(prof, (40 * m + 99) / 100), h, p.B);
    second = Refine(prof, RowReaching(prof, (60 * m + 99) / 100), h, p.B);
    return true;
}

bool EstimateBaseLinesOfStretches(const SBaseLineParams& p, int& first, int& second) {
    int from = 0, c1 = 0;
    if (!EstimateStretch(p, from, first, second, c1)) return false;
    if (std::abs(first - p.B) * 100 <= 30 * p.h) return true;
    int f2 = 0, s2 = 0, c2 = 0;
    if (!EstimateStretch(p, from, f2, s2, c2)) {
        second = p.B;
        return true;
    }
    // Equal centres have no slope: the description's base line stands for the second stretch.
    if (c2 == c1) {
        second = p.B;
        return true;
    }
    const Mrw::rational slope(int64_t(f2 - first), int64_t(c2 - c1));
    const bool steep = int64_t(std::abs(slope.numerator())) * 20 > int64_t(slope.denominator());
    if (steep && 2 * std::abs(f2 - p.B) <= std::abs(first - p.B)) second = p.B;
    else second = f2;
    return true;
}

void EstimateWholeLine(const SBaseLineParams& p, bool refine, int& first, int& second) {
    std::vector<SBaseLineRow> prof = Profile(p.image, 0, p.image.GetWidth());
    SmoothBaseLineProfile(prof, p.h);
    const int m = MaxRuns(prof);
    if (m < 3) {
        first = second = p.B;
        return;
    }
    if (p.textType & 0x400) {
        first = second = IndexRow(prof);
        return;
    }
    first = RowReaching(prof, (40 * m + 99) / 100);
    second = RowReaching(prof, (60 * m + 99) / 100);
    if (5 * std::abs(second - first) <= p.h && 3 * std::abs(first - p.B) > p.h) second = p.B;
    if (refine) first = Refine(prof, first, p.h, p.B), second = Refine(prof, second, p.h, p.B);
}

void EstimateLineBaseLines(const SBaseLineParams& p, int& first, int& second) {
    EstimateWholeLine(p, 6 * p.h <= p.image.GetWidth(), first, second);
}

void AdjustBaseLines(const SBaseLineParams& p, int& first, int& second, bool lineFlag) {
    if (!EstimateBaseLinesOfStretches(p, first, second)) {
        if (lineFlag && p.image.GetWidth() < p.limit)
            EstimateWholeLine(p, false, first, second);
        else
            first = second = p.B;
    }
    UnifyBaseLines(first, second, p.h);
}

void UnifyBaseLines(int& first, int& second, int h) {
    if (5 * std::abs(second - first) < h) second = first;
}
