#include "lumen/LineFrag/ItalicSplitter.h"

#include <algorithm>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"

namespace {

int BestGrapheme(const CImageRecognizer& arc) { return arc.GetResult().IsEmpty() ? 0 : arc.GetResult()[0].grapheme; }

bool In(const char* set, int g) { return LineFrag::SplitterSet(set).Has(g); }

}  // namespace

CItalicSplitter::CItalicSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CSecondPassSplitter(cut, baseLine, fragment)
{
}

CRasterImageSplitter* CItalicSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CItalicSplitter(cut, GetBaseLine(), GetFragment());
}

int CItalicSplitter::FindNextLongInterval() const
{
    const std::vector<CGap>& gaps = GetFragment().GetLine().GetGaps();
    const int last = std::min(LastGap(), static_cast<int>(gaps.size()) - 1);
    for (int j = GetCut().GetGapIndex() + 1; j <= last; ++j)
        if ((gaps[size_t(j)].right - gaps[size_t(j)].left) * 10 >= -LineHeight()) return j;
    return -1;
}

void CItalicSplitter::ComputeMaxGapIndex()
{
    CSecondPassSplitter::ComputeMaxGapIndex();
    const int cap = GetCutKind() == 1 ? FindNextLongInterval() : NextCountedGap();
    if (cap >= 0) m_maxGapIndex = std::min(m_maxGapIndex, cap);
}

void CItalicSplitter::UpdateSearchLimits()
{
    CSecondPassSplitter::UpdateSearchLimits();
    if (GetCut().GetGapIndex() >= LastGap()) return;
    const int j = FindNextLongInterval();
    if (j < 0) return;
    const int start = GetFragment().GetLine().GetGaps()[size_t(j)].left;
    m_limits.searchHigh = std::min(m_limits.searchHigh, start);
    if (GetCutKind() == 1) m_limits.nextHigh = std::min(m_limits.nextHigh, start);
}

void CItalicSplitter::ProcessFragment(CImageRecognizer& arc)
{
    // A narrow stroke may stand before a gap that belongs to the next character: let the next
    // cut reach one gap further.
    const Mrw::CRect& r = arc.GetImage().GetRect();
    const int height = std::max<int>(r.Height(), arc.HasPicture() ? arc.GetImage().GetImage().GetHeight() : 0);
    const CImageSplitter* target = arc.GetTarget();
    if (target != nullptr && height > 0 && int64_t(r.Width()) * 100 / height < 50 && !arc.GetResult().IsEmpty() &&
        arc.GetQuality() > 39) {
        const int g = BestGrapheme(arc);
        const int tg = target->GetCut().GetGapIndex();
        const std::vector<CGap>& gaps = GetFragment().GetLine().GetGaps();
        if ((In("VerticalStrokeGraphemes", g) || In("RasterSplitterSmallPunctuationGraphemes", g)) &&
            m_maxGapIndex <= tg && tg < static_cast<int>(gaps.size()) && gaps[size_t(tg)].kind != 2)
            m_maxGapIndex = std::min(m_maxGapIndex + 1, LastGap());
    }
    CSecondPassSplitter::ProcessFragment(arc);
}

void CItalicSplitter::Absorb(CImageSplitter& other, bool hint, bool mark)
{
    if (auto* rules = dynamic_cast<LineFrag::CTypesetSplitterRules*>(&other))
        m_maxGapIndex = std::min(std::max(m_maxGapIndex, rules->GetMaxGapIndex()), LastGap());
    CSecondPassSplitter::Absorb(other, hint, mark);
}

bool CItalicSplitter::IsArcRejected(CImageRecognizer& arc)
{
    const int g = BestGrapheme(arc), h = LineHeight();
    const bool sourceInk = GetCutKind() == 1, targetInk = arc.GetTarget()->GetCutKind() == 1;
    const Mrw::CRect& r = arc.GetImage().GetRect();
    if (sourceInk && targetInk) {
        if (In("SlashGraphemes", g) && r.Height() < h) return true;
        if (g == GetGraphemeByName("-") && 3 * r.Width() <= h) return true;
        if (In("RasterSplitterDashGraphemes", g) && 5 * r.Height() <= 4 * h) return true;
    }
    if (targetInk && In("StopPunctuationGraphemes", g) && arc.GetRightCutKind() != 7) return true;
    if ((sourceInk || targetInk) && In("RasterSplitterQuoteGraphemes", g)) return true;
    return CSecondPassSplitter::IsArcRejected(arc);
}

void CItalicSplitter::OnGoodArc(CImageRecognizer& arc)
{
    CSecondPassSplitter::OnGoodArc(arc);
    if (NextCutLimitsMet()) return;
    // A character open to the right may have its next one lean into it.
    const int r = arc.GetReserve().grapheme;
    if (In("ItalicSplitterGraphemes1", r))
        LowerUpperLimits(arc.GetTarget()->GetCutLeftX() + Widening(arc) + arc.GetImage().GetRect().Width(), false);
}

void CItalicSplitter::OnGoodArcFallback(CImageRecognizer& arc)
{
    CSecondPassSplitter::OnGoodArcFallback(arc);
    if (NextCutLimitsMet() || arc.GetResult().IsEmpty() || arc.GetQuality() < 45) return;
    // "c" and "v" lean so far that the next letter starts inside their box.
    if (In("PassSplitterGraphemes1", BestGrapheme(arc)))
        LowerUpperLimits(arc.GetTarget()->GetCutLeftX() + Widening(arc) + LineHeight() / 3, false);
}

CFirstPassSplitter::CFirstPassSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CItalicSplitter(cut, baseLine, fragment)
{
    m_passFlag = 0;
    int32_t n = 0, d = 0;
    fragment.GetAspectLimit(1, n, d);
    SetAspectLimit(n, d);
}

CRasterImageSplitter* CFirstPassSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CFirstPassSplitter(cut, GetBaseLine(), GetFragment());
}

void CFirstPassSplitter::UpdateSearchLimits()
{
    CItalicSplitter::UpdateSearchLimits();
    const int m = GetFragment().GetMinimalCharWidth();
    const int endX = std::min(GetFragment().GetEndCut().Bound()->LeftEnd(), GetFragment().GetEndCut().Bound()->RightStart());
    const int v = std::min(GetCutRightX() + m, endX);
    m_limits.searchLow = std::max(m_limits.searchLow, v);
    if (GetCutKind() == 1) m_limits.nextLow = std::max(m_limits.nextLow, v);
    const int j = FindNextLongInterval();
    if (j >= 0) m_limits.searchHigh = std::min<int>(m_limits.searchHigh, GetFragment().GetLine().GetGaps()[size_t(j)].left - m);
}

bool CFirstPassSplitter::IsArcRejected(CImageRecognizer& arc)
{
    if (arc.GetTarget()->GetCutKind() == 1 && In("StopPunctuationGraphemes", BestGrapheme(arc))) return true;
    return CItalicSplitter::IsArcRejected(arc);
}

void CFirstPassSplitter::OnGoodArc(CImageRecognizer& arc)
{
    CItalicSplitter::OnGoodArc(arc);
    if (NextCutLimitsMet() || arc.GetTarget()->GetCutKind() == 1) return;
    if (In("SplittersGraphemes2", arc.GetReserve().grapheme))
        LowerUpperLimits(arc.GetTarget()->GetCutLeftX() + LineHeight() / 3, true);
}

void CFirstPassSplitter::OnGoodArcFallback(CImageRecognizer& arc)
{
    CItalicSplitter::OnGoodArcFallback(arc);
    if (NextCutLimitsMet() || arc.GetQuality() < 45 || GetCutKind() == 1 || arc.GetTarget()->GetCutKind() == 1) return;
    // A clean stroke between clean cuts is whole: the next character starts after it.
    if (In("LeftcontGraphemes2", BestGrapheme(arc))) RaiseLowerLimits(arc.GetTarget()->GetCutLeftX(), false);
}

void CFirstPassSplitter::OnGoodArcPair(CImageRecognizer& first, CImageRecognizer& second)
{
    CSecondPassSplitter::OnGoodArcPair(first, second);
    if (NextCutLimitsMet()) return;
    // A narrow character after a confident one may be the first half of a wide one.
    if (In("NarrowAndStemGraphemes", BestGrapheme(second)) && !In("SplittersGraphemes8", BestGrapheme(second)))
        LowerUpperLimits(second.GetTarget()->GetCutLeftX() + 2 * std::max(1, LineHeight() / 10), false);
}
