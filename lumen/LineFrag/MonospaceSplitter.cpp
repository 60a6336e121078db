#include "lumen/LineFrag/MonospaceSplitter.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/MonospaceLine.h"
#include "platform/Marrow/Exception.h"

namespace {

int LeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }
int RightX(const CGraphBound& cut) { return std::max(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

bool In(const char* set, int g) { return LineFrag::SplitterSet(set).Has(g); }

// Marks that fill no cell: an arc read as one says nothing of where its cell ends.
constexpr const char* kMarks = "MonospaceSplitterGraphemes1";
// Round letters that may be the left part of a wider letter across a cut through ink.
constexpr const char* kRoundParts = "MonospaceGraphemes1";
constexpr const char* kOpenParts = "MonospaceGraphemes3";
// Letters whose right side may touch the next cell.
constexpr const char* kOpenRight = "MonospaceSplitterGraphemes4";
// Letters and digits that fill their cell.
constexpr const char* kCellFilling = "MonospaceGraphemes2";
constexpr const char* kDigits = "MonospaceSplitterGraphemes5";

constexpr uint8_t kArcMark = 0x40;  // the arc's mark bit 6

}  // namespace

const CMonospaceSplitter* CMonospaceSplitter::AsMonospace(const CGLDVertex* v)
{
    return dynamic_cast<const CMonospaceSplitter*>(v);
}

const CMonospaceLine& CMonospaceSplitter::Line() const
{
    return static_cast<const CMonospaceLine&>(GetFragment().GetLine());
}

CMonospaceSplitter::CMonospaceSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CRasterImageSplitter(cut, baseLine, fragment)
{
    const auto* line = dynamic_cast<const CMonospaceLine*>(&fragment.GetLine());
    if (line == nullptr || line->GetGrid() == nullptr) MRW_INTERNAL_ERROR();
    const CGapsPeriodFinder& grid = *line->GetGrid();
    m_tolerance = std::max(2, line->GetLetterHeight() * 20 / 100);
    const int l = GetCutLeftX(), r = GetCutRightX();
    const int before = grid.FindBoundaryBefore(r + m_tolerance);
    m_previous = before >= 0 ? grid.GetCellBoundary(before) : kNoBoundaryBefore;
    const int after = grid.FindBoundaryAfter(r + m_tolerance + 1);
    m_next = after >= 0 ? grid.GetCellBoundary(after) : kNoBoundaryAfter;

    const int b = m_previous;
    const int e = std::max(l - b, b - r);
    const std::vector<CGap>& gaps = line->GetGaps();
    if (e > 0 && !gaps.empty()) {
        // The boundary falls into white the cut does not reach: the cut is not the boundary's.
        const CGap& g = gaps[size_t(NearestGap(b))];
        if (std::max(b - CLine::GapEnd(g), CLine::GapStart(g) - b) <= e) return;
    }
    if (GetCutKind() == 1 && line->GetCutFinder() != nullptr) {
        CCutFinder& finder = *line->GetCutFinder();
        const int k = finder.FindNearestCut(b, false);
        if (k >= 0 && 2 * std::abs(finder.Cuts()[k].position - r) >= m_tolerance) return;
    }
    if (e <= m_tolerance) m_gridFlags |= GF_OnGrid;
}

int CMonospaceSplitter::NearestGap(int x) const
{
    const std::vector<CGap>& gaps = Line().GetGaps();
    const int n = int(gaps.size());
    if (n == 0) return -1;
    int k = 0;
    while (k < n && CLine::GapEnd(gaps[size_t(k)]) <= x) ++k;
    if (k == n) return n - 1;
    if (k > 0) {
        const CGap& prev = gaps[size_t(k) - 1];
        const CGap& g = gaps[size_t(k)];
        if (x - CLine::GapEnd(prev) < CLine::GapStart(g) - x) return k - 1;
    }
    return k;
}

CRasterImageSplitter* CMonospaceSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CMonospaceSplitter(cut, GetBaseLine(), GetFragment());
}

void CMonospaceSplitter::UpdateSearchLimits()
{
    CRasterImageSplitter::UpdateSearchLimits();
    const int P = Line().GetRoundedPitch(), d = Line().GetTolerance();
    const int n = m_next, x = GetCutRightX();
    const int a = std::max(n + P / 2, x + 6 * P / 5);
    if (a < m_limits.nextHigh) {
        m_limits.nextHigh = a;
        m_limits.searchHigh = std::min(m_limits.searchHigh, a);
    }
    m_limits.searchLow = std::max(m_limits.searchLow, std::min(n - d, LeftX(GetFragment().GetEndCut())));
    m_limits.searchHigh = std::min(m_limits.searchHigh, n + d);
}

bool CMonospaceSplitter::CheckArc(CGLDArc& arc)
{
    const bool decision = CRasterImageSplitter::CheckArc(arc);
    const auto* target = AsMonospace(arc.Target);
    if (target == nullptr) return decision;
    const int x = target->GetCutLeftX();
    if (x < m_limits.nextLow || x > m_limits.nextHigh) return false;
    if (target->m_previous == m_previous) {
        // The arc stays inside one cell: a quarter pitch or less is no character.
        const int a = std::max(m_previous, GetCutRightX());
        if (x - a <= Line().GetRoundedPitch() / 4) {
            arc.Reject();
            return false;
        }
    }
    if (target->IsOnGrid()) {
        arc.Undecide();
        return true;
    }
    return decision;
}

void CMonospaceSplitter::ProcessFragment(CImageRecognizer& arc)
{
    const auto* target = AsMonospace(arc.Target);
    if (target == nullptr || !target->IsOnGrid()) return;
    CRasterImageSplitter::ProcessFragment(arc);
    const CShortRecResult& result = arc.GetResult();
    const CRecVariant& reserve = arc.GetReserve();
    const int q = arc.GetQuality(), r = reserve.weight;
    const int g = result.IsEmpty() ? 0 : reserve.grapheme;
    bool good = q >= 45 || (q >= 30 && r >= 45 && !result.IsEmpty() && reserve.grapheme == result[0].grapheme);
    good = good || (!result.IsEmpty() && r > 49);
    if (In(kMarks, g)) return;
    const int x = target->GetCutLeftX();
    const bool marked = arc.HasState(kArcMark);
    if (target->GetCutKind() == 1) {
        if ((good && !In(kRoundParts, g)) || !In(kOpenParts, g)) {
            m_limits.searchHigh = std::min(m_limits.searchHigh, x);
            if (!In(kOpenRight, g) && !marked) m_limits.searchLow = std::max(m_limits.searchLow, x);
        }
    } else {
        m_limits.searchHigh = std::min(m_limits.searchHigh, x);
        if (!marked) m_limits.searchLow = std::max(m_limits.searchLow, x);
    }
}

void CMonospaceSplitter::AddArcsBefore()
{
    const CMonospaceLine& line = Line();
    const std::vector<CGap>& gaps = line.GetGaps();
    const int endX = LeftX(GetFragment().GetEndCut());
    const int first = GetCut().GetGapIndex() + 1;
    int last = first - 1;
    while (last + 1 < int(gaps.size()) && CLine::GapStart(gaps[size_t(last) + 1]) < endX) ++last;
    if (first > last) return;
    const int n = m_next, t = m_tolerance;
    auto distance = [&](int j) {
        const CGap& g = gaps[size_t(j)];
        return n < CLine::GapStart(g) ? CLine::GapStart(g) - n : n > CLine::GapEnd(g) ? n - CLine::GapEnd(g) : 0;
    };
    int k = first;
    while (k + 1 <= last && distance(k + 1) < distance(k)) ++k;
    auto inLimits = [&](int j) {
        const int s = CLine::GapStart(gaps[size_t(j)]);
        return j >= first && j <= last && s >= m_limits.nextLow && s <= m_limits.nextHigh;
    };
    auto offer = [&](int j) {
        const CGap& g = gaps[size_t(j)];
        if (CLine::GapStart(g) <= n + t && CLine::GapEnd(g) >= n - t && CLine::GapSpan(g) > 0) {
            m_gridFlags = (m_gridFlags | GF_GapAtNext) & ~uint32_t(GF_Mark3);
        } else {
            const int x = std::max(GetCutRightX(), m_previous);
            if (CLine::GapStart(g) > x + t && ((m_gridFlags & (GF_GapAtNext | GF_Mark3)) != 0 || g.kind == 2)) return;
        }
        CGraphBound cut = GetCut();
        cut.MoveToGap(j);
        AddCut(cut, false);
    };
    bool right = true, left = true;
    if (inLimits(k)) offer(k);
    for (int step = 1; right || left; ++step) {
        if (right) {
            right = inLimits(k + step);
            if (right) offer(k + step);
        }
        if (left) {
            left = inLimits(k - step);
            if (left) offer(k - step);
        }
    }
}

void CMonospaceSplitter::OfferVerticalCut(int x)
{
    if (x < m_limits.searchLow || x > m_limits.searchHigh || x <= GetCutRightX()) return;
    if (x >= LeftX(GetFragment().GetEndCut())) return;
    for (int i = 0; i < ArcCount(); ++i) {
        const auto* t = static_cast<const CImageSplitter*>(Arc(i).Target);
        if (t != nullptr && t->GetCutLeftX() <= x + 1 && t->GetCutRightX() >= x - 1) return;
    }
    CGraphBound cut(GetFragment().GetLine());
    cut.SetVertical(x);
    if (cut.Bound()->Compare(*GetCut().Bound()) != 1) return;
    AddCut(cut, false);
}

void CMonospaceSplitter::AddArcsAfter()
{
    for (int i = 0; i < ArcCount(); ++i) {
        const auto* t = AsMonospace(Arc(i).Target);
        if (t != nullptr && t->IsOnGrid()) return;
    }
    const CMonospaceLine& line = Line();
    const int n = m_next, d = line.GetTolerance();
    if (line.GetCutFinder() != nullptr) {
        CCutFinder& finder = *line.GetCutFinder();
        const int k = finder.FindNearestCut(n, false);
        const int reach = std::max(2, line.GetLetterHeight() * 15 / 100);
        if (k >= 0 && std::abs(finder.Cuts()[k].position - n) <= reach) OfferVerticalCut(finder.Cuts()[k].position);
    }
    for (int x : {n, n - d, n + d}) OfferVerticalCut(x);
    const CGraphBound& end = GetFragment().GetEndCut();
    if (LeftX(end) > m_limits.searchHigh) return;
    for (int i = 0; i < ArcCount(); ++i) {
        const auto* t = static_cast<const CImageSplitter*>(Arc(i).Target);
        if (t == nullptr) continue;
        const int c = t->GetCut().Bound()->Compare(*end.Bound());
        if (c == 0 || c == 2) return;
    }
    if (end.Bound()->Compare(*GetCut().Bound()) == 1) AddCut(end, false);
}

CGLDArc* CMonospaceSplitter::CreateDefaultArc()
{
    if (WorkLimitExceeded() && Graph() != nullptr && Graph()->EndReached()) return nullptr;
    const CGraphBound& end = GetFragment().GetEndCut();
    if (m_next < LeftX(end) && m_next > GetCutRightX()) {
        CGraphBound cut(GetFragment().GetLine());
        cut.SetVertical(m_next);
        if (cut.Bound()->Compare(*GetCut().Bound()) == 1) return AddArcToCut(cut);
    }
    if (end.Bound()->Compare(*GetCut().Bound()) != 1) return nullptr;
    return AddArcToCut(end);
}

void CMonospaceSplitter::OnArcAccepted(CGLDArc& base)
{
    CRasterImageSplitter::OnArcAccepted(base);
    auto* arc = dynamic_cast<CImageRecognizer*>(&base);
    const auto* target = AsMonospace(base.Target);
    if (arc == nullptr || target == nullptr || !target->IsOnGrid()) return;
    if (target->GetBestArcQuality() < 45 || (target->GetFlags() & SF_AdoptedCut) || base.IsRejected() ||
        arc->IsResultUnusable())
        return;
    const CShortRecResult& result = arc->GetResult();
    const CRecVariant& reserve = arc->GetReserve();
    const int g = result.IsEmpty() ? 0 : result[0].grapheme;
    if (In(kMarks, g)) return;
    const bool backed = reserve.weight >= 45 && reserve.grapheme == g;
    if ((reserve.weight < 50 || (arc->GetQuality() < 45 && !backed)) && !In(kCellFilling, g)) return;
    bool confirmed = false;
    for (int i = 0; i < target->ArcCount() && !confirmed; ++i) {
        const auto* next = dynamic_cast<const CImageRecognizer*>(&target->Arc(i));
        if (next == nullptr) continue;
        const CRecVariant& v = next->GetReserve();
        confirmed = (v.weight >= 50 && In(kCellFilling, v.grapheme)) || (v.weight >= 45 && In(kDigits, v.grapheme));
    }
    if (!confirmed) return;
    const int x = target->GetCutLeftX();
    if (!arc->HasState(kArcMark)) {
        m_limits.nextLow = std::max(m_limits.nextLow, x);
        m_limits.searchLow = std::max(m_limits.searchLow, x);
    }
    m_limits.nextHigh = std::min(m_limits.nextHigh, x);
    m_limits.searchHigh = std::min(m_limits.searchHigh, x);
}
