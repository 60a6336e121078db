#include "lumen/LineFrag/FragmentStretches.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/page/Line.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

std::vector<int> StretchEndCandidates(const std::vector<CGap>& gaps, const SLineSegment& segment, int fromX, int endX,
                                      int reachedX)
{
    const int target = (fromX + std::min(reachedX, endX)) / 2;
    struct SCandidate {
        int distance, gap;
    };
    std::vector<SCandidate> found;
    const int last = std::min(segment.gapAfter, static_cast<int>(gaps.size()));
    for (int i = std::max(segment.gapBefore + 1, 1); i < last; ++i) {
        const CGap& g = gaps[static_cast<size_t>(i)];
        if (g.kind != 1) continue;
        const int lo = std::min<int>(g.left, g.right), hi = std::max<int>(g.left, g.right);
        if (lo <= fromX || hi >= endX || lo < segment.left || hi > segment.right) continue;
        found.push_back({std::abs((lo + hi) / 2 - target), i});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.distance < b.distance; });
    std::vector<int> out;
    for (const SCandidate& c : found) out.push_back(c.gap);
    return out;
}

}  // namespace LineFrag

namespace {

CImageSplitter& Splitter(CGLDVertex* v) { return *static_cast<CImageSplitter*>(v); }

// Whether cut lies wholly right of a and wholly left of b.
bool Between(const CGraphBound& cut, const CGraphBound& a, const CGraphBound& b)
{
    return cut.Bound()->Compare(*a.Bound()) == 1 && cut.Bound()->Compare(*b.Bound()) == -1;
}

}  // namespace

void CRasterLineFragment::GrowInStretches()
{
    const CRasterLine& line = GetRasterLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    const SLineSegment segment = GetSegment();
    const CGraphBound segmentEnd = GetEndCut();
    const CGraphBound* base = line.GetGraphBound();
    if (base == nullptr) MRW_INTERNAL_ERROR();

    // The final vertex of the last stretch kept, which the next one grows from; none before the
    // first stretch.
    CImageSplitter* from = nullptr;
    CGraphBound end = segmentEnd;
    uint8_t cutShort = 0;  // the state of the first stretch kept cut short
    for (;;) {
        SetEndCut(end);
        RestartWork();
        CImageSplitter* start = nullptr;
        if (from == nullptr) {
            start = CreateSplitter();
            Start(start);
        } else {
            // The base line and the reliable position are handed on as from fragment to fragment.
            GetSettings().baseLine = from->GetBaseLine();
            GetSettings().lastReliableX = from->GetLastReliableX();
            start = CreateSplitterAt(from->GetCut(), from->GetBaseLine());
            StartAfter(from, start);
        }
        if (IsCutShort()) {
            const int fromX = start->GetCutRightX();
            const int endX = std::min(end.Bound()->LeftEnd(), end.Bound()->RightStart());
            const int reachedX = Splitter(Last()).GetCutLeftX();
            bool shortened = false;
            for (int g : LineFrag::StretchEndCandidates(gaps, segment, fromX, endX, reachedX)) {
                CGraphBound cut = *base;
                cut.MoveToGap(g);
                if (!Between(cut, start->GetCut(), end)) continue;
                end = cut;
                shortened = true;
                break;
            }
            if (shortened) {
                // The stretch is grown afresh to the nearer gap.
                while (Last() != from) Delete(Last());
                continue;
            }
            if (cutShort == 0) cutShort = GetCutShortState();
        }
        CImageSplitter& last = Splitter(Last());
        if (from != nullptr) {
            // The stretch takes the place of the vertex it grew from: the arcs that ended there
            // end at its first vertex.
            for (CGLDVertex* u = First(); u != from; u = u->Next())
                for (int i = u->ArcCount() - 1; i >= 0; --i) {
                    if (u->Arc(i).Target != from) continue;
                    u->AddArc(u->Arc(i).Clone(), start);
                    u->DeleteArc(i);
                }
            Delete(from);
        }
        // Done at the segment's end, and where no stretch can go on: its last vertex is not a
        // final one, or it is the first.
        if (&last == start || !last.IsFinal() || last.GetCut().Bound()->Compare(*segmentEnd.Bound()) != -1) break;
        from = &last;
        end = segmentEnd;
    }
    SetEndCut(segmentEnd);
    SetCutShortState(cutShort);
}
