#include "lumen/page/MonospaceLine.h"

#include <algorithm>
#include <climits>

#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/Monoline";

}  // namespace

using Mrw::rational;

CMonospaceLine::CMonospaceLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
                               SMonospacePageState* state)
    : CRasterLine(image, description, context), m_state(state != nullptr ? state : &m_ownState) {
    if (!(GetTextType() & LT_MONOSPACE)) Mrw::GenerateInternalError(kSource, 49);
    m_tolerance = std::max(3, GetLetterHeight() / 10);
}

CMonospaceLine::~CMonospaceLine() = default;

std::unique_ptr<CGapsPeriodFinder> CMonospaceLine::MakeFinder(int minGap) const {
    return std::make_unique<CGapsPeriodFinder>(m_gaps, minGap, m_desc.resolution.numerator(),
                                               m_desc.resolution.denominator());
}

bool CMonospaceLine::IsPitchSearchAllowed() const {
    if (m_state->failedLines < 0) Mrw::GenerateInternalError(kSource, 444);
    return m_state->failedLines < 3 || (GetTextType() & LT_GRID_MARKUP) != 0;
}

int CMonospaceLine::GetCellBoundary(int k) const {
    if (!m_grid) MRW_INTERNAL_ERROR();
    return m_grid->GetCellBoundary(k);
}

int CMonospaceLine::GetTotalGapLength() const {
    if (m_gaps.empty()) return 0;
    int64_t sum = int64_t(GapEnd(m_gaps.back())) - GapStart(m_gaps.front());
    for (const CGap& g : m_gaps) sum -= GapSpan(g);
    return int(sum);
}

bool CMonospaceLine::LooksProportional() const {
    const int n = int(m_gaps.size());
    if (n < 3) return false;
    const int m = std::min(GetLetterHeight(), GetMaxPitch());
    const int limit = 3 * m / 5;
    int64_t wide = 0;
    for (int i = 1; i + 1 < n; ++i)
        if (GapSpan(m_gaps[size_t(i)]) > limit) ++wide;
    return wide * 5 > int64_t(4) * (n - 2);
}

bool CMonospaceLine::ClassifyGaps() {
    if (!(GetTextType() & LT_GRID_MARKUP)) {
        if (LooksProportional()) return false;
        if (GetLetterHeight() >= 2 * int64_t(GetMaxPitch())) return false;
    }
    if (!BuildPitchGrid()) return false;
    SetSpaceStatistics(m_pitch, m_pitch / 2, -1);
    ClassifyGapsOnGrid();
    ComputeMeanSpaceWidth();
    return true;
}

bool CMonospaceLine::BuildPitchGrid() {
    if (m_grid) Mrw::GenerateInternalError(kSource, 147);
    const int h = GetLetterHeight();
    rational hint = m_state->lastPitch;
    // A pitch given in pixels without a resolution gives no hint: not worth an error, and the
    // wide search still decides.
    if (m_desc.hostValue != -1)
        hint = m_desc.resolution.numerator() != 0 ? rational(m_desc.hostValue) / m_desc.resolution : rational(0);
    m_grid = FindPitchGrid(hint);
    const int64_t total = GetTotalGapLength();
    if (!m_grid) {
        int widest = 0;
        for (size_t k = 1; k < m_gaps.size(); ++k)
            widest = std::max(widest, GapStart(m_gaps[k]) - GapEnd(m_gaps[k - 1]));
        if (total >= 15 * int64_t(h) && widest < 5 * h) ++m_state->failedLines;
        return false;
    }
    if (total > 10 * int64_t(h)) m_state->lastPitch = m_grid->GetPitchInInches();
    m_pitch = m_grid->GetPitch().round_half_away();
    return true;
}

bool CMonospaceLine::HasCleanCutBetween(int x0, int x1) const {
    if (x1 - x0 < 2 || !m_bound) return false;
    // A cut through the ink between the two columns: its left part's ink ends before x1 and its
    // right part's ink starts after x0 in every row.
    return m_bound->Bound()->ExistsPathRightOf(x1 - 1, x0 + 1);
}

bool CMonospaceLine::IsNarrowPieceAfter(int j) const {
    const int x0 = GapEnd(m_gaps[size_t(j)]), x1 = GapStart(m_gaps[size_t(j) + 1]);
    if (3 * (x1 - x0) >= GetLetterHeight()) return false;
    return !HasCleanCutBetween(x0, x1);
}

bool CMonospaceLine::IsSpaceRun(int i, int j, int t) const {
    const int last = int(m_gaps.size()) - 1;
    if (i == 0 || j == last) return true;
    const int P = m_pitch;
    const int start = GapStart(m_gaps[size_t(i)]), end = GapEnd(m_gaps[size_t(j)]);
    const int w = end - start;
    if (w >= P) return true;
    if (w <= P / 2) return false;
    int c = m_grid->FindBoundaryAfter(start - t);
    if (c < 0) return false;
    if (GetCellBoundary(c + 1) <= end + t) return true;
    if (c > 0 && GetCellBoundary(c) - start > P / 2) --c;
    const int d = m_tolerance;
    const int left = GetCellBoundary(c) + d, right = GetCellBoundary(c + 1) - d;
    // Each side of the cell is free when no character boundary parts the ink between the cell's
    // edge and the white run; a side whose edge lies in the white passes.
    if (left < start && HasCleanCutBetween(left, start)) return false;
    if (right > end && HasCleanCutBetween(end, right)) return false;
    return true;
}

void CMonospaceLine::ClassifyGapsOnGrid() {
    const int n = int(m_gaps.size());
    const int last = n - 1;
    const int T1 = EstimateMeanIntervalLength(*this, m_pitch);
    const int T2 = std::max(2, GetLetterHeight() / 5);
    for (int i = 1; i < last;) {
        int j = i, widest = i;
        while (j + 1 < last && IsNarrowPieceAfter(j)) {
            ++j;
            if (GapSpan(m_gaps[size_t(j)]) > GapSpan(m_gaps[size_t(widest)])) widest = j;
        }
        const bool runIsSpace = IsSpaceRun(i, j, T2);
        for (int k = i; k <= j; ++k) {
            const bool space = (runIsSpace && k == widest) || (j > i && IsSpaceRun(k, k, T2));
            MarkGap(m_gaps[size_t(k)], space ? 0 : GapSpan(m_gaps[size_t(k)]) >= T1 ? 1 : 2);
        }
        i = j + 1;
    }
    if (n > 0) {
        MarkGap(m_gaps.front(), 0);
        MarkGap(m_gaps.back(), 0);
    }
}

void CMonospaceLine::FilterCutCandidates(CCutFinder& finder) const {
    if (m_grid) {
        Mrw::CArray<CCut>& cuts = finder.Cuts();
        const int width = m_image.GetWidth(), d = m_tolerance;
        for (int k = 0; k < m_grid->GetBoundaryCount(); ++k) {
            const int x = GetCellBoundary(k);
            for (int c : {x, x - d, x + d})
                if (c >= 0 && c <= width) {
                    CCut cut;
                    cut.position = c;
                    cut.kind = CUT_INSERTED;
                    cuts.Add(cut);
                }
        }
        std::stable_sort(cuts.begin(), cuts.end(),
                         [](const CCut& a, const CCut& b) { return a.position < b.position; });
    }
    CRasterLine::FilterCutCandidates(finder);
}

std::unique_ptr<CGapsPeriodFinder> CMonospaceMarkupLine::FindPitchGrid(rational hint) {
    std::unique_ptr<CGapsPeriodFinder> finder = MakeFinder(0);
    if (hint != rational(0)) {
        finder->SetSearchWindow(hint);
        if (finder->Find(2)) return finder;
    }
    finder->SetSearchRange(rational(4), rational(GetMaxPitch()));
    if (finder->Find(0)) return finder;
    return nullptr;
}
