#include "lumen/LineFrag/GothicSplitter.h"

#include <algorithm>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"

CGothicImageSplitter::CGothicImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CTypesetSplitterRules(cut, baseLine, fragment)
{
}

CRasterImageSplitter* CGothicImageSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CGothicImageSplitter(cut, GetBaseLine(), GetFragment());
}

void CGothicImageSplitter::UpdateSearchLimits()
{
    CRasterImageSplitter::UpdateSearchLimits();
    const int h = LineHeight();
    m_maxCharWidth = (h * 12 + 4) / 5;
    const CLine& line = GetFragment().GetLine();
    const int gi = GetCut().GetGapIndex();
    m_maxGapIndex = LineFrag::ReachableGapIndex(line, gi, LastGap(), GetCutRightX() + m_maxCharWidth);
    const std::vector<CGap>& gaps = line.GetGaps();
    for (int j = gi + 1; j <= m_maxGapIndex && j < static_cast<int>(gaps.size()); ++j)
        if (gaps[size_t(j)].right - gaps[size_t(j)].left > -(h / 10)) {
            m_limits.searchHigh = std::min<int>(m_limits.searchHigh, gaps[size_t(j)].left);
            break;
        }
    const int w = GetCutRightX() + m_maxCharWidth;
    m_limits.nextHigh = std::min(m_limits.nextHigh, w);
    m_limits.searchHigh = std::min(m_limits.searchHigh, w);
}

void CGothicImageSplitter::AddArcsBefore() { ProposeGapCuts(false); }

void CGothicImageSplitter::AddArcsAfter() { ProposeFinderCuts(false); }

bool CGothicImageSplitter::IsArcRejected(CImageRecognizer& arc)
{
    const CShortRecResult& result = arc.GetResult();
    const int g = result.IsEmpty() ? 0 : result[0].grapheme;
    if (arc.GetTarget()->GetCutKind() == 1 && LineFrag::SplitterSet("StopPunctuationGraphemes").Has(g)) return true;
    const CRecVariant& reserve = arc.GetReserve();
    const bool confirmed = !result.IsEmpty() && result[0].weight >= 1 && reserve.grapheme == g && reserve.weight >= 30;
    if (confirmed) return false;
    if (arc.TouchesWeakCut() && LineFrag::SplitterSet("GothicImageSplitterGraphemes2").Has(g)) {
        const int l = arc.GetLeftCutKind(), r = arc.GetRightCutKind();
        if ((l >= 3 && l <= 5) || (r >= 3 && r <= 5)) return true;
    }
    return arc.GetSpannedCount() > 0 && LineFrag::SplitterSet("GothicImageSplitterGraphemes1").Has(g);
}
