#include "lumen/page/GapsPeriodFinder.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

using Mrw::rational;

namespace {

constexpr const char* kSource = "Lumen/Typewrit";

rational Resolution(int num, int den) { return rational(num, den > 0 ? den : 1); }

int RoundNearest(rational r) { return r.round_half_away(); }

}  // namespace

CGapsPeriodFinder::CGapsPeriodFinder(const std::vector<CGap>& gaps, int minGap, int resolutionNum,
                                     int resolutionDen)
    : CGridPeriodFinder(m_entries, std::max(0, RoundNearest(Resolution(resolutionNum, resolutionDen) / rational(300))),
                        std::max(1, (Resolution(resolutionNum, resolutionDen) / rational(2000)).numerator()),
                        (Resolution(resolutionNum, resolutionDen) / rational(2000)).denominator()),
      m_resolution(Resolution(resolutionNum, resolutionDen)) {
    if (minGap < 0) Mrw::GenerateInternalError(kSource, 39);
    const int n = int(gaps.size());
    if (n <= 2) return;
    for (int k = 0; k < n; ++k) {
        const int s = gaps[size_t(k)].left, e = gaps[size_t(k)].right;
        if (e - s < minGap && k != 0 && k != n - 1) continue;
        if (m_entries.empty() || s - m_entries.back().end >= minGap)
            m_entries.push_back({s, e, 0});
        else
            m_entries.back().end = e;
    }
}

void CGapsPeriodFinder::SetSearchRange(rational low, rational high) {
    const int w = low.floor();
    for (CGridSegment& g : m_entries) g.breakMark = uint8_t(g.end - g.start > w ? 1 : 0);
    MinPeriod = low;
    MaxPeriod = high;
}

void CGapsPeriodFinder::SetSearchRangeInches(rational low, rational high) {
    SetSearchRange(low * m_resolution, high * m_resolution);
}

void CGapsPeriodFinder::SetSearchWindow(rational hint) {
    SetSearchRangeInches(hint - rational(1, 1000), hint + rational(1, 1000));
}

bool CGapsPeriodFinder::Find(int mode) {
    m_boundaryCount = 0;
    if (!FindPeriod(mode)) return false;
    if (m_entries.empty()) return true;
    const int right = m_entries.back().end;
    // The grid rises by at least one pixel a cell: a period below 1 is never accepted.
    int k = 0;
    while (GetCellBoundary(k) <= right) ++k;
    m_boundaryCount = k;
    return true;
}

int CGapsPeriodFinder::GetCellBoundary(int k) const {
    const Mrw::CArray<int32_t>& stored = GetPositions();
    if (k >= 0 && k < stored.GetSize()) return stored[k];
    return (rational(GetGridOrigin()) + rational(k) * GetBestPeriod()).round_half_away();
}

int CGapsPeriodFinder::FindBoundaryAfter(int x) const {
    const int n = m_boundaryCount;
    if (n == 0 || x > GetCellBoundary(n - 1)) return -1;
    if (GetCellBoundary(0) >= x) return 0;
    int lo = 0, hi = n - 1;  // boundary lo < x <= boundary hi
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (GetCellBoundary(mid) >= x) hi = mid;
        else lo = mid;
    }
    return hi;
}

int CGapsPeriodFinder::FindBoundaryBefore(int x) const {
    const int n = m_boundaryCount;
    if (n == 0 || GetCellBoundary(0) > x) return -1;
    if (GetCellBoundary(n - 1) <= x) return n - 1;
    int lo = 0, hi = n - 1;  // boundary lo <= x < boundary hi
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (GetCellBoundary(mid) <= x) lo = mid;
        else hi = mid;
    }
    return lo;
}

rational CGapsPeriodFinder::GetPitchInInches() const { return GetBestPeriod() / m_resolution; }
