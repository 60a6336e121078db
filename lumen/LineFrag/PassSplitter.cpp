/*
 * Chooses, for a vertex standing at one cut in a line, which cuts to its right get arcs, and
 * narrows that choice as characters are read. Natural gaps are proposed within m_limits.nextLow to
 * nextHigh, the line's cut finder's cuts and the end cut within searchLow to searchHigh.
 * UpdateSearchLimits has to set these ranges and m_maxGapIndex before the proposals read them. The
 * hooks that receive good arcs then only tighten the ranges, by the class of the character read
 * and by how its arc ends. CreateDefaultArc supplies a way on towards the end cut.
 */
#include "lumen/LineFrag/PassSplitter.h"

#include <algorithm>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

int LeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

// An empty result gives 0, so callers may test the sets without checking for a reading first.
int BestGrapheme(const CImageRecognizer& arc) { return arc.GetResult().IsEmpty() ? 0 : arc.GetResult()[0].grapheme; }

bool In(const char* set, int g) { return LineFrag::SplitterSet(set).Has(g); }

// Whole pixels, rounded down: 7/2 gives 3. A zero denominator gives 0 instead of a division by
// zero.
int StrokeWidth(const CLine& line)
{
    const Mrw::rational& s = line.GetStrokeWidth();
    return s.denominator() == 0 ? 0 : static_cast<int>(s.numerator() / s.denominator());
}

}  // namespace

namespace LineFrag {

const CGraphemeSet& SplitterSet(const char* name) { return Lumen::ModuleConstants().Get<CGraphemeSet>(name); }

// Signed width of the first gap whose columns, both ends included, contain x. It is negative when
// the gap's right lies before its left: left 30 and right 26 give -4 for x = 28. Callers take a
// negative value for a crooked gap. 0 means that no gap lies there, or one whose two sides share a
// column.
int GapMeasureAt(const CLine& line, int x)
{
    for (const CGap& g : line.GetGaps()) {
        const int lo = std::min<int>(g.left, g.right), hi = std::max<int>(g.left, g.right);
        if (x >= lo && x <= hi) return g.right - g.left;
    }
    return 0;
}

// Index of the furthest gap a character starting at gapIndex may reach: the walk goes on while
// gaps start at or before reach, up to lastGap, and returns gapIndex itself when even the next one
// is too far. It stops at the first gap beyond reach, so it relies on gaps being ordered by left.
int ReachableGapIndex(const CLine& line, int gapIndex, int lastGap, int reach)
{
    const std::vector<CGap>& gaps = line.GetGaps();
    const int n = static_cast<int>(gaps.size());
    int index = gapIndex;
    while (index + 1 <= lastGap && index + 1 < n && gaps[size_t(index + 1)].left <= reach) ++index;
    // The third counted gap is the furthest allowed, and gaps of kind 2 do not count. From gap 4,
    // with only gap 6 of kind 2, the counted ones are 5, 7 and 8, so the index is held to 8. With
    // fewer than three there is no such cap.
    int counted = 0;
    for (int j = gapIndex + 1; j < n; ++j) {
        if (gaps[size_t(j)].kind == 2) continue;
        if (++counted == 3) {
            index = std::min(index, j);
            break;
        }
    }
    return index;
}

// Gives -1 for a line without gaps, so callers must check before using it as an index. Gap 0 is
// never stepped back from.
int CTypesetSplitterRules::LastGap() const
{
    // The end cut's gap, unless the end cut stands at that gap's start: then the gap lies
    // beyond the fragment.
    const CGraphBound& end = GetFragment().GetEndCut();
    const std::vector<CGap>& gaps = GetFragment().GetLine().GetGaps();
    int last = std::min(end.GetGapIndex(), static_cast<int>(gaps.size()) - 1);
    if (last > 0 && gaps[size_t(last)].left >= end.RowX(0)) --last;
    return last;
}

// The average width needs at least one counted width. Until then half the line height stands in,
// kept at 1 or more.
int CTypesetSplitterRules::CharPitch() const
{
    const IGraphFragment& f = GetFragment();
    if (f.GetWidthCount() > 0) return GetAverageCharWidth();
    return std::max(1, LineHeight() / 2);
}

// Looks only as far as LastGap(), so a gap beyond the fragment is never returned. -1 means there
// is none.
int CTypesetSplitterRules::NextCountedGap() const
{
    const std::vector<CGap>& gaps = GetFragment().GetLine().GetGaps();
    const int last = std::min(LastGap(), static_cast<int>(gaps.size()) - 1);
    for (int j = GetCut().GetGapIndex() + 1; j <= last; ++j)
        if (gaps[size_t(j)].kind != 2) return j;
    return -1;
}

// Reads m_maxGapIndex and the next limits, which must be up to date. With limitFirst the nearest
// counted gap goes ahead of the walk only when it starts within one line height of the cut.
void CTypesetSplitterRules::ProposeGapCuts(bool limitFirst)
{
    const CLine& line = GetFragment().GetLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    const int gi = GetCut().GetGapIndex();
    const int top = std::min(m_maxGapIndex, static_cast<int>(gaps.size()) - 1);
    const int first = NextCountedGap();
    auto inLimits = [&](int j) {
        const int x = gaps[size_t(j)].left;
        return x >= m_limits.nextLow && x <= m_limits.nextHigh;
    };
    auto propose = [&](int j) {
        CGraphBound cut = GetCut();
        cut.MoveToGap(j);
        AddCut(cut, false);
    };
    // The next gap is proposed first when it lies near; the walk after it proposes every other
    // gap, and the next gap too when it was too far for the first proposal (a wide letter, as w
    // or m, reaches its gap beyond one line height).
    int proposed = -1;
    if (first >= 0 && first <= top && inLimits(first) &&
        (!limitFirst || gaps[size_t(first)].left <= GetCutRightX() + LineHeight())) {
        propose(first);
        proposed = first;
    }
    // Unlike the first proposal, the walk also takes gaps of kind 2. Leaving at the first gap
    // beyond nextHigh is right only because gaps run from left to right.
    for (int j = gi + 1; j <= top; ++j) {
        if (j == proposed) continue;
        if (gaps[size_t(j)].left > m_limits.nextHigh) break;
        if (inLimits(j)) propose(j);
    }
}

// Proposes cuts inside the search limits, beginning about one character pitch to the right, where
// the next cut is likeliest, and last the end cut. Unless allWeak is set, finder cuts whose simple
// is 0 are passed over.
void CTypesetSplitterRules::ProposeFinderCuts(bool allWeak)
{
    const CLine& line = GetFragment().GetLine();
    const CCutFinder* finder = line.GetCutFinder();
    const CGraphBound& end = GetFragment().GetEndCut();
    if (finder != nullptr && finder->GetCutCount() > 0) {
        const int n = finder->GetCutCount();
        // The two loops bring the start into the search range. If no cut lies there, as with cuts
        // at 10 and 50 and a range of 20 to 40, start ends on 50 and both directions below close
        // at once.
        int start = finder->FindNearestCut(GetCutRightX() + CharPitch(), false);
        while (start > 0 && finder->GetCut(start).position > m_limits.searchHigh) --start;
        while (start + 1 < n && finder->GetCut(start).position < m_limits.searchLow) ++start;
        auto inside = [&](int i) {
            const int x = finder->GetCut(i).position;
            return x >= m_limits.searchLow && x <= m_limits.searchHigh;
        };
        auto propose = [&](int i) {
            const CCut& c = finder->GetCut(i);
            if (c.simple == 0 && !allWeak) return;
            CGraphBound cut(line);
            if (c.position < GetCutLeftX()) return;
            cut.SetVertical(c.position);
            AddCut(cut, false);
        };
        // Outwards from the start, one step right and one step left in turn.
        int right = start, left = start - 1;
        // With start 5 and cuts 3 to 7 in range, the order is 5, 4, 6, 3, 7. Each side closes for
        // good at its first cut out of range.
        bool rightOpen = true, leftOpen = true;
        while (rightOpen || leftOpen) {
            if (rightOpen) {
                if (right < n && inside(right))
                    propose(right++);
                else
                    rightOpen = false;
            }
            if (leftOpen) {
                if (left >= 0 && inside(left))
                    propose(left--);
                else
                    leftOpen = false;
            }
        }
    }
    // The end cut is offered only when it is in the search range and right of where the last gap
    // starts. The loop over the arcs prevents a second arc to a vertex at the same left column.
    const int endX = LeftX(end);
    const std::vector<CGap>& gaps = line.GetGaps();
    const int last = LastGap();
    const int lastStart = last >= 0 && last < static_cast<int>(gaps.size()) ? gaps[size_t(last)].left : 0;
    if (endX < m_limits.searchLow || endX > m_limits.searchHigh || endX <= lastStart) return;
    for (int i = 0; i < ArcCount(); ++i)
        if (static_cast<CImageSplitter*>(Arc(i).Target)->GetCutLeftX() == endX) return;
    AddCut(end, false);
}

}  // namespace LineFrag

CSecondPassSplitter::CSecondPassSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CTypesetSplitterRules(cut, baseLine, fragment)
{
    ComputeMaxCharWidth();
}

CRasterImageSplitter* CSecondPassSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CSecondPassSplitter(cut, GetBaseLine(), GetFragment());
}

// Two and three quarter line heights, rounded to the nearest pixel: a height of 40 gives 110, a
// height of 41 gives 113.
void CSecondPassSplitter::ComputeMaxCharWidth() { m_maxCharWidth = (LineHeight() * 55 + 10) / 20; }

// Uses m_maxCharWidth, so ComputeMaxCharWidth must have run before.
void CSecondPassSplitter::ComputeMaxGapIndex()
{
    m_maxGapIndex = LineFrag::ReachableGapIndex(GetFragment().GetLine(), GetCut().GetGapIndex(), LastGap(),
                                                GetCutRightX() + m_maxCharWidth);
}

// Takes the base class's limits and only lowers the upper ones. Finder cuts stop at the next
// counted gap, while gap cuts may go on to the widest character. For a cut at 100, a line height
// of 40 and the next gap at 150, searchHigh is at most 150 and nextHigh at most 210.
void CSecondPassSplitter::UpdateSearchLimits()
{
    CRasterImageSplitter::UpdateSearchLimits();
    ComputeMaxCharWidth();
    ComputeMaxGapIndex();
    const int next = NextCountedGap();
    if (next >= 0) m_limits.searchHigh = std::min<int>(m_limits.searchHigh, GetFragment().GetLine().GetGaps()[size_t(next)].left);
    const int w = GetCutRightX() + m_maxCharWidth;
    if (w < m_limits.nextHigh) {
        m_limits.nextHigh = w;
        m_limits.searchHigh = std::min(m_limits.searchHigh, w);
    }
}

void CSecondPassSplitter::AddArcsBefore() { ProposeGapCuts(true); }

void CSecondPassSplitter::AddArcsAfter() { ProposeFinderCuts(m_passFlag == 1); }

// The fallback arc: to the next gap if a character can reach it, otherwise to a nearer vertical
// cut, otherwise to the end cut. Returns null once the work limit is exceeded and the graph has
// already reached its end, as no further path is needed then.
CGLDArc* CSecondPassSplitter::CreateDefaultArc()
{
    if (WorkLimitExceeded() && Graph() != nullptr && Graph()->EndReached()) return nullptr;
    const CLine& line = GetFragment().GetLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    const CGraphBound& end = GetFragment().GetEndCut();
    const int gi = GetCut().GetGapIndex();
    CGraphBound target = end;
    if (gi < LastGap() && gi + 1 < static_cast<int>(gaps.size())) {
        // A gap too far for one character is replaced by a cut one and a half line heights away.
        // With the cut at 100 and a line height of 40, a gap at 150 is used as it is, but one at
        // 300 exceeds 210 and gives 160.
        int x = gaps[size_t(gi + 1)].left;
        if (x > GetCutRightX() + m_maxCharWidth)
            x = std::max(std::min(x, GetCutRightX() + (3 * LineHeight() + 1) / 2), GetCutLeftX());
        CGraphBound candidate = GetCut();
        if (LeftX(end) < x) {
            // When no further gap is reachable the candidate stays this vertex's own cut. It then
            // fails the comparison below and the end cut remains the target.
            if (m_maxGapIndex > gi) candidate.MoveToGap(std::min(m_maxGapIndex, static_cast<int>(gaps.size()) - 1));
        } else {
            CGraphBound vertical(line);
            vertical.SetVertical(x);
            candidate = vertical;
        }
        // A target that does not lie wholly right of this cut, or lies beyond the end, would
        // leave the vertex without a path: the end cut serves instead.
        const int side = candidate.Bound()->Compare(*end.Bound());
        if (candidate.Bound()->Compare(*GetCut().Bound()) == 1 && (side == -1 || side == 0)) target = candidate;
    }
    if (target.Bound()->Compare(*GetCut().Bound()) != 1) return nullptr;
    CImageRecognizer* arc = AddArcToCut(target);
    // Nothing but noise up to that cut: the arc reaches on to the following gaps, and at last
    // to the end cut, so that the vertex is never left without a way on.
    for (int j = target.GetGapIndex() + 1; arc == nullptr && j <= LastGap() && j < static_cast<int>(gaps.size()); ++j) {
        if (gaps[size_t(j)].kind == 2) continue;
        CGraphBound further = GetCut();
        further.MoveToGap(j);
        const int side = further.Bound()->Compare(*end.Bound());
        if (further.Bound()->Compare(*GetCut().Bound()) == 1 && (side == -1 || side == 0)) arc = AddArcToCut(further);
    }
    // The comparison avoids trying the end cut again when it was the target that has just failed.
    if (arc == nullptr && target.Bound()->Compare(*end.Bound()) != 0) arc = AddArcToCut(end);
    return arc;
}

// After a confident letter with a descender tail, a cut through ink may still have the tail to its
// right. This looks for the column where the tail has ended and joins this vertex with the one
// there. m_descenderHandled lets that happen once; if no column is found it stays unset, and a
// later arc may try again.
void CSecondPassSplitter::AcceptIncomingArc(CImageRecognizer& arc)
{
    CRasterImageSplitter::AcceptIncomingArc(arc);
    if (m_descenderHandled || arc.GetResult().IsEmpty() || arc.GetQuality() <= 44) return;
    if (!In("DescenderTailGraphemes", arc.GetResult()[0].grapheme)) return;
    const CLine& line = GetFragment().GetLine();
    const std::vector<int16_t>& bottoms = line.GetColumnBottoms();
    const int right = GetCutRightX(), h = LineHeight();
    const int width = static_cast<int>(bottoms.size());
    // The column must be refused here when it lies past the array, because bottoms is read at it
    // next. A cut standing in a gap has no tail to follow.
    if (GetCutLeftX() <= 0 || right >= width || GetCutKind() != 1 || LineFrag::GapMeasureAt(line, right) != 0) return;
    const int atCut = bottoms[size_t(right)];
    // Rows grow downwards, so the ink must reach at least a tenth of the line height below the
    // base line: 4 rows for a height of 40.
    if ((atCut - GetBaseLine()) * 10 < h) return;
    // The search covers about a quarter of the line height, 11 columns for a height of 40, and
    // never passes the end cut, the next gap or the last column of bottoms.
    int limit = std::min(LeftX(GetFragment().GetEndCut()), right + h / 4 + 1);
    const std::vector<CGap>& gaps = line.GetGaps();
    const int gi = GetCut().GetGapIndex();
    if (gi + 1 < static_cast<int>(gaps.size())) limit = std::min<int>(limit, gaps[size_t(gi + 1)].left);
    limit = std::min(limit, width - 1);
    const int rise = std::max(1, h / 6);
    for (int x = right + 1; x <= limit; ++x) {
        // The tail counts as ended where the ink's bottom has risen by a sixth of the line height.
        // For a height of 40 and a bottom of 110 at the cut, that is the first column with a
        // bottom of 104 or less.
        if (bottoms[size_t(x)] > atCut - rise) continue;
        CGraphBound tail(line);
        tail.SetVertical(x);
        if (tail.Bound()->Compare(*GetCut().Bound()) != 1) return;
        CImageSplitter& other = FindOrCreateVertex(tail, false);
        m_descenderHandled = true;
        Absorb(other, true, false);
        return;
    }
}

// Refuses readings that are implausible between cuts of kind 1: some shapes only when both ends
// are such cuts, others when either is. An arc whose image ends left of this cut is refused
// whatever it reads as.
bool CSecondPassSplitter::IsArcRejected(CImageRecognizer& arc)
{
    const int g = BestGrapheme(arc);
    const bool sourceInk = GetCutKind() == 1, targetInk = arc.GetTarget()->GetCutKind() == 1;
    if (sourceInk && targetInk) {
        if (In("RasterSplitterQuoteGraphemes", g)) return true;
        if (In("StopPunctuationGraphemes", g) && (arc.GetLeftCutKind() != 7 || arc.GetRightCutKind() != 7)) return true;
    }
    if (sourceInk || targetInk) {
        if (In("VerticalStrokeGraphemes", g) && (arc.GetLeftCutKind() == 3 || arc.GetRightCutKind() == 3)) return true;
        if ((GetFragment().GetLine().GetLineFlags() & 0x800u) != 0 && In("RasterSplitterBracketGraphemes", g)) return true;
    }
    return arc.GetImage().GetRect().right < GetCutLeftX();
}

// Whether the best reading may be just a piece of a wider character, in which case its end must
// not fix where the next one starts. Despite its name, strict makes the answer true less often: a
// sure reading of weight 45 or more from the first set then counts as complete.
bool CSecondPassSplitter::IsPartialGrapheme(const CImageRecognizer& arc, bool strict) const
{
    const int g = BestGrapheme(arc);
    const CShortRecResult& result = arc.GetResult();
    const bool sure = (arc.GetResultFlags() & 0x2u) != 0;
    const int weight = result.IsEmpty() ? 0 : result[0].weight;
    if (In("RasterSplitterPartialGraphemes1", g) && (!strict || !sure || weight < 45)) return true;
    if (g == GetGraphemeByName("d") && arc.GetTarget()->GetCutKind() == 1) return true;
    const Mrw::CRect& r = arc.GetImage().GetRect();
    // At least 1.1 times as wide as high: 22 by 20 qualifies, 21 by 20 does not.
    if (In("RasterSplitterPartialGraphemes3", g) && int64_t(r.Width()) * 10 >= int64_t(11) * r.Height()) return true;
    return In("RasterSplitterPartialGraphemes4", g) && (!sure || weight < 20);
}

// Extra room, a fifth of the line height rounded to nearest, when the arc ends at a crooked gap,
// whose sides overlap in columns. A height of 40 gives 8.
int CSecondPassSplitter::Widening(const CImageRecognizer& arc) const
{
    const CImageSplitter& target = *arc.GetTarget();
    return LineFrag::GapMeasureAt(GetFragment().GetLine(), target.GetCutLeftX()) < 0 ? (LineHeight() + 2) / 5 : 0;
}

// Taking the maximum means the limits never loosen, so several hooks may call this in turn. With
// both, gap cuts are held back as well as finder cuts.
void CSecondPassSplitter::RaiseLowerLimits(int x, bool both)
{
    m_limits.searchLow = std::max(m_limits.searchLow, x);
    if (both) m_limits.nextLow = std::max(m_limits.nextLow, x);
}

void CSecondPassSplitter::LowerUpperLimits(int x, bool both)
{
    m_limits.searchHigh = std::min(m_limits.searchHigh, x);
    if (both) m_limits.nextHigh = std::min(m_limits.nextHigh, x);
}

// Acts only on readings of quality 45 or more with neither end at a cut of kind 1, so both sides
// of the character are trustworthy.
void CSecondPassSplitter::OnGoodArcFallback(CImageRecognizer& arc)
{
    const CImageSplitter& target = *arc.GetTarget();
    if (arc.GetResult().IsEmpty() || arc.GetQuality() < 45 || GetCutKind() == 1 || target.GetCutKind() == 1) return;
    const int g = BestGrapheme(arc), x = target.GetCutLeftX(), w = Widening(arc);
    if (In("SplittersGraphemes3", g)) {
        RaiseLowerLimits(x, false);
        const int gap = LineFrag::GapMeasureAt(GetFragment().GetLine(), x);
        // A narrow natural gap: one that lies at the cut and is narrower than the line's
        // largest gap inside a word.
        const bool narrowGap = gap > 0 && gap < GetFragment().GetLine().GetMaxCharGap();
        // A narrow gap may lie inside a character, so gap cuts beyond it stay possible and only
        // finder cuts are bounded. With x = 150 and a largest inner gap of 8, a gap of 3 lowers
        // searchHigh alone to 150, and a gap of 10 lowers nextHigh too.
        LowerUpperLimits(x + w, !narrowGap);
    } else if (In("SplittersGraphemes4", g) && !IsPartialGrapheme(arc, false)) {
        RaiseLowerLimits(x, false);
    }
    if (In("SplittersGraphemes6", g)) LowerUpperLimits(x + w, true);
}

// Works in two stages: the best reading alone may raise the search limit, but the reserve grapheme
// is consulted only for a strong arc, and only that stage can hold back gap cuts.
void CSecondPassSplitter::OnGoodFinalArc(CImageRecognizer& arc)
{
    const int g = BestGrapheme(arc), x = arc.GetTarget()->GetCutLeftX();
    if (!In("SplittersGraphemes6", g) && !In("StemLetterGraphemes", g) && !IsPartialGrapheme(arc, true))
        RaiseLowerLimits(x, false);
    if (!LineFrag::IsStrongArc(arc, 45)) return;
    const int r = arc.GetReserve().grapheme;
    const bool crooked = LineFrag::GapMeasureAt(GetFragment().GetLine(), x) < 0;
    if (In("SplittersGraphemes1", r) && (arc.GetTarget()->GetCutKind() != 1 || !crooked)) RaiseLowerLimits(x, true);
    if (!In("SplittersGraphemes5", r) && !In("HMGraphemes", r)) RaiseLowerLimits(x, false);
}

// The remaining hooks follow one scheme: a confident character that cannot be part of a wider
// one fixes where the next may start; one of a wide or open-right class bounds how far the
// next may reach; quotes, brackets and descender letters leave the limits alone.
namespace {

bool LeavesLimits(int g)
{
    return In("RasterSplitterQuoteGraphemes", g) || In("RasterSplitterBracketGraphemes", g) ||
           In("DescenderTailGraphemes", g);
}

}  // namespace

// The class comes from the reserve grapheme, while IsPartialGrapheme judges the best reading of
// the result; the two need not agree. Gap cuts keep their limits here.
void CSecondPassSplitter::OnGoodArc(CImageRecognizer& arc)
{
    const int r = arc.GetReserve().grapheme, x = arc.GetTarget()->GetCutLeftX();
    if (LeavesLimits(r)) return;
    if (In("SplittersGraphemes1", r) && !IsPartialGrapheme(arc, true)) RaiseLowerLimits(x, false);
    // Leaves two stroke widths past the arc's end: with x = 150, a widening of 8 and strokes of 4,
    // finder cuts go no further than 166.
    if (In("SplittersGraphemes7", r)) LowerUpperLimits(x + Widening(arc) + 2 * StrokeWidth(GetFragment().GetLine()), false);
}

void CSecondPassSplitter::OnGoodArcToGoodVertex(CImageRecognizer& arc)
{
    const int g = BestGrapheme(arc), x = arc.GetTarget()->GetCutLeftX();
    if (LeavesLimits(g)) return;
    if (In("SplittersGraphemes8", g) && !IsPartialGrapheme(arc, true)) RaiseLowerLimits(x, false);
    // The allowance here is a third of the line height: for x = 150 and a height of 40 the limit
    // is 163, or 171 at a crooked gap.
    if (In("SplittersGraphemes6", g)) LowerUpperLimits(x + Widening(arc) + LineHeight() / 3, false);
}

// Only the first arc is tested for being partial, since it is its end that becomes the limit. The
// second serves as confirmation, and a quote, bracket or descender letter on either side cancels
// the rule.
void CSecondPassSplitter::OnGoodArcPair(CImageRecognizer& first, CImageRecognizer& second)
{
    const int a = BestGrapheme(first), b = BestGrapheme(second);
    if (LeavesLimits(a) || LeavesLimits(b)) return;
    // Two confident characters in a row: the first one's end is where the next starts.
    if (In("SplittersGraphemes8", a) && In("SplittersGraphemes8", b) && !IsPartialGrapheme(first, true))
        RaiseLowerLimits(first.GetTarget()->GetCutLeftX(), false);
}
