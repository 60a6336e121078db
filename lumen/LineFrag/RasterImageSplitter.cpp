/*
 * Builds the arcs of a graph laid over one raster line: a vertex is a splitter at a cut, and an
 * arc is a recognizer holding the ink between two cuts. Ends are proposed through AddCut,
 * AddCandidateArcs and AddReusedArcs, which find or create the target vertex in a sorted list and
 * then add an arc or offer an existing one again. New pictures are extracted between two cuts and
 * become recognizers in CreateArcForImage, which picks the factory. The limits in m_limits steer
 * both the position filter of CheckArc and the range of the candidate search, so they must be up
 * to date before either runs.
 */
#include "lumen/LineFrag/RasterImageSplitter.h"

#include <algorithm>
#include <cstring>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/OpenBoundRecognizer.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

// The left part may end right of where the right part starts, so neither x is reliably the
// smaller. With LeftEnd 12 and RightStart 10, LeftX gives 10 and RightX gives 12.
int LeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }
int RightX(const CGraphBound& cut) { return std::max(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

// Unchecked downcast: every arc hung on these vertices has to be a CImageRecognizer.
CImageRecognizer& Recognizer(CGLDArc& arc) { return static_cast<CImageRecognizer&>(arc); }

bool SameRect(const Mrw::CRect& a, const Mrw::CRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

namespace LineFrag {

bool IsStrongArc(const CImageRecognizer& arc, int bestFloor)
{
    const CRecVariant& reserve = arc.GetReserve();
    if (reserve.weight >= 45) return true;
    const CShortRecResult& result = arc.GetResult();
    // With bestFloor 45, a reserve of 32 passes beside a best variant of 47 for the same grapheme,
    // but not beside one of 44. The emptiness test must precede the access to result[0].
    return reserve.weight >= 30 && !result.IsEmpty() && result[0].weight >= bestFloor &&
           result[0].grapheme == reserve.grapheme;
}

bool PassesPositionFilter(const CImageRecognizer& arc, int targetLeftX, int targetKind,
                          const CImageSplitter::SLimits& limits)
{
    // Being doubtful and forced costs an arc only the shortcut for strength; its grapheme or its
    // position can still let it through.
    const bool doubtfulAndForced =
        arc.HasState(CImageRecognizer::RS_Doubtful) && arc.HasState(CImageRecognizer::RS_Forced);
    if (IsStrongArc(arc, 45) && !doubtfulAndForced) return true;
    // An arc without variants is looked up as grapheme 0.
    const int g = arc.GetResult().IsEmpty() ? 0 : arc.GetResult()[0].grapheme;
    if (g >= 16384 && g <= 17407) return true;
    if (Lumen::ModuleConstants().Get<CGraphemeSet>("LigatureGraphemes").Has(g)) return true;
    // Both ranges include their ends. With next limits 20 to 60 and search limits 25 to 50, a
    // target at 55 passes unless its kind is 1.
    if (targetLeftX < limits.nextLow || targetLeftX > limits.nextHigh) return false;
    if (targetKind == 1 && (targetLeftX < limits.searchLow || targetLeftX > limits.searchHigh)) return false;
    return true;
}

bool OnOneInkPiece(const CLine& line, int a, int b)
{
    const std::vector<int16_t>& counts = line.GetColumnCounts();
    if (a > b) std::swap(a, b);
    // Keeps the indexing below in range, and also covers an empty profile, since b is then at
    // least 0 and the size is 0.
    if (a < 0 || b >= static_cast<int>(counts.size())) return false;
    for (int x = a; x <= b; ++x)
        if (counts[size_t(x)] == 0) return false;
    return true;
}

}  // namespace LineFrag

CRasterImageSplitter::CRasterImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CImageSplitter(cut, baseLine, fragment)
{
    // Equal x values are allowed, so a splitter can stand on the end cut itself.
    if (LeftX(cut) > LeftX(fragment.GetEndCut())) MRW_INTERNAL_ERROR();
}

int CRasterImageSplitter::LineHeight() const { return GetFragment().GetLine().GetLetterHeight(); }

CGLDArc* CRasterImageSplitter::FindEquivalentArc(const CGLDArc& base, CGLDVertex* target)
{
    const auto& arc = static_cast<const CImageRecognizer&>(base);
    for (int i = 0; i < ArcCount(); ++i) {
        CImageRecognizer& mine = Recognizer(Arc(i));
        // Identity means the same target vertex, compared by pointer, and the same image
        // rectangle; pixels and results are not compared.
        if (mine.Target == target && SameRect(mine.GetImage().GetRect(), arc.GetImage().GetRect())) return &mine;
    }
    return nullptr;
}

bool CRasterImageSplitter::CheckArc(CGLDArc& base)
{
    CImageRecognizer& arc = Recognizer(base);
    const CImageSplitter& target = *arc.GetTarget();
    // The filter runs before the common test, so an arc it turns down is marked rejected and never
    // reaches the base class. The arc must already have a target.
    if (!LineFrag::PassesPositionFilter(arc, target.GetCutLeftX(), target.GetCutKind(), m_limits)) {
        arc.Reject();
        return false;
    }
    return CImageSplitter::CheckArc(arc);
}

CImageRecognizer* CRasterImageSplitter::CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget)
{
    // Set first so that the caller reads false even when the empty piece below leads to an early
    // return.
    mergeTarget = false;
    const SExtractedPiece piece = CGraphBound::ExtractImage(GetCut(), target.GetCut(), allowEmpty);
    if (piece.image.IsEmpty()) {
        if (!allowEmpty) MRW_INTERNAL_ERROR();
        return nullptr;
    }
    mergeTarget = (piece.flags & 1u) != 0;
    return CreateArcForImage(
        CMetricImage(piece.rect, piece.image, GetBaseLine() - piece.rect.top, GetFragment().GetLine().GetLetterHeight()));
}

namespace {

// The line fragments' default factory makes recognizers without a classifier; raster lines
// are recognized by the raster image recognizer unless another factory was installed.
LineFrag::RecognizerFactory DefaultFactory()
{
    // Runs once: it saves the installed factory, resets to the default, reads that back and
    // reinstalls the saved one. Without the last step, asking for the default would drop a factory
    // someone had installed.
    static const LineFrag::RecognizerFactory plain = [] {
        const LineFrag::RecognizerFactory current = LineFrag::GetRecognizerFactory();
        LineFrag::SetRecognizerFactory(nullptr);
        const LineFrag::RecognizerFactory result = LineFrag::GetRecognizerFactory();
        LineFrag::SetRecognizerFactory(current);
        return result;
    }();
    return plain;
}

}  // namespace

CImageRecognizer* CRasterImageSplitter::CreateArcForImage(const CMetricImage& image)
{
    const LineFrag::RecognizerFactory factory = LineFrag::GetRecognizerFactory();
    // The result is a raw pointer that the caller must hand to the graph or delete. An installed
    // factory may return null, which the callers have to allow for.
    if (factory == DefaultFactory())
        return new CRasterImageRecognizer(image, GetFragment().GetLine(), GetFragment(), &GetCut());
    return factory(image, GetFragment().GetLine(), GetFragment());
}

CImageRecognizer* CRasterImageSplitter::CopyArc(const CImageRecognizer& arc)
{
    const CLine& mine = GetFragment().GetLine();
    const CLine& theirs = arc.GetLine();
    // Arcs may move between different lines only when both share one context that is not null;
    // within the same line no context is needed.
    if (&mine != &theirs && (mine.GetContext() == nullptr || mine.GetContext() != theirs.GetContext()))
        MRW_INTERNAL_ERROR();
    // Rectangles are relative to their line's origin. With their originX 100 and ours 80, dx is
    // 20, so a left edge of 5 becomes 25 and both name position 105. The base line needs no shift
    // because it is relative to the picture.
    const int dx = theirs.GetRequest().originX - mine.GetRequest().originX;
    const int dy = theirs.GetRequest().originY - mine.GetRequest().originY;
    // The picture body is shared; the moved rectangle places it in this line.
    Mrw::CRect rect = arc.GetImage().GetRect();
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    CImageRecognizer* copy = CreateArcForImage(CMetricImage(rect, arc.GetImage().GetImage(),
                                                            arc.GetImage().GetBaseLine(), arc.GetImage().GetLineHeight()));
    if (copy == nullptr) return nullptr;
    copy->GetResult() = arc.GetResult();
    copy->SetResultFlags(arc.GetResultFlags());
    copy->GetReserve() = arc.GetReserve();
    // The cast only gains access to the source array, which is read and not changed. Both arrays
    // must hold at least 20 entries.
    std::memcpy(copy->AccentDescription(), const_cast<CImageRecognizer&>(arc).AccentDescription(), 20 * sizeof(int32_t));
    // The bit is added to the state the new recognizer started with; the source's other state bits
    // are not carried over. AddReusedArcs passes over arcs that have it.
    copy->SetState(static_cast<uint8_t>(copy->GetState() | CImageRecognizer::RS_Copied));
    return copy;
}

void CRasterImageSplitter::AddCandidateArcs()
{
    LineFrag::IGraphFragment& fragment = GetFragment();
    if ((fragment.GetModeFlags() & LineFrag::FM_UserCache) == 0) return;
    if (GetCut().Bound()->Compare(*fragment.GetEndCut().Bound()) != -1) return;
    if (m_limits.searchLow >= m_limits.searchHigh) return;
    // Only patterns the user confirmed are searched for: the patterns a page learns while it is
    // read stay with the closed comparison, so a page read without user patterns reads as before.
    const CCache* cache = LineFrag::CurrentCache((fragment.GetSettings().modeWord & 1u) != 0);
    if (cache == nullptr || !cache->HasUsedPatternOfTextType(0)) return;
    const int64_t base = GetCutRightX();
    // While the best arc quality is 40 or less, the search runs up to nextHigh instead of
    // searchHigh.
    const int64_t high = GetBestArcQuality() < 41 ? m_limits.nextHigh : m_limits.searchHigh;
    // The search takes limits relative to this cut's right x: with base 100, limits 90 and 160
    // become -10 and 60. Subtracting in 64 bits and clamping keeps extreme limits from overflowing
    // int.
    auto relative = [base](int64_t x) { return int(std::clamp<int64_t>(x - base, INT32_MIN, INT32_MAX)); };
    COpenBoundRecognizer search(*this, relative(m_limits.searchLow), relative(high));
    search.Run();
    const CGraphBound& end = fragment.GetEndCut();
    for (int i = 0; i < int(search.Candidates().size()); ++i) {
        const CGraphBound& cut = search.Candidates()[size_t(i)].cut;
        const int toEnd = cut.Bound()->Compare(*end.Bound());
        // Skips candidates that end beyond the fragment's end or cross its end cut.
        if (toEnd != -1 && toEnd != 0) continue;
        bool partial = false;
        CImageRecognizer* arc = search.CreateRecognizer(i, partial);
        if (arc == nullptr) continue;
        // The lookup reads the new arc's rectangle, so it has to come before the delete. The
        // existing arc is then offered again in place of a duplicate.
        if (CImageRecognizer* same = FindArcToCut(cut, arc->GetImage().GetRect()); same != nullptr) {
            delete arc;
            AttachArc(same, *same->GetTarget());
            continue;
        }
        AttachArc(arc, FindOrCreateVertex(cut, false));
    }
    search.RemoveCandidates(0, int(search.Candidates().size()));
}

void CRasterImageSplitter::UpdateSearchLimits()
{
    CImageSplitter::UpdateSearchLimits();
    // Applied after the base update, so whatever that yields, the lower limit ends at least one
    // column past this cut: right x 30 turns a nextLow of 28 into 31.
    m_limits.nextLow = std::max(m_limits.nextLow, GetCutRightX() + 1);
}

namespace LineFrag {

bool IsDoubtfulJoin(const Mrw::CRect& joined, const Mrw::CRect& first, const Mrw::CRect& second, int letterHeight)
{
    // y grows downwards, so a smaller top reaches higher.
    const bool beyond = joined.top < std::min(first.top, second.top) || joined.bottom > std::max(first.bottom, second.bottom);
    // Whole-number form of one and a half letter heights: at letter height 20, a join 30 high is
    // not doubtful (60 > 60 fails), while one 31 high can be.
    return beyond && 2 * joined.Height() > 3 * letterHeight;
}

}  // namespace LineFrag

CImageRecognizer* CRasterImageSplitter::CreateJoinedArc(CImageRecognizer& first, CImageRecognizer& second)
{
    if (second.Source != first.Target || first.Source == nullptr || second.Target == nullptr) MRW_INTERNAL_ERROR();
    // The picture is cut afresh from the outer two cuts instead of being put together from the two
    // parts, so it may hold ink that neither part has. That is what the doubt test below looks
    // for.
    const SExtractedPiece piece = CGraphBound::ExtractImage(first.GetSource()->GetCut(), second.GetTarget()->GetCut(), true);
    if (piece.image.IsEmpty()) MRW_INTERNAL_ERROR();
    CImageRecognizer* joined = CreateArcForImage(
        CMetricImage(piece.rect, piece.image, GetBaseLine() - piece.rect.top, GetFragment().GetLine().GetLetterHeight()));
    if (joined == nullptr) return nullptr;
    uint8_t state = joined->GetState();
    if (LineFrag::IsDoubtfulJoin(piece.rect, first.GetImage().GetRect(), second.GetImage().GetRect(),
                                 GetFragment().GetLine().GetLetterHeight()))
        state |= CImageRecognizer::RS_Doubtful;
    // The copied mark is taken over from first, which also keeps the joined arc from being reused
    // by AddReusedArcs.
    if (first.HasState(CImageRecognizer::RS_Copied)) state |= CImageRecognizer::RS_Copied;
    joined->SetState(state);
    return joined;
}

void CRasterImageSplitter::AddReusedArcs()
{
    if (WorkLimitExceeded() || GetFragment().GetSettings().arcTotal == 0 || Graph() == nullptr) return;
    CGLDVertex* found = nullptr;
    // Looks for the vertex already standing at an equal cut; the walk below starts there and goes
    // backwards, and without one nothing is reused.
    for (CGLDVertex* v = Graph()->First(); v != nullptr; v = v->Next())
        if (static_cast<CImageSplitter*>(v)->GetCut().Bound()->Compare(*GetCut().Bound()) == 0) {
            found = v;
            break;
        }
    if (found == nullptr) return;
    const int unknown = GetGraphemeByName("UNKNOWN");
    for (CGLDVertex* v = found; v != nullptr; v = v->Prev()) {
        auto& old = *static_cast<CImageSplitter*>(v);
        // An earlier vertex counts only if it has adopted a cut whose right x reaches at least
        // this cut's left x.
        if (v != found && ((old.GetFlags() & SF_AdoptedCut) == 0 || RightX(old.GetAdoptedCut()) < GetCutLeftX())) continue;
        // Indices: the arcs added below may land on old when it is this vertex.
        for (int i = 0; i < old.ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(old.Arc(i));
            CImageSplitter* target = arc.GetTarget();
            // The equivalence test prevents duplicates, and when old is this very vertex it makes
            // each of its arcs match itself, so the loop does not clone its own additions. The
            // target must lie wholly right of this cut.
            if (arc.CompareWithSourceCut(*this) != 0 || FindEquivalentArc(arc, target) != nullptr || !arc.HasPicture() ||
                !arc.HasState(CImageRecognizer::RS_Offered) || target == nullptr ||
                target->GetCut().Bound()->Compare(*GetCut().Bound()) != 1 || arc.HasState(CImageRecognizer::RS_Copied))
                continue;
            // A clone is added, so the old vertex keeps its own arc. The UNKNOWN variant is
            // removed from the clone before it is processed again.
            auto* reused = static_cast<CImageRecognizer*>(arc.Clone());
            const int u = reused->GetResult().FindIndex(unknown);
            if (u >= 0) reused->GetResult().RemoveAt(u);
            CImageSplitter& to = FindOrCreateVertex(target->GetCut(), (target->GetFlags() & SF_MarkedCut) != 0);
            AddArc(reused, &to);
            ProcessFragment(*reused);
        }
    }
}

void CRasterImageSplitter::Absorb(CImageSplitter& other, bool hint, bool mark)
{
    if ((GetFlags() & SF_MarkedCut) != 0 && GetCutKind() == 1) return;
    // Without a hint, as soon as one of the two cuts has kind 1, both must have strength 2;
    // strengths 2 and 1 are refused.
    if (!hint && (GetCutKind() == 1 || other.GetCutKind() == 1) &&
        (GetCutStrength() != 2 || other.GetCutStrength() != 2))
        return;
    other.EnsurePreparationLevel(1);
    CImageSplitter::Absorb(other, hint, mark);
}

CImageSplitter& CRasterImageSplitter::FindOrCreateVertex(const CGraphBound& cut, bool mark)
{
    CImageSplitter* result = nullptr;
    // The scan starts after this vertex and stops at the first one that cut lies before, which
    // relies on the list being sorted. A cut not right of this one could therefore miss its
    // existing vertex; AddCut, AddArcToCut and AddReusedArcs test for that first.
    for (CGLDVertex* v = Next(); v != nullptr; v = v->Next()) {
        auto* s = static_cast<CImageSplitter*>(v);
        const int side = cut.Bound()->Compare(*s->GetCut().Bound());
        if (side == 0) {
            result = s;
            break;
        }
        if (side == -1) break;
    }
    if (result == nullptr) {
        result = CreateSuccessor(cut);
        InsertVertexSorted(result);
    }
    if (mark) result->SetFlags(result->GetFlags() | SF_MarkedCut);
    return *result;
}

CImageRecognizer* CRasterImageSplitter::AddArcToCut(const CGraphBound& cut)
{
    if (cut.Bound()->Compare(*GetCut().Bound()) != 1) MRW_INTERNAL_ERROR();
    // The vertex is made before the image is known, so it stays in the graph even when null is
    // returned.
    CImageSplitter& target = FindOrCreateVertex(cut, false);
    bool merge = false;
    // Ink-free space between the cuts gives no arc rather than an internal error: a default
    // arc across a blank stretch must not end the recognition of the line.
    CImageRecognizer* arc = CreateArc(target, true, merge);
    if (arc != nullptr) AddArc(arc, &target);
    return arc;
}

CImageRecognizer* CRasterImageSplitter::FindArcToCut(const CGraphBound& cut, const Mrw::CRect& rect) const
{
    for (int i = 0; i < ArcCount(); ++i) {
        CImageRecognizer& arc = Recognizer(Arc(i));
        // Compares cuts by position, not vertices by pointer as FindEquivalentArc does, so
        // AddCandidateArcs can ask before any vertex for the cut exists.
        if (arc.GetTarget() != nullptr && SameRect(arc.GetImage().GetRect(), rect) &&
            arc.GetTarget()->GetCut().Bound()->Compare(*cut.Bound()) == 0)
            return &arc;
    }
    return nullptr;
}

void CRasterImageSplitter::AddCut(const CGraphBound& cut, bool mark)
{
    const int toEnd = cut.Bound()->Compare(*GetFragment().GetEndCut().Bound());
    if (toEnd != -1 && toEnd != 0) return;
    const int side = cut.Bound()->Compare(*GetCut().Bound());
    if (side == 0) return;
    if (side != 1) MRW_INTERNAL_ERROR();
    const int d = LeftX(cut) - GetCutRightX();
    // Unless mode bit 11 is set, an arc to an equal cut whose image is exactly as wide as the gap
    // is offered again, and no new image is extracted.
    if ((GetFragment().GetModeFlags() & (1u << 11)) == 0) {
        for (int i = 0; i < ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(Arc(i));
            if (arc.GetImage().GetRect().Width() == d && arc.GetTarget()->GetCut().Bound()->Compare(*cut.Bound()) == 0) {
                AttachArc(&arc, *arc.GetTarget());
                return;
            }
        }
    }
    const bool cutThroughInk = cut.Bound()->CutsInk();
    const CLine& line = GetFragment().GetLine();
    // Drops slivers between two cuts through the same ink. At line height 30, a gap of 10 is
    // dropped if no blank column lies between, while 11 goes on. A set mark does not override this
    // or the next test.
    if (GetCutKind() == 1 && cutThroughInk && 3 * d <= LineHeight() &&
        LineFrag::OnOneInkPiece(line, GetCutLeftX(), LeftX(cut)))
        return;
    if (cutThroughInk) {
        // One twentieth of the line height, rounded to nearest and at least 1: height 30 gives 2,
        // height 9 gives 1. A cut through ink this close to the end of a strong, undoubted arc
        // adds nothing new and is dropped.
        const int tolerance = std::max(1, (LineHeight() + 10) / 20);
        for (int i = 0; i < ArcCount(); ++i) {
            CImageRecognizer& arc = Recognizer(Arc(i));
            if (arc.HasState(CImageRecognizer::RS_Doubtful) || !LineFrag::IsStrongArc(arc, 45)) continue;
            if (arc.GetTarget()->GetCut().Bound()->EqualWithin(*cut.Bound(), tolerance)) return;
        }
    }
    CImageSplitter& target = FindOrCreateVertex(cut, mark);
    TryArcTo(target, mark);
}
