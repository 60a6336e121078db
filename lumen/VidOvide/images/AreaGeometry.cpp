// Geometric tests of connected areas against their line. Each fraction of the line height is
// compared by cross-multiplying in 64 bits, which is exact for 32-bit coordinates.
#include "lumen/VidOvide/images/AreaGeometry.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

namespace {

// Each public test takes the line height from LineHeight, which raises an internal error unless
// the base line lies below the top line, so the helpers it is passed to can rely on a positive h.
// Questions about neighbours go through AnyNeighbourWithin, which follows the sibling links
// outwards and asks a test passed in by the caller. The upper and lower mark tests sit on top,
// combining the bar and neighbour helpers with the positions and flags of the line. No state is
// kept between calls.
int64_t LineHeight(const SAreaLineGeometry& line) {
    const int64_t h = int64_t(line.baseline) - line.topLine;
    if (h <= 0) MRW_INTERNAL_ERROR();
    return h;
}

int64_t Width(const CConnectedAreaExt& a) {
    return int64_t(a.right) - a.left;
}
int64_t Height(const CConnectedAreaExt& a) {
    return int64_t(a.bottom) - a.top;
}

// Walks the siblings of area within h of its centre, left ones nearest first, then right
// ones; answers whether test held for one.
template <class Test>
bool AnyNeighbourWithin(const CConnectedAreaExt& area, int64_t h, Test test) {
    const int64_t c = area.Centre();
    // The first centre out of range ends the walk, so unsorted siblings would hide nearer ones
    // behind it. Both limits are inclusive: with c = 100 and h = 40, centres from 60 to 140 are
    // asked.
    for (const CConnectedAreaExt* n = area.GetPrevSibling(); n != nullptr && n->Centre() >= c - h;
         n = n->GetPrevSibling())
        if (test(*n)) return true;
    for (const CConnectedAreaExt* n = area.GetNextSibling(); n != nullptr && n->Centre() <= c + h;
         n = n->GetNextSibling())
        if (test(*n)) return true;
    return false;
}

bool IsAttached(const SAreaLineGeometry& line, int64_t h, const CConnectedAreaExt& a,
                const CConnectedAreaExt& n) {
    // This branch looks at columns alone; neither h nor any vertical position counts.
    if (line.thai) {
        const int64_t c = a.Centre();
        return c >= n.left && c <= n.right;
    }
    const int64_t nh = Height(n);
    // With h = 40 and nh = 30, the area may start up to 15 rows under the neighbour's bottom and
    // stick out 5 columns on either side. An area starting above that bottom gives a negative gap,
    // which passes.
    return 2 * nh >= h && 5 * (int64_t(n.bottom) - line.baseline) >= h &&
           2 * (int64_t(a.top) - n.bottom) <= std::min(nh, h) &&
           8 * (int64_t(a.left) - n.left) >= -h && 8 * (int64_t(a.right) - n.right) <= h;
}

bool IsBar(int64_t h, const CConnectedAreaExt& a) {
    const int64_t ah = Height(a), aw = Width(a);
    // The width-to-height ratio has no value for a flat area.
    if (ah == 0) Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
    // With h = 40, an area 24 wide and 5 high needs at least 4 runs and 30 pixels. At zero height
    // these products would accept any area at least h / 2 wide, so the check above must come
    // first.
    return aw >= 4 * ah && 2 * aw >= h && 2 * ah <= h && 5 * int64_t(a.RunCount) >= 4 * ah &&
           4 * int64_t(a.PixelCount) >= aw * ah;
}

bool HasAttached(const SAreaLineGeometry& line, int64_t h, const CConnectedAreaExt& a) {
    if (Height(a) > h || 2 * Width(a) > h) return false;
    return AnyNeighbourWithin(
        a, h, [&](const CConnectedAreaExt& n) { return IsAttached(line, h, a, n); });
}

bool FindAttaching(const SAreaLineGeometry& line, int64_t h, const CConnectedAreaExt& a, int mode,
                   const IAreaAttachmentRule& rule) {
    const int64_t ah = Height(a);
    // An area too large gets false without the rule being asked, which IsUpperMark reads as not
    // taken by a neighbour.
    if (line.thai ? 5 * ah > 3 * h : 2 * ah > h) return false;
    if (Width(a) > h) return false;
    return AnyNeighbourWithin(a, h,
                              [&](const CConnectedAreaExt& n) { return rule.Accepts(a, n, mode); });
}

}  // namespace

bool IsAttachedTo(const SAreaLineGeometry& line, const CConnectedAreaExt& area,
                  const CConnectedAreaExt& neighbour) {
    return IsAttached(line, LineHeight(line), area, neighbour);
}

bool FindAttachingNeighbour(const SAreaLineGeometry& line, const CConnectedAreaExt& area, int mode,
                            const IAreaAttachmentRule& rule) {
    return FindAttaching(line, LineHeight(line), area, mode, rule);
}

bool HasAttachedNeighbour(const SAreaLineGeometry& line, const CConnectedAreaExt& area) {
    return HasAttached(line, LineHeight(line), area);
}

bool IsBarShape(const SAreaLineGeometry& line, const CConnectedAreaExt& area) {
    return IsBar(LineHeight(line), area);
}

bool IsInReferenceBand(const SAreaLineGeometry& line, const CConnectedAreaExt& area) {
    const int64_t h = LineHeight(line);
    for (const Mrw::CRect& r : line.references) {
        if (r.IsRectEmpty()) continue;
        // The bar test does not depend on the rectangle, so the first one holding the area settles
        // the answer.
        if (area.top >= r.top && area.bottom <= r.bottom) return IsBar(h, area);
    }
    return false;
}

bool IsInInterval(const SAreaLineGeometry& line, const CConnectedAreaExt& area) {
    const int64_t h = LineHeight(line);
    for (const SAreaInterval& i : line.intervals) {
        bool holds = false;
        switch (i.kind) {
            case 0:
                holds = area.right <= i.to;
                break;
            case 1:
                holds = area.left >= i.from;
                break;
            case 2:
                holds = area.left >= i.from && area.right <= i.to;
                if (holds && (line.flags & 0x400) != 0) {
                    const int64_t d = Height(area) - h;
                    // With h = 40, heights 33 to 47 are refused, while 32 and 48 pass. A refusal
                    // only moves on to the next interval.
                    holds = 5 * (d < 0 ? -d : d) >= h;
                }
                break;
            default:
                break;
        }
        if (holds) return true;
    }
    return false;
}

bool IsUpperMark(const SAreaLineGeometry& line, const CConnectedAreaExt& area,
                 const IAreaAttachmentRule& rule) {
    const int64_t h = LineHeight(line);
    if (area.top <= line.upperLine && 10 * (int64_t(area.bottom) - line.topLine) <= h &&
        !FindAttaching(line, h, area, 1, rule))
        return true;
    if (area.bottom <= line.topLine && area.bottom <= line.capLine &&
        !FindAttaching(line, h, area, 0, rule))
        return true;
    // A piece that a neighbour took in the tests above can still count here as a bar. Doubling
    // both sides keeps the half of an odd markSpan: base 10 and span 5 allow a top up to 12.
    return area.bottom <= line.topLine && ((line.flags & 0x20) == 0 || (line.flags & 0x300) != 0) &&
           IsBar(h, area) &&
           (line.markLimit == 0 ||
            2 * int64_t(area.top) <= 2 * int64_t(line.markBase) + line.markSpan);
}

bool IsLowerMark(const SAreaLineGeometry& line, const CConnectedAreaExt& area) {
    const int64_t h = LineHeight(line);
    // This and the next test answer without measuring a bar, so a flat area they accept raises no
    // divide error.
    if ((line.flags & 0x300) != 0 && line.belowLimit <= area.top) return true;
    if (line.lowerLine <= area.bottom && line.baseline < area.top && area.MaxRun < 3 * h &&
        !line.thai)
        return true;
    if (20 * int64_t(area.top) >= 20 * int64_t(line.baseline) + 11 * h &&
        (line.thai || IsBar(h, area)))
        return true;
    // Areas at the below limit get here only with flags 0x100 and 0x200 both clear, since the
    // first test accepts the others.
    return line.belowLimit <= area.top && !IsBar(h, area) && !HasAttached(line, h, area);
}
