// Blocks by recursive white-gap cuts and lines by the cores of letter-sized components.
#include "host/Layout.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "host/HostError.h"

namespace {

using Mrw::CRect;

int Median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The widest white gap across the boxes along one axis: the start and the length of the gap
// between merged extents. Length 0 when there is none.
struct SGap {
    int at = 0, length = 0;
};
SGap WidestGap(const std::vector<CRect>& boxes, const std::vector<int>& ids, bool vertical) {
    std::vector<std::pair<int, int>> spans;
    spans.reserve(ids.size());
    for (int i : ids) {
        const CRect& b = boxes[i];
        spans.emplace_back(vertical ? b.left : b.top, vertical ? b.right : b.bottom);
    }
    std::sort(spans.begin(), spans.end());
    SGap best;
    int end = spans.empty() ? 0 : spans[0].second;
    for (std::size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].first > end && spans[k].first - end > best.length) best = {end, spans[k].first - end};
        end = std::max(end, spans[k].second);
    }
    return best;
}

class CLayoutFinder {
public:
    CLayoutFinder(std::vector<CRect> boxes, int width, int height, int resolution)
        : m_boxes(std::move(boxes)), m_width(width), m_height(height) {
        const CRect page(0, 0, width, height);
        const int speck = std::max(1, resolution / 150);
        std::vector<CRect> kept;
        for (CRect b : m_boxes)
            if (b.IntersectRect(b, page) && (b.Width() > speck || b.Height() > speck)) kept.push_back(b);
        m_boxes = std::move(kept);
        std::vector<int> heights;
        for (const CRect& b : m_boxes) heights.push_back(b.Height());
        m_letter = std::max(1, Median(heights));
    }

    SPageLayout Find() {
        std::vector<int> ids(m_boxes.size());
        std::iota(ids.begin(), ids.end(), 0);
        SPageLayout layout;
        Cut(ids, layout);
        return layout;
    }

private:
    // Splits at the widest gap that is wide enough, columns before rows, and makes a block of
    // what cannot be split.
    void Cut(const std::vector<int>& ids, SPageLayout& layout) {
        if (ids.empty()) return;
        const SGap columns = WidestGap(m_boxes, ids, true);
        const SGap rows = WidestGap(m_boxes, ids, false);
        const bool byColumns = columns.length * 2 >= m_letter * 3;
        const bool byRows = rows.length * 5 >= m_letter * 6;
        if (byColumns || byRows) {
            const bool vertical = byColumns && (!byRows || columns.length >= rows.length);
            const int at = vertical ? columns.at : rows.at;
            std::vector<int> first, second;
            for (int i : ids) {
                const CRect& b = m_boxes[i];
                ((vertical ? b.left : b.top) < at ? first : second).push_back(i);
            }
            Cut(first, layout);
            Cut(second, layout);
            return;
        }
        MakeBlock(ids, layout);
    }

    void MakeBlock(const std::vector<int>& ids, SPageLayout& layout) {
        // Main components are near the letter height or taller; commas, dots and accents are
        // well below it and would make lines of their own.
        // Cores: the middle third of each letter-sized component, which stays inside the
        // line's x-height band whether the letter rises or descends.
        std::vector<int> main;
        for (int i : ids)
            if (m_boxes[i].Height() * 10 >= m_letter * 7) main.push_back(i);
        if (main.empty()) main = ids;
        std::vector<std::pair<int, int>> cores;
        for (int i : main) {
            const CRect& b = m_boxes[i];
            const int third = b.Height() / 3;
            cores.emplace_back(b.top + third, std::max(b.top + third + 1, b.bottom - third));
        }
        std::sort(cores.begin(), cores.end());
        std::vector<std::pair<int, int>> bands;
        for (const auto& c : cores) {
            if (!bands.empty() && c.first < bands.back().second)
                bands.back().second = std::max(bands.back().second, c.second);
            else
                bands.push_back(c);
        }
        // Every component joins the band nearest to its middle.
        std::vector<std::vector<int>> members(bands.size());
        std::vector<char> isMain(m_boxes.size(), 0);
        for (int i : main) isMain[i] = 1;
        for (int i : ids) {
            const int mid = (m_boxes[i].top + m_boxes[i].bottom) / 2;
            std::size_t best = 0;
            int bestDistance = -1;
            for (std::size_t k = 0; k < bands.size(); ++k) {
                const int d = mid < bands[k].first ? bands[k].first - mid
                              : mid >= bands[k].second ? mid - bands[k].second + 1 : 0;
                if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = k;
            }
            members[best].push_back(i);
        }
        SLayoutBlock block;
        for (const auto& line : members) {
            SLayoutLine l;
            std::vector<int> bottoms;
            int top = m_height;
            for (int i : line) {
                const CRect& b = m_boxes[i];
                l.box.UnionRect(l.box, b);
                if (isMain[i]) {
                    bottoms.push_back(b.bottom);
                    top = std::min(top, b.top);
                }
            }
            l.base = Median(bottoms);
            l.top = top;
            l.left = l.box.left;
            l.right = l.box.right;
            block.lines.push_back(l);
        }
        // Bands reach a little beyond the ink, but not into the ink of the neighbour lines.
        for (std::size_t k = 0; k < block.lines.size(); ++k) {
            SLayoutLine& l = block.lines[k];
            const int pad = std::max(1, (l.base - l.top) / 6);
            l.upper = std::max(0, l.box.top - pad);
            l.lower = std::min(m_height, l.box.bottom + pad);
            if (k > 0) l.upper = std::max(l.upper, std::min(l.box.top, block.lines[k - 1].box.bottom));
            if (k + 1 < block.lines.size())
                l.lower = std::min(l.lower, std::max(l.box.bottom, block.lines[k + 1].box.top));
            block.box.UnionRect(block.box, CRect(l.left, l.upper, l.right, l.lower));
        }
        layout.blocks.push_back(std::move(block));
    }

    std::vector<CRect> m_boxes;
    int m_width, m_height;
    int m_letter;  // the median component height
};

}  // namespace

SPageLayout FindLayout(std::vector<Mrw::CRect> components, int width, int height, int resolution) {
    return CLayoutFinder(std::move(components), width, height, resolution).Find();
}

long MaxComponents(int width, int height) {
    const long long pixels = static_cast<long long>(std::max(width, 0)) * std::max(height, 0);
    return static_cast<long>(std::clamp<long long>(pixels / 100, 20000, 2000000));
}

SPageLayout FindLayout(Pix* bits, int resolution) {
    if (!bits || pixGetDepth(bits) != 1) throw CHostError("the page's components cannot be found: not a bilevel image");
    const int width = pixGetWidth(bits), height = pixGetHeight(bits);
    // Counted in strips first, so that a page of noise is refused before its labelling takes
    // memory in proportion to its components (a component that crosses a strip's edge counts
    // in both, which only makes the count safer).
    const long limit = MaxComponents(width, height);
    constexpr int kStripRows = 256;
    long count = 0;
    for (int top = 0; top < height && count <= limit; top += kStripRows) {
        BOX* rect = boxCreate(0, top, width, std::min(kStripRows, height - top));
        Pix* strip = rect ? pixClipRectangle(bits, rect, nullptr) : nullptr;
        boxDestroy(&rect);
        l_int32 n = 0;
        const bool counted = strip && pixCountConnComp(strip, 8, &n) == 0;
        pixDestroy(&strip);
        if (!counted) throw CHostError("the page's components cannot be counted (out of memory?)");
        count += n;
    }
    if (count > limit)
        throw CHostError("the page holds more than " + std::to_string(limit) +
                         " separate specks of ink, more than a page of text of its size; it looks like noise or a "
                         "halftone picture");
    BOXA* boxa = pixConnCompBB(bits, 8);
    if (!boxa) throw CHostError("the page's components cannot be found (out of memory?)");
    const int n = boxaGetCount(boxa);
    std::vector<Mrw::CRect> boxes;
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h) != 0) {
            boxaDestroy(&boxa);
            throw CHostError("the page's components cannot be read");
        }
        boxes.emplace_back(x, y, x + w, y + h);
    }
    boxaDestroy(&boxa);
    return FindLayout(std::move(boxes), width, height, resolution);
}
