#include "lumen/page/FixedPitchSpaceCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

using Mrw::rational;

namespace {

// Narrow characters: they stand in their cell with white on both sides.
bool Narrow(int g) { return Lumen::ModuleConstants().Get<CGraphemeSet>("FixedPitchNarrowGraphemes").Has(g); }

int Round(rational r) { return r.round_half_away(); }

}  // namespace

CFixedPitchSpaceCheck::CFixedPitchSpaceCheck(IFixedPitchLine& line, int size) : m_line(line), m_size(size) {
    if (size <= 0) MRW_INTERNAL_ERROR();
}

bool CFixedPitchSpaceCheck::ComputeAdvanceStatistics() {
    const int n = m_line.GetFragmentCount();
    int count = 0;
    double sum = 0, squares = 0;
    for (int i = 1; i + 1 < n; ++i) {
        const SFixedPitchFragment f = m_line.GetFragment(i);
        // The advance spans both neighbours: a space on either side is no advance.
        if (f.spaceAfter || m_line.GetFragment(i - 1).spaceAfter || f.right - f.left > m_size || !f.singleCharacters)
            continue;
        const int a = ((m_line.GetFragment(i + 1).left - m_line.GetFragment(i - 1).right) + (f.right - f.left)) / 2;
        ++count;
        sum += a;
        squares += double(a) * a;
    }
    if (count == 0) return false;
    m_mean = rational(int64_t(std::llround(sum)), count);
    const double mean = sum / count;
    const int deviation = int(std::lround(std::sqrt(std::max(0.0, squares / count - mean * mean))));
    m_deviation = std::max(rational(deviation), m_mean / rational(100));
    return rational(10) * m_deviation < m_mean;
}

void CFixedPitchSpaceCheck::BuildIntervals() {
    const int n = m_line.GetFragmentCount();
    m_intervals.clear();
    for (int i = 1; i + 1 < n; ++i) {
        const SFixedPitchFragment f = m_line.GetFragment(i);
        const bool wide = f.spaceAfter || f.right - f.left > m_size;
        m_intervals.push_back({std::min(f.left, f.right), std::max(f.left, f.right), uint8_t(wide ? 1 : 0)});
    }
    std::stable_sort(m_intervals.begin(), m_intervals.end(),
                     [](const CGridSegment& a, const CGridSegment& b) { return a.start < b.start; });
    for (size_t k = m_intervals.size(); k-- > 1;)
        if (k < m_intervals.size() && m_intervals[k].start < m_intervals[k - 1].end) m_intervals.erase(m_intervals.begin() + ptrdiff_t(k));
    for (size_t k = 1; k < m_intervals.size();)
        if (m_intervals[k].start < m_intervals[k - 1].end)
            m_intervals.erase(m_intervals.begin() + ptrdiff_t(k));
        else
            ++k;
}

int CFixedPitchSpaceCheck::NearestLine(int x) const {
    const Mrw::CArray<int32_t>& lines = m_grid->GetPositions();
    int best = INT_MIN;
    auto take = [&](int g) {
        if (best == INT_MIN || std::abs(g - x) < std::abs(best - x)) best = g;
    };
    for (int k = 0; k < lines.GetSize(); ++k) take(lines[k]);
    // The regular grid goes on beyond the stored lines.
    const rational p = m_grid->GetBestPeriod();
    const int count = lines.GetSize();
    for (int k = count; k < count + 1000; ++k) {
        const int g = Round(rational(m_grid->GetGridOrigin()) + rational(k) * p);
        take(g);
        if (g > x) break;
    }
    return best;
}

bool CFixedPitchSpaceCheck::InCell(int left, int right) const {
    const int tolerance = std::max(1, Round(rational(m_pitch, 8)));
    const int g = NearestLine((left + right) / 2);
    const int half = m_pitch / 2;
    return left >= g - half - tolerance && right <= g + (m_pitch - half) + tolerance;
}

bool CFixedPitchSpaceCheck::Check() { return FindPitch() && SpacesFitPitch(); }

bool CFixedPitchSpaceCheck::FindPitch() {
    m_grid.reset();
    m_pitch = 0;
    m_line.SetPitch(rational(-1));
    if (!ComputeAdvanceStatistics()) return false;
    BuildIntervals();
    const int tolerance = Round(rational(m_size, 30));
    const rational step = rational(m_size, 200);
    m_grid = std::make_unique<CGridPeriodFinder>(m_intervals, tolerance, step.numerator(), step.denominator());
    m_grid->MinScore = 850;
    const rational reach = std::max(rational(3) * m_deviation, m_mean / rational(20));
    m_grid->MinPeriod = m_mean - reach;
    m_grid->MaxPeriod = m_mean + reach;
    if (!m_grid->FindPeriod(1)) {
        m_grid.reset();
        return false;
    }
    m_line.SetPitch(m_grid->GetBestPeriod());
    m_pitch = Round(m_grid->GetBestPeriod());
    return m_pitch > 0;
}

bool CFixedPitchSpaceCheck::SpacesFitPitch() {
    if (!m_grid || m_pitch <= 0) return false;
    const int P = m_pitch;

    const int n = m_line.GetFragmentCount();
    int widest = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const SFixedPitchFragment l = m_line.GetFragment(i), r = m_line.GetFragment(i + 1);
        if (!l.spaceAfter) continue;
        const int w = r.left - l.right + m_line.GetSpaceWidening();
        if (w < 0) continue;
        const bool narrowPair = Narrow(l.leftGrapheme) && Narrow(r.rightGrapheme);
        const int threshold = narrowPair ? P : Round(rational(4 * P, 5));
        if (w > threshold) continue;
        const int a = std::min(l.right - l.left, P), b = std::min(r.right - r.left, P);
        if (rational(a + b, 2) + rational(w) > rational(Round(rational(3 * P, 2)))) continue;
        const bool leftMark = m_line.IsMarked(i), rightMark = m_line.IsMarked(i + 1);
        if (2 * w >= threshold && m_line.VariantsInRange(i) &&
            ((leftMark && (rightMark || m_line.Test(i + 1))) || (!leftMark && rightMark && m_line.Test(i))))
            return false;
        const bool anyNarrow = Narrow(l.leftGrapheme) || Narrow(r.rightGrapheme);
        if (!(m_line.GetTextType() & LT_FIXED_WIDTH_MASK) && anyNarrow) {
            const int middle = (l.right + r.left) / 2;
            const int g = NearestLine(middle);
            if (g == NearestLine((l.left + l.right) / 2) || g == NearestLine((r.left + r.right) / 2)) return false;
        }
        if (m_line.HasStyleMarks(i) && !anyNarrow && (w > Round(rational(P, 5)) || w > widest)) return false;
        if (!InCell(l.left, l.right)) return false;
        // Its neighbours too, but for the line's first and last fragments, which the grid's
        // intervals leave out.
        if (i > 1 && !InCell(m_line.GetFragment(i - 1).left, m_line.GetFragment(i - 1).right)) return false;
        if (i + 2 < n && !InCell(r.left, r.right)) return false;
        m_line.ConfirmSpace(i);
        widest = std::max(widest, w);
    }
    return true;
}
