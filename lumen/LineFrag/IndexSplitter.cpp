#include "lumen/LineFrag/IndexSplitter.h"

#include <algorithm>
#include <climits>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/page/IndexLine.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

namespace {

int LeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

}  // namespace

CIndexSplitter::CIndexSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CRasterImageSplitter(cut, baseLine, fragment)
{
    if (dynamic_cast<const CIndexLine*>(&fragment.GetLine()) == nullptr) MRW_INTERNAL_ERROR();
}

const CIndexLine& CIndexSplitter::IndexLine() const { return static_cast<const CIndexLine&>(GetFragment().GetLine()); }

CRasterImageSplitter* CIndexSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CIndexSplitter(cut, GetBaseLine(), GetFragment());
}

void CIndexSplitter::UpdateSearchLimits()
{
    CRasterImageSplitter::UpdateSearchLimits();
    const CIndexLine& line = IndexLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    int x = INT_MAX;
    for (size_t j = size_t(GetCut().GetGapIndex()) + 1; j < gaps.size(); ++j)
        if (CLine::GapSpan(gaps[j]) > 0) {
            x = CLine::GapStart(gaps[j]);
            break;
        }
    const int r = GetCutRightX(), e = line.GetEstimatedPitch();
    const int low = std::min(x, r + (e < 0 ? line.GetMinPitch() : 4 * e / 5));
    const int upper = r + (e < 0 ? line.GetMaxPitch() : 4 * e / 3);
    m_limits.nextLow = std::max(m_limits.nextLow, low);
    m_limits.searchLow = std::max(m_limits.searchLow, low);
    if (upper < m_limits.nextHigh) {
        m_limits.nextHigh = upper;
        m_limits.searchHigh = std::min(m_limits.searchHigh, upper);
    }
}

void CIndexSplitter::AddArcsBefore()
{
    const std::vector<CGap>& gaps = IndexLine().GetGaps();
    int remembered = -1;
    for (int j = GetCut().GetGapIndex() + 1; j < int(gaps.size()); ++j) {
        const CGap& g = gaps[size_t(j)];
        if (CLine::GapStart(g) < m_limits.nextLow) continue;
        if (CLine::GapStart(g) > m_limits.nextHigh) break;
        if (remembered < 0 || CLine::GapSpan(g) > CLine::GapSpan(gaps[size_t(remembered)])) {
            remembered = j;
            if (g.kind != 2) break;
        }
    }
    if (remembered < 0) return;
    CGraphBound cut = GetCut();
    cut.MoveToGap(remembered);
    AddCut(cut, false);
}

bool CIndexSplitter::OfferCutAt(int x)
{
    if (x <= GetCutRightX() || x < m_limits.searchLow || x > m_limits.searchHigh) return false;
    if (x >= LeftX(GetFragment().GetEndCut())) {
        AddCut(GetFragment().GetEndCut(), false);
        return true;
    }
    CGraphBound cut(GetFragment().GetLine());
    cut.SetVertical(x);
    if (cut.Bound()->Compare(*GetCut().Bound()) != 1) return false;
    AddCut(cut, false);
    return true;
}

void CIndexSplitter::AddArcsAfter()
{
    if (ArcCount() > 0) return;
    const CIndexLine& line = IndexLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    const int h = line.GetLetterHeight(), p = line.GetWorkingPitch();
    if (gaps.empty() || p <= 0) return;
    int g = int(gaps.size()) - 1;
    for (int j = GetCut().GetGapIndex() + 1; j < int(gaps.size()); ++j)
        if (CLine::GapStart(gaps[size_t(j)]) >= m_limits.searchLow && CLine::GapSpan(gaps[size_t(j)]) > h / 15) {
            g = j;
            break;
        }
    // The last cut that does not run through ink starts the stretch of characters.
    const CImageSplitter* s = this;
    while (s->GetCutKind() == 1 && s->Prev() != nullptr) s = static_cast<const CImageSplitter*>(s->Prev());
    const int D = CLine::GapStart(gaps[size_t(g)]) - s->GetCutRightX();
    const int q = p + p / 3;
    if (D > 0) {
        const int k = Mrw::rational(int64_t(D) + p / 3, q).round_half_away();
        if (k > 1 && D >= int64_t(k) * (4 * p / 5) && OfferCutAt(s->GetCutRightX() + (D + k - 1) / k)) return;
    }
    OfferCutAt(std::min(LeftX(GetFragment().GetEndCut()), GetCutRightX() + p));
}

CGLDArc* CIndexSplitter::CreateDefaultArc()
{
    if (WorkLimitExceeded() && Graph() != nullptr && Graph()->EndReached()) return nullptr;
    const CGraphBound& end = GetFragment().GetEndCut();
    const int x = GetCutRightX() + IndexLine().GetWorkingPitch();
    if (x < LeftX(end)) {
        CGraphBound cut(GetFragment().GetLine());
        cut.SetVertical(x);
        if (cut.Bound()->Compare(*GetCut().Bound()) == 1) return AddArcToCut(cut);
    }
    if (end.Bound()->Compare(*GetCut().Bound()) != 1) return nullptr;
    return AddArcToCut(end);
}
