// Finding texture regions: the cell grid and its three statistics passes, the classes of the
// cells, their merging into rectangles, the examination of widened regions and their
// narrowing.
#include "lumen/page/TextureExtractor.h"

#include <algorithm>
#include <memory>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/TextureRectCalculator.h"
#include "platform/Marrow/Exception.h"

namespace {

// Turns a run-length image into texture regions by judging a grid of cells and growing the chosen
// ones into rectangles. FindTextureRegions drives the rest: it fills the cells' counters in
// passes, classifies the cells again as counters arrive, merges them in two stages, then examines,
// filters and narrows the results. The merging helpers work on lists sorted by top and then left,
// and the loops that drop covered rectangles stop early on that order. The dilated images are
// members, so they must be built before Growth and ExamineRegion read them.
constexpr const char* kSource = "Lumen/TextureExtractor";

// Converts a length given for 300 dpi, rounding down but never below 1: 4 at 200 dpi gives 800 /
// 300 = 2, and 3 at 72 dpi gives 1 instead of 0. The 64-bit product keeps large values from
// overflowing.
int Scale(int v, int resolution) { return std::max(int(int64_t(v) * resolution / 300), 1); }

// Shared edges count as inside, so of two equal rectangles each lies inside the other.
bool Inside(const Mrw::CRect& a, const Mrw::CRect& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool ByTopLeft(const Mrw::CRect& a, const Mrw::CRect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; }

// Negative extents are clamped to 0 first; otherwise two of them would multiply to a positive
// area.
int64_t Area(const Mrw::CRect& r) { return int64_t(std::max(r.Width(), 0)) * std::max(r.Height(), 0); }

// Rectangle merging with a parameter p = num / den.
struct CMergeParameter {
    int64_t num, den;
};
// Merging inside one list needs a closer fit than taking neighbours from the second list. With
// 3/5, a side of length 100 needs a total overlap of at least 60, with 1/3 only 34.
constexpr CMergeParameter kWithinList{3, 5}, kAcrossLists{1, 3};

void InsertSorted(CTextureRectList& list, const CTextureRect& r) {
    auto at = std::upper_bound(list.begin(), list.end(), r,
                               [](const CTextureRect& a, const CTextureRect& b) { return ByTopLeft(a.rect, b.rect); });
    list.insert(at, r);
}

// The neighbours of r on one side among candidates (skipping index skip): the side qualifies
// when the overlaps S and the extents T of the touching candidates satisfy S >= p L and
// L >= p T, L being r's own extent along the side.
bool CollectSide(const CTextureRect& r, const CTextureRectList& candidates, size_t skip, int side,
                 CMergeParameter p, std::vector<size_t>& out) {
    out.clear();
    int64_t overlaps = 0, extents = 0;
    const bool horizontal = side < 2;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i == skip) continue;
        const Mrw::CRect& c = candidates[i].rect;
        bool touches;
        switch (side) {
            case 0: touches = c.right == r.rect.left; break;
            case 1: touches = c.left == r.rect.right; break;
            case 2: touches = c.bottom == r.rect.top; break;
            default: touches = c.top == r.rect.bottom; break;
        }
        if (!touches) continue;
        const int64_t overlap = horizontal ? int64_t(std::min(c.bottom, r.rect.bottom)) - std::max(c.top, r.rect.top)
                                           : int64_t(std::min(c.right, r.rect.right)) - std::max(c.left, r.rect.left);
        // Rectangles that meet only at a corner have overlap 0 and are no neighbours.
        if (overlap < 1) continue;
        overlaps += overlap;
        extents += horizontal ? c.Height() : c.Width();
        out.push_back(i);
    }
    const int64_t own = horizontal ? r.rect.Height() : r.rect.Width();
    // Both ratios are cross-multiplied to stay in integers. With p = 3/5 and a side of 100, one
    // neighbour overlapping by 60 passes the first test (300 >= 300). The second limits how far
    // neighbours may stick out: extents of 200 in total fail, as 500 < 600.
    return !out.empty() && overlaps * p.den >= own * p.num && own * p.den >= extents * p.num;
}

// The result is the bounding box, which may cover ground that belongs to neither input, while the
// counters are plain sums of the two inputs.
CTextureRect Union(const CTextureRect& a, const CTextureRect& b) {
    CTextureRect u = a;
    u.rect.UnionRect(a.rect, b.rect);
    u.specks += b.specks;
    u.shortRuns += b.shortRuns;
    u.shortRunsDilated += b.shortRunsDilated;
    u.growth2 += b.growth2;
    u.growth4 += b.growth4;
    return u;
}

// Merges list[index] with its neighbours in candidates (list itself when null) along one axis.
bool TryMerge(CTextureRectList& list, size_t index, CTextureRectList* candidates, bool horizontal, CMergeParameter p) {
    CTextureRectList& from = candidates ? *candidates : list;
    const size_t skip = candidates ? SIZE_MAX : index;
    std::vector<size_t> found;
    // A copy, because the erasing below shifts or removes the element in the list.
    const CTextureRect r = list[index];
    const int first = horizontal ? 0 : 2;
    // Only one side is merged per call. The second search starts by clearing what a failed first
    // one left in found.
    if (!CollectSide(r, from, skip, first, p, found) && !CollectSide(r, from, skip, first + 1, p, found)) return false;
    CTextureRect merged = r;
    for (size_t i : found) merged = Union(merged, from[i]);
    // The neighbours leave their list from the highest index down, then the rectangle itself.
    std::vector<size_t> gone = found;
    if (!candidates) gone.push_back(index);
    std::sort(gone.begin(), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) from.erase(from.begin() + std::ptrdiff_t(*it));
    if (candidates) list.erase(list.begin() + std::ptrdiff_t(index));
    // The bounding box may start higher or further left than the old rectangle, so it is put back
    // by position to keep the list sorted.
    InsertSorted(list, merged);
    return true;
}

bool TryMergeAny(CTextureRectList& list, CTextureRectList* candidates, CMergeParameter p) {
    for (size_t i = 0; i < list.size(); ++i) {
        // A tall rectangle looks above and below first, a wide or square one left and right, so
        // growth along the longer axis is preferred. The search ends at the first merge because
        // the indices are then stale; callers start over. Each merge uses up at least one record,
        // so their loops end.
        const bool tall = list[i].rect.Width() < list[i].rect.Height();
        if (TryMerge(list, i, candidates, !tall, p) || TryMerge(list, i, candidates, tall, p)) return true;
    }
    return false;
}

// Every record drops the later records that are empty or lie inside it, as long as their tops
// are not below its bottom.
void RemoveCoveredRects(CTextureRectList& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Mrw::CRect r = list[i].rect;
        // This stop is valid only in a sorted list: once a top lies below r's bottom, so do the
        // tops after it. Of equal rectangles the first stays.
        for (size_t j = i + 1; j < list.size() && list[j].rect.top <= r.bottom;) {
            if (list[j].rect.IsRectEmpty() || Inside(list[j].rect, r))
                list.erase(list.begin() + std::ptrdiff_t(j));
            else
                ++j;
        }
    }
}

// Drops the records of other that are empty or lie inside a record of list.
void RemoveCoveredIn(const CTextureRectList& list, CTextureRectList& other) {
    std::erase_if(other, [&](const CTextureRect& o) {
        if (o.rect.IsRectEmpty()) return true;
        for (const CTextureRect& r : list)
            if (Inside(o.rect, r.rect)) return true;
        return false;
    });
}

void MergeWithinList(CTextureRectList& list) {
    while (TryMergeAny(list, nullptr, kWithinList)) RemoveCoveredRects(list);
}

// Walks a histogram while the next count is not higher (the result is where it starts to
// rise) or while it is not lower (where it starts to fall), up to its last position.
int NextRise(const CHistogram& h, int v) {
    while (v < h.Max() && h.Count(v + 1) <= h.Count(v)) ++v;
    return v;
}
int NextFall(const CHistogram& h, int v) {
    while (v < h.Max() && h.Count(v + 1) >= h.Count(v)) ++v;
    return v;
}

}  // namespace

// The two dot limits are tripled after scaling and so follow its rounding. At 300 dpi they are 15
// for size and 48 for pixels; at 100 dpi speckSize is 1 and speckPixels 5, giving 3 and 15.
CTextureScales CTextureScales::For(int r) {
    if (r < 1) Mrw::GenerateInternalError(kSource, __LINE__);
    CTextureScales s;
    s.cellSize = Scale(72, r);
    s.dilationStep = Scale(4, r);
    s.speckPixels = Scale(16, r);
    s.speckSize = Scale(5, r);
    s.dotSizeLimit = 3 * s.speckSize;
    s.dotPixelLimit = 3 * s.speckPixels;
    s.shortRun = Scale(3, r);
    s.largeObjectSize = Scale(20, r);
    return s;
}

// The tests run from the most to the least demanding, and the first match wins. With s = 480, t =
// 6 and g4 = 100, the runs are heavy (80 * 6 <= 480): g2 = 90 gives class 0 (630 > 600), 70 gives
// class 1 (210 > 200) and 60 gives class 2. Both growth tests are strict, so equal growths, zeros
// included, never lead to class 0 or 1.
int ClassifyTextureCell(int n, int s, int t, int g2, int g4) {
    const int64_t S = s, T = t, G2 = g2, G4 = g4;
    const bool heavyRuns = S >= 400 && 80 * T <= S, lightRuns = S >= 200 && 30 * T <= S;
    if (heavyRuns && 7 * G2 > 6 * G4) return 0;
    if (lightRuns && 3 * G2 > 2 * G4) return 1;
    if (n >= 40 || heavyRuns) return 2;
    if (n >= 10 || lightRuns) return 3;
    return 4;
}

// The first list grows, while the second only supplies neighbours and loses what the first covers.
// Each rectangle taken across may open new merges within the first list, so that list is settled
// again before the next one is taken. What stays in second was never absorbed.
void MergeTextureRects(CTextureRectList& first, CTextureRectList& second) {
    auto sortList = [](CTextureRectList& l) {
        std::stable_sort(l.begin(), l.end(),
                         [](const CTextureRect& a, const CTextureRect& b) { return ByTopLeft(a.rect, b.rect); });
    };
    sortList(first);
    sortList(second);
    MergeWithinList(first);
    RemoveCoveredIn(first, second);
    while (TryMergeAny(first, &second, kAcrossLists)) {
        RemoveCoveredRects(first);
        MergeWithinList(first);
        RemoveCoveredIn(first, second);
    }
}

// Finds the low point that separates the main peak from the next hill. For counts 100, 40, 10, 12,
// 60, 5 at positions 1 to 6, the descent stops at 3 and the next hill tops at 5. Position 3 is
// accepted because 5 * 10 is at most 100 and also at most 60. A dip that fails is passed over for
// the next one, and e, where counts fall below a hundredth of the peak, caps the result. With a
// peak under 100 that threshold is 0, so e runs past the last position.
int TextureValleyPosition(const CHistogram& h) {
    const int m = h.FindMaximum(h.Min(), h.Max());
    const int64_t peak = h.Count(m);
    int e = m;
    while (e <= h.Max() && h.Count(e) >= peak / 100) ++e;
    int v = NextRise(h, m);
    while (v < e && v < h.Max()) {
        const int top = NextFall(h, v + 1);
        if (5 * int64_t(h.Count(v)) <= peak && (top - v >= 3 || 5 * int64_t(h.Count(v)) <= h.Count(top))) return v;
        v = NextRise(h, top);
    }
    return std::min(v, e);
}

CTextureExtractor::CTextureExtractor(const CRLEImage& image, int resolution)
    : m_image(image), m_scales(CTextureScales::For(resolution)) {
    if (image.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    // One entry more than the longer side, because exclusive run ends equal to the width are
    // looked up too.
    const int n = std::max(image.GetWidth(), image.GetHeight()) + 1;
    m_table.resize(size_t(n));
    for (int c = 0; c < n; ++c) m_table[size_t(c)] = int16_t(c / m_scales.cellSize);
}

// The grid: cells in row order; the last cell of a row or column ends at the image's edge.
struct CTextureExtractor::CCells {
    // storage owns the cells; cells and the lists later built from it hold bare pointers, valid
    // only while the grid lives.
    std::vector<std::unique_ptr<CTextureCell>> storage;
    std::vector<CTextureCell*> cells;
    int columns = 0;

    CCells(int w, int h, int size) {
        auto bounds = [size](int extent) {
            std::vector<std::pair<int, int>> b;
            int x = 0;
            // Stopping short of extent - size avoids an empty last cell: with size 72, an extent
            // of 144 gives two cells, and 150 gives a third one from 144 to 150. This agrees with
            // the column count that CountShortRuns derives from m_table.
            for (; x < extent - size; x += size) b.emplace_back(x, x + size);
            b.emplace_back(x, extent);
            return b;
        };
        const auto xs = bounds(w), ys = bounds(h);
        columns = int(xs.size());
        for (auto [top, bottom] : ys) {
            for (auto [left, right] : xs) {
                auto cell = std::make_unique<CTextureCell>();
                cell->left = left;
                cell->top = top;
                cell->right = right;
                cell->bottom = bottom;
                cells.push_back(cell.get());
                storage.push_back(std::move(cell));
            }
        }
    }
};

void CTextureExtractor::CountShortRuns(const CRLEImage& image, std::vector<CTextureCell*>& cells, bool dilated) const {
    const int w = image.GetWidth(), h = image.GetHeight(), limit = m_scales.shortRun;
    const int columns = m_table[size_t(w - 1)] + 1;
    const uint32_t* line = image.GetRunData();
    for (int y = 0; y < h; ++y) {
        // Needs the complete grid in row order, which is why filtered cells go into a separate
        // vector and never out of this one.
        CTextureCell** row = &cells[size_t(m_table[size_t(y)]) * size_t(columns)];
        auto count = [&](int a, int b) {
            const int length = b - a;
            if (length < 1 || length > limit) return;
            const int column = m_table[size_t(a)];
            // A run counts only if its start and its exclusive end fall in the same column. With
            // cells of 72, a run from 70 to 72 counts for neither neighbour.
            if (column != m_table[size_t(b)] || column >= columns) return;
            ++(dilated ? row[column]->shortRunsDilated : row[column]->shortRuns);
        };
        int previousEnd = 0;
        for (; *line != RLE_LINE_END; ++line) {
            const int s = RLEStart(*line), e = RLEEnd(*line);
            // White gaps are counted like black runs, including those at the left and right edges.
            count(previousEnd, s);
            count(s, e);
            previousEnd = e;
        }
        count(previousEnd, w);
        ++line;
    }
}

// Growth is the number of black pixels a dilation adds within r. When g2 comes close to g4, the
// larger dilation adds little beyond the smaller one.
void CTextureExtractor::Growth(const Mrw::CRect& r, int& g2, int& g4) const {
    const int own = m_image.CountBlackPixelsInRect(r);
    g2 = m_dilated2.CountBlackPixelsInRect(r) - own;
    g4 = m_dilated4.CountBlackPixelsInRect(r) - own;
}

void CTextureExtractor::FindTextureRegions(std::vector<CTextureRegion>& regions) {
    const int w = m_image.GetWidth(), h = m_image.GetHeight(), size = m_scales.cellSize;
    if (w < 1 || h < 1) return;
    CConnAreaPoolScope pool;
    CCells grid(w, h, size);
    std::vector<CTextureCell*>& cells = grid.cells;
    {
        CImageObjectDistributor distributor(m_scales.speckPixels, m_scales.speckSize, cells, grid.columns, m_table);
        FindConnectedObjects8(size, m_image, Mrw::CRect(0, 0, w, h), distributor);
    }
    CountShortRuns(m_image, cells, false);
    // Reads the counters as they stand, so the same cell can change class between passes.
    auto classOf = [](const CTextureCell* c) {
        return ClassifyTextureCell(c->speckCount, c->shortRuns, c->shortRunsDilated, c->growth2, c->growth4);
    };
    // Dilated counts can only make the run tests fail, and growth matters only to cells that pass
    // them. A cell in class 4 now therefore stays there, and if all are, the costly dilations can
    // be skipped.
    if (std::none_of(cells.begin(), cells.end(), [&](const CTextureCell* c) { return classOf(c) <= 3; })) return;

    m_dilated = DilateTexture(m_image, m_scales.dilationStep);
    // The grid and m_table were built for w by h, so the dilated image must match them.
    if (m_dilated.GetWidth() != w || m_dilated.GetHeight() != h) Mrw::GenerateInternalError(kSource, __LINE__);
    CountShortRuns(m_dilated, cells, true);
    std::vector<CTextureCell*> remaining;
    std::vector<int> classes;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const int k = classOf(*it);
        if (k < 0 || k > 4) Mrw::GenerateInternalError(kSource, __LINE__);
        if (k != 4) remaining.push_back(*it);
    }
    std::reverse(remaining.begin(), remaining.end());

    m_dilated2 = DilateTexture(m_image, 2);
    // Growth uses fixed steps 2 and 4, unlike the resolution-dependent step of m_dilated, which is
    // reused when it happens to be 4.
    m_dilated4 = m_scales.dilationStep == 4 ? m_dilated : DilateTexture(m_image, 4);
    for (CTextureCell* c : remaining) Growth(Mrw::CRect(c->left, c->top, c->right, c->bottom), c->growth2, c->growth4);

    // Selection: class 0 cells go to A, copies of class 1 cells to B; then class 3 cells and
    // the class 1 cells that are not heavy go to C.
    auto record = [](const CTextureCell* c) {
        CTextureRect r;
        r.rect = Mrw::CRect(c->left, c->top, c->right, c->bottom);
        r.specks = c->speckCount;
        r.shortRuns = c->shortRuns;
        r.shortRunsDilated = c->shortRunsDilated;
        r.growth2 = c->growth2;
        r.growth4 = c->growth4;
        return r;
    };
    CTextureRectList a, b, c, rest;
    std::vector<CTextureCell*> left;
    for (auto it = remaining.rbegin(); it != remaining.rend(); ++it) {
        const int k = classOf(*it);
        if (k == 0) {
            a.push_back(record(*it));
            continue;
        }
        if (k == 1) b.push_back(record(*it));
        // Class 1 cells stay here even when also copied to b, so they reach the second stage
        // whether or not a absorbs them.
        left.push_back(*it);
    }
    MergeTextureRects(a, b);
    for (CTextureCell* cell : left) {
        const int k = classOf(cell);
        // Repeats the heavy-run test of ClassifyTextureCell, and the two must change together. A
        // class 1 cell is thus sorted as if the growth tests did not exist: as class 2 into rest
        // or as class 3 into c.
        const bool heavy = int64_t(cell->shortRuns) >= 400 && 80 * int64_t(cell->shortRunsDilated) <= cell->shortRuns;
        if (k == 3 || (k == 1 && cell->speckCount < 40 && !heavy))
            c.push_back(record(cell));
        else
            rest.push_back(record(cell));
    }
    // Whatever is left in c touches no accepted rectangle closely enough and yields no region.
    MergeTextureRects(rest, c);
    rest.insert(rest.end(), a.begin(), a.end());

    std::vector<CTextureRegion> found;
    for (CTextureRect& r : rest) {
        Mrw::CRect widened = r.rect;
        // Half a cell is added on each side to reach texture that the grid cut off; the counters
        // in r still describe only the original cells.
        widened.InflateRect(size / 2, size / 2);
        widened.right = std::max(widened.right, widened.left);
        widened.bottom = std::max(widened.bottom, widened.top);
        if (!widened.IntersectRect(widened, Mrw::CRect(0, 0, w, h))) continue;
        CTextureRegion region;
        if (ExamineRegion(widened, r, region)) found.push_back(region);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const CTextureRegion& x, const CTextureRegion& y) { return ByTopLeft(x.Rect(), y.Rect()); });
    // A region inside an earlier one goes when it is of no greater kind or much smaller.
    for (size_t i = 0; i < found.size(); ++i) {
        const Mrw::CRect ri = found[i].Rect();
        for (size_t j = i + 1; j < found.size() && found[j].top <= ri.bottom;) {
            const Mrw::CRect rj = found[j].Rect();
            // Nested regions are compared before narrowing. An inner 50 by 50 region of greater
            // kind survives in a 200 by 200 one, as 16 * 2500 equals 40000; at 49 by 49 it goes.
            if ((rj.IsRectEmpty() || Inside(rj, ri)) && (found[j].kind <= found[i].kind || Area(ri) > 16 * Area(rj)))
                found.erase(found.begin() + std::ptrdiff_t(j));
            else
                ++j;
        }
    }
    for (CTextureRegion& region : found) NarrowRegion(region);
    regions.insert(regions.end(), found.begin(), found.end());
}

bool CTextureExtractor::ExamineRegion(const Mrw::CRect& r, const CTextureRect& counters, CTextureRegion& region) {
    int g2 = 0, g4 = 0;
    Growth(r, g2, g4);
    const int size = m_scales.cellSize;
    region.SetRect(r);
    // Growth that is mostly complete at step 2 leads to kinds 2 and 3, the rest to kinds 0 and 1.
    if (5 * int64_t(g2) > 4 * int64_t(g4)) {
        CImageObjectPropertiesCalculator calc(m_scales.speckPixels, m_scales.speckSize);
        FindConnectedObjects4(size, m_image, r, calc);
        // The area in whole cells, taken from the widened rectangle. One inner cell of 72 widens
        // to 144 by 144, so q is 4: fewer than 40 specks give kind 3, more than 480 give kind 2.
        const int64_t q = Area(r) / (int64_t(size) * size);
        const int64_t n = counters.specks, s = counters.shortRuns, t = counters.shortRunsDilated;
        bool dense;
        if (n < 10 * q)
            dense = true;
        else if (n > 120 * q || 80 * t >= s)
            dense = false;
        else
            dense = 8 * int64_t(g2) > 7 * int64_t(g4);
        region.kind = dense ? 3 : 2;
        region.dotPixels = TextureValleyPosition(calc.PixelHistogram());
        region.dotSize = TextureValleyPosition(calc.SizeHistogram());
    } else {
        CImageObjectPropertiesCalculator a(m_scales.speckPixels, m_scales.speckSize);
        CImageObjectPropertiesCalculator b(m_scales.speckPixels, m_scales.speckSize);
        const int64_t c8 = FindConnectedObjects8(size, m_image, r, a);
        const int64_t c4 = FindConnectedObjects4(size, m_image, r, b);
        const int64_t S = a.SmallPixels();
        int r0 = 0, p0 = 0, r1 = 0, p1 = 0;
        CountRLERunsInColumns(SkipRLELines(m_image.GetRunData(), r.top), r.left, r.right, r0, p0, r.Height());
        CountRLERunsInColumns(SkipRLELines(m_dilated.GetRunData(), r.top), r.left, r.right, r1, p1, r.Height());
        const CImageObjectPropertiesCalculator* from = &a;
        region.kind = 0;
        // The empty branch keeps kind 0 and the 8-connected histograms, and shields them from the
        // next test, so the order matters. Its second condition needs r1 above 10/13 of r0: with
        // r0 = 130, 101 passes and 100 does not.
        if (p1 - p0 + S < 10 * S && 13 * int64_t(r1) > 10 * int64_t(r0)) {
        } else if (10 * c8 < 9 * c4 || 3 * int64_t(g2) > 2 * int64_t(g4)) {
            region.kind = 1;
            from = &b;
        }
        region.dotPixels = TextureValleyPosition(from->PixelHistogram());
        region.dotSize = TextureValleyPosition(from->SizeHistogram());
    }
    // The region is filled in either way; the caller drops it when its dots exceed these limits.
    return region.dotPixels <= m_scales.dotPixelLimit && region.dotSize <= m_scales.dotSizeLimit;
}

void CTextureExtractor::NarrowRegion(CTextureRegion& region) {
    const Mrw::CRect old = region.Rect();
    Mrw::CRect narrowed;
    if (region.kind == 0 || region.kind == 1) {
        CTextureObjectRectCalculator calc(old, m_scales.cellSize, region.dotPixels, region.dotSize);
        // The connectivity must match the one ExamineRegion used for this kind, since dotPixels
        // and dotSize were measured on objects found that way.
        if (region.kind == 0)
            FindConnectedObjects8(m_scales.cellSize, m_image, old, calc);
        else
            FindConnectedObjects4(m_scales.cellSize, m_image, old, calc);
        narrowed = calc.CalculateRect();
    } else if (region.kind == 2 || region.kind == 3) {
        CTextureRectCalculator calc(old, m_scales.cellSize, false);
        calc.lengthLimit = 3;
        CollectRunStatistics(calc, m_image);
        narrowed = calc.CalculateRect();
    } else {
        Mrw::GenerateInternalError(kSource, __LINE__);
    }
    // Narrowing may leave the rectangle unchanged but must never move an edge outwards.
    if (!Inside(narrowed, old)) Mrw::GenerateInternalError(kSource, __LINE__);
    region.SetRect(narrowed);
}
