/*
 * Builds a line's graph of cuts in stages. Preparing a vertex first narrows its search limits,
 * then lets the hooks offer arcs, each of which is recognized and evaluated as it is attached. A
 * later check completes the recognition and passes a good arc to its target, which takes over base
 * line and reliability from the source. Once the target has checked its own arcs, OnArcAccepted
 * judges arcs in pairs and raises the two-step quality that later checks are measured against. The
 * search limits in m_limits are the shared stop signal: once nextLow reaches nextHigh, the
 * good-arc hooks are no longer called.
 */
#include "lumen/LineFrag/ImageSplitter.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

// Plain process-wide counter: one graph is built on one thread.
int g_splitterSerial = 0;
ConfidentClassFilter g_confidentClasses = nullptr;

// The left side of a cut may end beyond the start of the right side, so the two x values come in
// either order. With LeftEnd 40 and RightStart 37 the cut spans 37 to 40.
int CutLeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }
int CutRightX(const CGraphBound& cut) { return std::max(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

// sum / count rounded to nearest, halves away from zero.
int RoundedQuotient(int sum, int count)
{
    // Half the divisor is added before the truncating division: -7 / 2 gives (7 + 1) / 2 = 4, and
    // the sign is put back for -4. count must not be 0.
    const int magnitude = (std::abs(sum) + std::abs(count) / 2) / std::abs(count);
    return (sum < 0) != (count < 0) ? -magnitude : magnitude;
}

// The downcast is unchecked, so every arc put into this graph has to be a CImageRecognizer.
CImageRecognizer& Recognizer(CGLDArc& arc) { return static_cast<CImageRecognizer&>(arc); }

bool IsGoodResult(const CImageRecognizer& arc)
{
    return !arc.GetResult().IsEmpty() && !arc.IsResultUnusable() && !arc.HasState(CImageRecognizer::RS_Doubtful);
}

}  // namespace

void SetConfidentClassFilter(ConfidentClassFilter filter) noexcept { g_confidentClasses = filter; }

CImageSplitter::CImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : m_serial(g_splitterSerial++), m_cut(cut), m_fragment(&fragment), m_baseLine(baseLine),
      m_lastReliableX(fragment.GetSettings().lastReliableX), m_adoptedCut(cut)
{
    fragment.GetAspectLimit(0, m_aspectNumerator, m_aspectDenominator);
    const int count = fragment.GetWidthCount();
    // With no widths measured yet there is nothing to divide by, so a fixed average stands in.
    m_averageCharWidth = count == 0 ? 55 : RoundedQuotient(fragment.GetWidthSum(), count);
    m_cutRightX = static_cast<int16_t>(CutRightX(cut));
    const CLine& line = fragment.GetLine();
    if ((line.GetRequest().style & 0x2) != 0) m_flags |= SF_WordBreak;
    // The last reliable x is a page position, as AcceptIncomingArc sets it.
    const int rightX = CutRightX(cut) + line.GetRequest().originX;
    // Both values are page positions here, and a negative last reliable x means there is none.
    // With a letter height of 30, a base line last reliable at 400 still counts for a cut at 540,
    // since 140 <= 150, but not for one at 560.
    if (m_lastReliableX >= 0 && rightX - m_lastReliableX <= 5 * line.GetLetterHeight()) m_flags |= SF_ReliableBase;
    fragment.CountWork(LineFrag::EWork::Splitter);
}

CImageSplitter::~CImageSplitter() = default;

int CImageSplitter::SerialCounter() noexcept { return g_splitterSerial; }

int CImageSplitter::GetCutKind() const { return m_cut.Bound()->CutsInk() ? 1 : 0; }
int CImageSplitter::GetCutLeftX() const { return CutLeftX(m_cut); }
int CImageSplitter::GetCutRightX() const { return CutRightX(m_cut); }
int CImageSplitter::GetCutStrength() const { return GetCutKind() != 1 ? 1 : 0; }

bool CImageSplitter::WorkLimitExceeded() const { return LineFrag::IsWorkLimitExceeded(*m_fragment); }

// Does accounting only and reserves no storage: it charges the work counter with each capacity an
// array would grow through to hold the present arcs. It has to follow whatever adds arcs, here
// AddArc and Merge.
void CImageSplitter::CountArcSlots()
{
    while (ArcCount() > m_arcCapacity) {
        m_arcCapacity = LineFrag::NextArrayCapacity(m_arcCapacity);
        m_fragment->CountWork(LineFrag::EWork::ArcSlot, m_arcCapacity);
    }
}

void CImageSplitter::PrepareCandidates()
{
    if (IsFinal()) {
        MRW_ASSERT(ArcCount() == 0);
        return;
    }
    // A cut equal to the fragment's end cut closes the graph and gets no arcs. One beyond the end
    // is an internal error.
    const int side = m_cut.Bound()->Compare(*m_fragment->GetEndCut().Bound());
    if (side == 0) {
        SetFinal();
        return;
    }
    if (side != -1) MRW_INTERNAL_ERROR();
    // The limits have to be in place before the hooks run, because they bound where new cuts and
    // images may lie.
    UpdateSearchLimits();
    AddReusedArcs();
    // Stopping here leaves the reused arcs out of arcTotal.
    if (LineFrag::StopOnWorkLimit(*Graph(), *m_fragment)) return;
    AddArcsBefore();
    AddCandidateArcs();
    AddArcsAfter();
    m_fragment->GetSettings().arcTotal += ArcCount();
}

// Each limit is only ever tightened here, so narrower limits set earlier survive. For a cut ending
// at 100, a minimal width of 8 and an end cut from 300 to 304, fresh limits become 100..300 for
// the next cut and 108..304 for the search.
void CImageSplitter::UpdateSearchLimits()
{
    const int left = GetCutLeftX(), right = GetCutRightX();
    const CGraphBound& end = m_fragment->GetEndCut();
    m_extentCurrent = m_extent + (right - left);
    m_cutRightX = static_cast<int16_t>(right);
    m_limits.nextLow = std::max(m_limits.nextLow, right);
    m_limits.searchLow = std::max(m_limits.searchLow, right);
    m_limits.nextHigh = std::min(m_limits.nextHigh, CutLeftX(end));
    // The inner minimum keeps the search from starting past the end cut: with the cut ending at
    // 295, 303 is held to 300.
    m_limits.searchLow = std::max(m_limits.searchLow, std::min(right + m_fragment->GetMinimalCharWidth(), CutLeftX(end)));
    m_limits.searchLow = std::max(m_limits.searchLow, left);
    m_limits.searchHigh = std::min(m_limits.searchHigh, CutRightX(end));
}

// A null arc from CreateArc means an empty image, which makes target the same vertex as this one.
// When an arc does exist but the cuts should also be merged, target is absorbed in marked form and
// the arc is still attached.
void CImageSplitter::TryArcTo(CImageSplitter& target, bool markFlag)
{
    if (IsFinal() || WorkLimitExceeded()) return;
    bool merge = false;
    CImageRecognizer* arc = CreateArc(target, true, merge);
    if (arc == nullptr) {
        // The two cuts enclose nothing: they are one vertex.
        Absorb(target, false, false);
        return;
    }
    if (merge) Absorb(target, false, true);
    // The state is set before attaching, because AttachArc evaluates the arc at once and may
    // delete it.
    if (markFlag)
        arc->SetState(static_cast<uint8_t>((arc->GetState() | CImageRecognizer::RS_Forced) & ~CImageRecognizer::RS_Optional));
    AttachArc(arc, target);
}

// Takes charge of an unattached arc: it is either added to the graph or deleted, so callers must
// not touch it afterwards without knowing which. An arc that already has a source is neither
// recognized again nor deleted.
void CImageSplitter::AttachArc(CImageRecognizer* arc, CImageSplitter& target)
{
    MRW_ASSERT(arc != nullptr);
    if (arc->HasState(CImageRecognizer::RS_Offered)) {
        // Offered before: only an attached arc may come again, and to the same target.
        if (arc->Source == nullptr) MRW_INTERNAL_ERROR();
        MRW_ASSERT(arc->Target == &target);
        return;
    }
    arc->SetState(arc->GetState() | CImageRecognizer::RS_Offered);
    const Mrw::CRect& rect = arc->GetImage().GetRect();
    const int64_t width = rect.Width();
    int64_t height = rect.Height();
    // A picture taller than the rectangle sets the height, so that a flat rectangle alone does not
    // make the arc look too wide.
    if (arc->HasPicture()) height = std::max<int64_t>(height, arc->GetImage().GetImage().GetHeight());
    // Cross-multiplied in 64 bits to avoid division and overflow. At a limit of 23/10 and height
    // 20, width 46 passes (460 against 460) and width 47 fails (460 < 470).
    if (int64_t(m_aspectNumerator) * height < width * m_aspectDenominator) {
        // Too wide for one character.
        if (arc->Source == nullptr) delete arc;
        return;
    }
    if (arc->Source == nullptr) {
        AddArc(arc, &target);
        CountArcSlots();
        arc->Recognize(target.GetCutStrength() > 0);
        ProcessFragment(*arc);
    }
    MRW_ASSERT(arc->Target == &target);
}

// Runs when an arc is attached and again when it is checked, so derived hooks may see the same arc
// twice.
void CImageSplitter::ProcessFragment(CImageRecognizer& arc)
{
    const int q = arc.GetQuality();
    // Raised before any test, so an arc rejected below still counts towards the best quality.
    m_bestArcQuality = std::max(m_bestArcQuality, q);
    if (arc.IsDecided() || arc.HasState(CImageRecognizer::RS_Copied)) return;
    const bool usable = !arc.GetResult().IsEmpty() && !arc.IsResultUnusable();
    if (usable && IsArcRejected(arc)) {
        arc.Reject();
        return;
    }
    if (q > 29 && usable && !arc.HasState(CImageRecognizer::RS_Doubtful) && !NextCutLimitsMet()) {
        // The first hook is kept for arcs with a confident reserve. The fallback runs for the
        // others, and also after the first hook if that left the next-cut limits open.
        if (arc.IsReserveConfident()) {
            OnGoodArc(arc);
            if (NextCutLimitsMet()) return;
        }
        OnGoodArcFallback(arc);
    }
}

bool CImageSplitter::CheckArc(CGLDArc& base)
{
    CImageRecognizer& arc = Recognizer(base);
    if (arc.IsMerged()) {
        // Its reading is the glue rule's: nothing to recognize or judge.
        arc.GetTarget()->AcceptIncomingArc(arc);
        return true;
    }
    arc.CompleteRecognition(true);
    // Completing the recognition may change the reading, so the arc is evaluated again before its
    // quality is used.
    ProcessFragment(arc);
    if (arc.IsDecided()) return false;
    const int q = arc.GetQuality();
    const int strength = arc.GetTarget()->GetCutStrength();
    const uint32_t mode = m_fragment->GetModeFlags();
    const bool strict = (mode & LineFrag::FM_Strict) != 0 && (mode & LineFrag::FM_Training) == 0;
    // A sure cut passes at any quality. With a best two-step quality of 60, a cut through ink
    // needs 45 normally and 50 in strict mode. A clean cut needs nothing normally, but 20 in
    // strict mode.
    bool good;
    if (strength == 2)
        good = true;
    else if (!strict)
        good = strength == 1 || q >= m_bestTwoStepQuality - 15;
    else
        good = q >= 20 && (strength == 1 || q >= m_bestTwoStepQuality - 10);
    if (!good) return false;
    arc.GetTarget()->AcceptIncomingArc(arc);
    return true;
}

void CImageSplitter::AcceptIncomingArc(CImageRecognizer& arc)
{
    const int q = arc.GetQuality();
    // On a tie the earlier arc keeps its place, and the base line it brought stays.
    if (q <= m_bestIncomingQuality) return;
    m_bestIncomingQuality = q;
    const CImageSplitter& source = *arc.GetSource();
    const CLine& line = m_fragment->GetLine();
    const int rightEnd = GetCutLeftX() + line.GetRequest().originX;
    // An arc that fixes no base line passes on the source's line and its reliability. From quality
    // 50 the last reliable x still moves up to this cut.
    if (!arc.FixesBaseLine()) {
        m_baseLine = source.m_baseLine;
        m_flags = static_cast<uint8_t>((m_flags & ~SF_ReliableBase) | (source.m_flags & SF_ReliableBase));
        m_lastReliableX = q < 50 ? source.m_lastReliableX : rightEnd;
        return;
    }
    m_lastReliableX = rightEnd;
    // Our line keeps no base-line points apart from its left edge: the first one stands there.
    const int from = source.m_lastReliableX >= 0 ? source.m_lastReliableX : line.GetRequest().originX;
    // The base line may shift by a sixth of the distance covered, at most half a letter height.
    // Over 120 with a letter height of 30 that is min(20, 15) = 15, so an offset of -22 is held to
    // -15. The floor of 0 keeps the clamp's bounds in order when rightEnd lies left of from.
    const int shift = std::max(0, std::min((rightEnd - from) / 6, line.GetLetterHeight() / 2));
    m_baseLine = source.m_baseLine + std::clamp(arc.GetBaseLineOffset(), -shift, shift);
    m_flags |= SF_ReliableBase;
}

void CImageSplitter::OnArcAccepted(CGLDArc& base)
{
    CImageRecognizer& arc = Recognizer(base);
    CImageSplitter& target = *arc.GetTarget();
    const int q = arc.GetQuality();
    // A pair is only as good as its weaker half: an arc of 60 into a vertex whose best is 48
    // counts as 48. A final target has no second half.
    const int q2 = target.IsFinal() ? q : std::min(q, target.m_bestArcQuality);
    m_bestTwoStepQuality = std::max(m_bestTwoStepQuality, q2);
    if (arc.IsMerged()) return;
    // The target has checked its own arcs: the pairs that start there are known.
    target.ProposeSubstitutionsFor(arc);
    if (arc.IsDecided() || q <= 44 || !IsGoodResult(arc) || arc.HasState(CImageRecognizer::RS_Copied) ||
        (target.m_flags & SF_AdoptedCut) != 0 || NextCutLimitsMet())
        return;
    if (target.IsFinal()) {
        OnGoodFinalArc(arc);
        return;
    }
    if (target.m_bestArcQuality >= 45) {
        OnGoodArcToGoodVertex(arc);
        if (NextCutLimitsMet()) return;
    }
    // Indices: the hooks may add arcs to the target.
    for (int i = 0; i < target.ArcCount() && !NextCutLimitsMet(); ++i) {
        CImageRecognizer& next = Recognizer(target.Arc(i));
        if (!next.IsDecided() && next.GetQuality() > 44 && IsGoodResult(next)) OnGoodArcPair(arc, next);
    }
}

void CImageSplitter::Absorb(CImageSplitter& other, bool, bool mark)
{
    // Other's own arcs have to exist before they can be merged in.
    other.EnsurePreparationLevel(1);
    if (WorkLimitExceeded() || (mark && other.IsFinal())) return;
    const int before = ArcCount();
    Merge(other);
    if (mark) {
        // Relies on Merge appending, so that indices from before on are other's arcs. An arc
        // already marked as copied is rejected, which lets a marked merge hand an arc on only
        // once.
        for (int i = before; i < ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(Arc(i));
            if (arc.HasState(CImageRecognizer::RS_Copied))
                arc.Reject();
            else
                arc.SetState(arc.GetState() | CImageRecognizer::RS_Copied);
        }
    }
    CountArcSlots();
    // The adopted cut moves only to a later one, and the flag then keeps OnArcAccepted from
    // calling the good-arc hooks for arcs that end here.
    if (m_adoptedCut.Bound()->Compare(*other.m_adoptedCut.Bound()) == -1) {
        m_adoptedCut = other.m_adoptedCut;
        m_flags |= SF_AdoptedCut;
    }
    m_bestArcQuality = std::max(m_bestArcQuality, other.m_bestArcQuality);
    m_bestTwoStepQuality = std::max(m_bestTwoStepQuality, other.m_bestTwoStepQuality);
    m_bestIncomingQuality = std::max(m_bestIncomingQuality, other.m_bestIncomingQuality);
    if (!mark) {
        // The gap between the two cuts is added to other's extent: with our right x at 100,
        // other's left at 104 and its extent 6, the result is 10.
        m_extent = std::max(m_extent, other.m_extentCurrent + (other.GetCutLeftX() - GetCutRightX()));
        m_extentCurrent = std::max(m_extentCurrent, other.m_extentCurrent);
        m_cutRightX = std::max(m_cutRightX, other.m_cutRightX);
    }
    SLimits& l = m_limits;
    const SLimits& o = other.m_limits;
    if (!IsFinal()) {
        if (!mark) {
            l.nextLow = std::max(l.nextLow, o.nextLow);
            l.searchLow = std::max(l.searchLow, o.nextLow);
        }
        l.searchLow = std::max(l.searchLow, o.searchLow);
        l.nextHigh = std::max(l.nextHigh, o.nextHigh);
        // Other may widen the search, but not past the next-cut limit just updated: 320 is held to
        // a nextHigh of 300.
        l.searchHigh = std::max(l.searchHigh, std::min(o.searchHigh, l.nextHigh));
    } else {
        // A final vertex has no next cut, so both ranges close at its right x and NextCutLimitsMet
        // holds from then on.
        const int right = GetCutRightX();
        l.nextLow = std::max(l.nextLow, right);
        l.searchLow = std::max(l.searchLow, right);
        l.nextHigh = std::min(l.nextHigh, right);
        l.searchHigh = std::min(l.searchHigh, right);
    }
}

// The image starts at this vertex's cut, so call it on first's source. The arc is returned without
// being attached here, and a request to merge the cuts is dropped.
CImageRecognizer* CImageSplitter::CreateJoinedArc(CImageRecognizer& first, CImageRecognizer& second)
{
    MRW_ASSERT(second.Source == first.Target && second.Target != nullptr);
    bool merge = false;
    return CreateArc(*second.GetTarget(), false, merge);
}

// The walk starts at the next vertex, so the new cut should lie beyond this one. With cuts at 100,
// 140 and 180, one at 150 goes in after 140. OnStart runs only for a vertex really inserted, and
// the caller must go on with the pointer handed back.
void CImageSplitter::InsertVertexSorted(CImageSplitter*& vertex)
{
    MRW_ASSERT(vertex != nullptr && vertex->Graph() == nullptr && Graph() != nullptr);
    CGLDVertex* after = this;
    for (CGLDVertex* w = Next(); w != nullptr; w = w->Next()) {
        auto* s = static_cast<CImageSplitter*>(w);
        const int side = s->m_cut.Bound()->Compare(*vertex->m_cut.Bound());
        if (side == 0) {
            delete vertex;
            vertex = s;
            return;
        }
        if (side == 1) break;
        after = w;
    }
    Graph()->InsertAfter(after, vertex);
    vertex->OnStart();
}

// Replaces the earlier list, and leaves it empty for a sure cut. Entries hold a variant's index,
// so they are valid only while the arc's result keeps its order.
void CImageSplitter::CollectConfidentVariants()
{
    m_confident.clear();
    if (GetCutStrength() == 2) return;
    const CGraphemeSet& graphic = Lumen::ModuleConstants().Get<CGraphemeSet>("SymbolGraphemes");
    const int lineHeight = m_fragment->GetLine().GetLetterHeight();
    for (int i = 0; i < ArcCount(); ++i) {
        CImageRecognizer& arc = Recognizer(Arc(i));
        if (arc.IsDecided() || arc.HasState(CImageRecognizer::RS_Doubtful)) continue;
        const CShortRecResult& result = arc.GetResult();
        const int best = arc.GetQuality();
        // An image over half the letter height does not count as confident for a symbol grapheme:
        // at a height of 30, that starts at 16.
        const bool tall = 2 * int64_t(arc.GetImage().GetRect().Height()) > lineHeight;
        for (int v = 0; v < result.Count(); ++v) {
            const int g = result[v].grapheme;
            // With a best quality of 50, a variant of weight 35 is kept and one of 34 is not.
            if (best - result[v].weight >= 16) continue;
            if (g_confidentClasses != nullptr && !g_confidentClasses(g)) continue;
            if (tall && graphic.Has(g)) continue;
            m_confident.push_back({&arc, v});
        }
    }
    while (int(m_confident.size()) > m_confidentCapacity) {
        m_confidentCapacity = LineFrag::NextArrayCapacity(m_confidentCapacity);
        m_fragment->CountWork(LineFrag::EWork::ConfidentSlot, m_confidentCapacity);
    }
}

void CImageSplitter::FinishArcs()
{
    // Arcs that finishing adds come after the ones walked, and are not finished again.
    for (int i = ArcCount() - 1; i >= 0; --i) {
        CImageRecognizer& arc = Recognizer(Arc(i));
        if (!arc.IsDecided() && !arc.IsMerged()) arc.FinishRecognition();
    }
    // Sorting waits until the walk is over, since it would move arcs under the index.
    SortArcs();
}

void CImageSplitter::SetMark() { m_flags |= SF_Mark; }
bool CImageSplitter::IsMarked() const { return (m_flags & SF_Mark) != 0; }
// The default hooks add nothing, so a vertex gets arcs in preparation only through what derived
// classes override.
void CImageSplitter::AddArcsBefore() {}
void CImageSplitter::AddCandidateArcs() {}
void CImageSplitter::AddArcsAfter() {}
void CImageSplitter::AddReusedArcs() {}
bool CImageSplitter::IsArcRejected(CImageRecognizer&) { return false; }
// The good-arc hooks may tighten m_limits in derived classes, which is why callers test
// NextCutLimitsMet again after them.
void CImageSplitter::OnGoodArc(CImageRecognizer&) {}
void CImageSplitter::OnGoodArcFallback(CImageRecognizer&) {}
void CImageSplitter::OnGoodArcPair(CImageRecognizer&, CImageRecognizer&) {}
void CImageSplitter::OnGoodArcToGoodVertex(CImageRecognizer&) {}
void CImageSplitter::OnGoodFinalArc(CImageRecognizer&) {}
