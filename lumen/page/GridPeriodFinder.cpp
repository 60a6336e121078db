#include "lumen/page/GridPeriodFinder.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/GapFinder.h"
#include "platform/Marrow/Exception.h"

using Mrw::rational;

namespace {

// The source and line numbers our internal errors are known by.
constexpr const char* kSource = "Lumen/GridPeriodFinder";
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// Halves up: floor((a + floor(b / 2)) / b) for a / b in lowest terms.
int Round(rational r) { return r.round_half_up(); }

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

CGridPeriodFinder::CGridPeriodFinder(const std::vector<CGridSegment>& segments, int offset,
                                     int stepNum, int stepDen)
    : m_segments(segments), m_offset(offset) {
    if (offset < 0 || stepNum < 1 || stepDen < 1) Fail(149);
    m_step = rational(stepNum, stepDen);
}

void CGridPeriodFinder::GetPiece(int piece, int& first, int& last) const {
    const int n = int(m_segments.size());
    if (piece < 0 || piece >= std::max(m_pieceCount, 1) || n < 1) Fail(48);
    first = 0;
    for (int k = 0;; ++k) {
        last = first + 1;
        while (last < n - 1 && !m_segments[size_t(last)].breakMark) ++last;
        if (last > n - 1) last = n - 1;
        if (k == piece) return;
        if (last >= n - 1) Fail(48);
        first = last;
    }
}

void CGridPeriodFinder::BuildGrid(rational p) {
    int lastEnd = m_segments.back().end;
    int n = std::max(16, Round(rational(int64_t(lastEnd) + m_offset + 1, 1) / p) + 2);
    int target = Round(rational(n) * p);
    m_grid.assign(size_t(n) + 1, 0);
    BuildRoundingTable(target, n, m_grid.data(), n / 2);
}

int CGridPeriodFinder::GridIndex(int x) const {
    // The last grid line at or before x; positions left of the grid take line 0.
    auto it = std::upper_bound(m_grid.begin(), m_grid.end(), x);
    if (it == m_grid.begin()) return 0;
    return int(it - m_grid.begin()) - 1;
}

CGridPeriodFinder::SFit CGridPeriodFinder::FitPiece(int i, int j, rational p) {
    if (m_grid.empty() || m_period != p) {
        BuildGrid(p);
        m_period = p;
    }
    SFit fit;
    const int last = int(m_segments.size()) - 1;
    if (i < 0 || j > last || i > j) Fail(48);
    bool whole = i == 0 && j == last;
    if (j - i - 1 < (whole ? 3 : 4)) return fit;
    const int R = Round(p);
    const auto& s = m_segments;
    auto L = [&](int k) {
        int v = s[size_t(k)].start - m_offset;
        if (k > 0) v = std::max(v, int(FloorDiv(int64_t(s[size_t(k - 1)].end) + s[size_t(k)].start, 2)) + 1);
        return v;
    };
    auto Rt = [&](int k) {
        int v = s[size_t(k)].end + m_offset;
        if (k < last) v = std::min(v, int(FloorDiv(int64_t(s[size_t(k)].end) + s[size_t(k + 1)].start, 2)));
        return v;
    };
    auto off = [&](int x) { return x - m_grid[size_t(GridIndex(x))]; };
    std::vector<int64_t> diff(size_t(R) + 2, 0);
    auto addFrom = [&](int l) {  // +1 for every d >= l
        if (l <= R) diff[size_t(std::max(l, 0))] += 1;
    };
    auto addUpTo = [&](int r) {  // +1 for every d <= r
        if (r >= 0) {
            diff[0] += 1;
            diff[size_t(std::min(r, R) + 1)] -= 1;
        }
    };
    addUpTo(off(Rt(i)));
    addFrom(off(L(j)));
    int64_t base = 0, correction = 0;
    for (int k = i + 1; k < j; ++k) {
        int xl = L(k), xr = Rt(k);
        int a = GridIndex(xl), b = GridIndex(xr);
        int l = xl - m_grid[size_t(a)], r = xr - m_grid[size_t(b)];
        if (b - a <= 1 || (b - a == 2 && l > r)) {
            base += b - a - 1;
            addFrom(l);
            addUpTo(r);
        } else {
            base += 2;
            correction += int64_t(b - a - 2) * R - l + r + 1;
        }
    }
    int64_t corr = correction > 0 ? (correction + R / 2) / R : (correction - R / 2) / R;
    int64_t run = 0, bestCount = -1;
    int bestPhase = 0, bestCells = INT_MAX;
    const int xi = Rt(i), xj = L(j);
    auto linesUpTo = [&](int x, int d) { return x - d < 0 ? 0 : GridIndex(x - d) + 1; };
    for (int d = 0; d <= R; ++d) {
        run += diff[size_t(d)];
        int64_t count = base + run;
        if (count < bestCount) continue;
        int cells = linesUpTo(xj, d) - linesUpTo(xi, d) + 2;
        if (count > bestCount || cells < bestCells) {
            bestCount = count;
            bestPhase = d;
            bestCells = cells;
        }
    }
    int segments = j - i + 1;
    int cells = int(std::max<int64_t>(1, bestCells - corr));
    int total;
    switch (m_mode) {
    case 0: total = std::min(segments, cells); break;
    case 1: total = std::max(segments, cells); break;
    case 2: total = cells; break;
    case 3: total = segments; break;
    default: Fail(409);
    }
    if (total < 1) Fail(411);
    fit.phase = bestPhase;
    fit.covered = int(bestCount);
    fit.total = total;
    return fit;
}

void CGridPeriodFinder::NarrowByAutocorrelation() {
    int lo0 = std::max(1, MinPeriod.floor()), hi0 = std::max(1, MaxPeriod.ceil());
    std::vector<CGapSpan> gaps;
    gaps.reserve(m_segments.size());
    for (const CGridSegment& s : m_segments) gaps.push_back({s.start, s.end});
    CGapAutocorrelationPeriodFinder finder(lo0, std::move(gaps), hi0 + 1);
    finder.FindPeriod();
    int lo = lo0, hi = hi0;
    if (finder.GetScore() >= 0) {
        lo = finder.GetFirstBestLag();
        hi = finder.GetLastBestLag();
    }
    rational c = rational(int64_t(lo) + hi, 2);
    rational x = std::max(rational(int64_t(hi) - lo, 2), Tolerance / rational(2));
    rational newMin = std::max(MinPeriod, std::min(c - x, MaxPeriod - Tolerance));
    rational newMax = std::min(MaxPeriod, std::max(c + x, MinPeriod + Tolerance));
    if (newMax - newMin < MaxPeriod - MinPeriod) {
        MinPeriod = newMin;
        MaxPeriod = newMax;
    }
}

bool CGridPeriodFinder::FitPieces(rational p, int& covered, int& total) {
    covered = 0;
    total = 0;
    for (int k = 0; k < m_pieceCount; ++k) {
        int i, j;
        GetPiece(k, i, j);
        SFit f = FitPiece(i, j, p);
        m_piecePhases[k] = f.phase;
        covered += f.covered;
        total += f.total;
    }
    return total > 0;
}

bool CGridPeriodFinder::FindPeriod(int mode) {
    if (MinPeriod == rational(-1)) Fail(156);
    // A bad mode is refused before the search, also where no piece would be fitted.
    if (mode < 0 || mode > 3) Fail(409);
    m_mode = mode;
    const int n = int(m_segments.size());
    m_pieceCount = 1;
    for (int k = 1; k + 1 < n; ++k)
        if (m_segments[size_t(k)].breakMark) ++m_pieceCount;
    m_piecePhases.SetSize(m_pieceCount);
    m_bestPiecePhases.SetSize(m_pieceCount);
    std::fill(m_bestPiecePhases.begin(), m_bestPiecePhases.end(), kNoPhase);
    m_found = 0;
    m_positions.SetSize(0);
    m_pieceStarts.clear();
    if (n < 2) return false;
    if (UseAutocorrelation && MaxPeriod - MinPeriod > Tolerance) NarrowByAutocorrelation();
    if (MinPeriod < rational(1)) MinPeriod = rational(1);
    if (MaxPeriod < MinPeriod) return false;

    auto score = [&](int64_t covered, int64_t total) {
        int64_t s = 1000 * covered / total;
        return s < MinScore ? 0 : s;
    };
    int64_t best = 0;
    for (rational p = MinPeriod; p <= MaxPeriod; p += m_step) {
        SFit f = FitPiece(0, n - 1, p);
        int64_t s = score(f.covered, f.total);
        if (s >= best) {
            best = s;
            m_bestPeriod = p;
            m_bestPhase = f.phase;
        }
    }
    if (best > 0) {
        int c, t;
        FitPieces(m_bestPeriod, c, t);
        std::copy(m_piecePhases.begin(), m_piecePhases.end(), m_bestPiecePhases.begin());
    } else {
        // Piece by piece.
        m_bestPhase = kNoPhase;
        for (rational p = MinPeriod; p <= MaxPeriod; p += m_step) {
            int c, t;
            FitPieces(p, c, t);
            int64_t s = score(c, t);
            if (s >= best) {
                best = s;
                m_bestPeriod = p;
                std::copy(m_piecePhases.begin(), m_piecePhases.end(), m_bestPiecePhases.begin());
            }
        }
        if (best == 0) return false;
    }
    if (!FillPhases()) return false;
    BuildGrid(m_bestPeriod);
    m_period = m_bestPeriod;
    BuildPositions();
    m_found = 1;
    return true;
}

bool CGridPeriodFinder::FillPhases() {
    const int n = m_pieceCount;
    auto& ph = m_bestPiecePhases;
    bool any = false;
    for (int k = 0; k < n; ++k) any = any || ph[k] != kNoPhase;
    if (!any && m_bestPhase == kNoPhase) return false;
    for (int k = 0; k < n;) {
        if (ph[k] != kNoPhase) {
            ++k;
            continue;
        }
        int end = k;
        while (end < n && ph[end] == kNoPhase) ++end;
        int runLength = end - k;
        int value = m_bestPhase;
        if ((runLength <= 2 && n >= 6) || m_bestPhase == kNoPhase) {
            int neighbour = k > 0 ? ph[k - 1] : (end < n ? ph[end] : kNoPhase);
            if (neighbour != kNoPhase) value = neighbour;
        }
        if (value == kNoPhase) return false;
        for (int m = k; m < end; ++m) ph[m] = value;
        k = end;
    }
    return true;
}

void CGridPeriodFinder::BuildPositions() {
    m_positions.SetSize(0);
    m_pieceStarts.clear();
    const rational p = m_bestPeriod;
    const int R = Round(p);
    auto lineAt = [&](int phase, int count) { return Round(rational(phase) + rational(count) * p); };
    for (int k = 0; k < m_pieceCount; ++k) {
        int i, j;
        GetPiece(k, i, j);
        int phase = m_bestPiecePhases[k];
        int count = m_positions.GetSize();
        if (count > 0) {
            int lastLine = m_positions[count - 1];
            int next = lineAt(phase, count);
            if (next - lastLine > (3 * R) / 2)
                phase -= R;
            else if (next - lastLine < R / 2)
                phase += R;
        }
        m_pieceStarts.push_back(count);
        m_origin = phase;
        const int until = m_segments[size_t(j)].start;
        int x;
        do {
            x = lineAt(phase, m_positions.GetSize());
            m_positions.Add(x);
        } while (x < until);
    }
}
