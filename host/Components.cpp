// Run-based labelling with union-find over provisional labels.
#include "host/Components.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <string>

#include "host/HostError.h"

namespace {

// Turns each packed pixel row into half-open runs of black and links them to the runs of the row
// above, gathering a box and pixel count per connected component. FindComponents drives it top to
// bottom: RowRuns extracts a row, the ink grid is filled from the same runs, and CLabels creates,
// extends or merges labels. A run's label may later stop being a root, so it is resolved through
// Find before its totals are used.
struct SRun {
    int start, end;  // [start, end)
    int label;
};

// The runs of one packed row (32-bit words, most significant bit first, 1 black).
void RowRuns(const l_uint32* row, int width, std::vector<SRun>& runs) {
    runs.clear();
    const int words = (width + 31) / 32;
    int start = -1;
    for (int w = 0; w < words; ++w) {
        l_uint32 word = row[w];
        // Clears the padding bits past the page's right edge; for width 40 the second word keeps
        // only its top 8 bits.
        if (w == words - 1 && (width & 31)) word &= ~l_uint32(0) << (32 - (width & 31));
        if (start < 0 && word == 0) continue;
        if (start >= 0 && word == ~l_uint32(0)) continue;
        for (int b = 0; b < 32; ++b) {
            const bool black = (word >> (31 - b)) & 1;
            const int x = w * 32 + b;
            if (black && start < 0) {
                start = x;
            } else if (!black && start >= 0) {
                runs.push_back({start, x, -1});
                start = -1;
            }
        }
    }
    // Reached when a run touches the right edge and width is a multiple of 32; otherwise a cleared
    // padding bit has already closed it at width.
    if (start >= 0) runs.push_back({start, width, -1});
}

// Box and pixel totals are current only at roots; a merged label keeps stale ones.
class CLabels {
public:
    int Add(int x0, int x1, int y) {
        const int id = int(m_parent.size());
        m_parent.push_back(id);
        m_box.push_back(Mrw::CRect(x0, y, x1, y + 1));
        m_pixels.push_back(x1 - x0);
        return id;
    }
    int Find(int a) {
        while (m_parent[a] != a) a = m_parent[a] = m_parent[m_parent[a]];
        return a;
    }
    int Union(int a, int b) {
        a = Find(a), b = Find(b);
        if (a == b) return a;
        // The smaller id stays root, so Components lists components in the order their first runs
        // were added.
        if (b < a) std::swap(a, b);
        m_parent[b] = a;
        m_box[a].UnionRect(m_box[a], m_box[b]);
        m_pixels[a] += m_pixels[b];
        return a;
    }
    void Extend(int a, int x0, int x1, int y) {
        a = Find(a);
        m_box[a].UnionRect(m_box[a], Mrw::CRect(x0, y, x1, y + 1));
        m_pixels[a] += x1 - x0;
    }
    std::vector<SComponent> Components() {
        std::vector<SComponent> out;
        for (int i = 0; i < int(m_parent.size()); ++i)
            if (m_parent[i] == i) out.push_back({m_box[i], m_pixels[i]});
        return out;
    }

private:
    std::vector<int> m_parent;
    std::vector<Mrw::CRect> m_box;
    std::vector<std::int64_t> m_pixels;
};

}  // namespace

std::int64_t MaxPageRuns(int width, int height) {
    // Widening before the product avoids int overflow; a negative side counts as 0 and yields the
    // 40000 floor.
    const std::int64_t pixels = std::int64_t(std::max(width, 0)) * std::max(height, 0);
    return std::clamp<std::int64_t>(pixels / 3, 40'000, 6'000'000);
}

SPageComponents FindComponents(Pix* bits, int cell) {
    SPageComponents page;
    if (!bits || pixGetDepth(bits) != 1) throw CHostError("the layout needs a bilevel image");
    page.width = pixGetWidth(bits);
    page.height = pixGetHeight(bits);
    page.cell = std::max(1, cell);
    page.cellsX = (page.width + page.cell - 1) / page.cell;
    page.cellsY = (page.height + page.cell - 1) / page.cell;
    page.ink.assign(std::size_t(page.cellsX) * page.cellsY, 0);
    const l_uint32* data = pixGetData(bits);
    const int wpl = pixGetWpl(bits);
    if (!data) throw CHostError("the page image has no pixels");

    CLabels labels;
    std::vector<SRun> above, here;
    std::int64_t total = 0;
    const std::int64_t limit = MaxPageRuns(page.width, page.height);
    for (int y = 0; y < page.height; ++y) {
        RowRuns(data + std::size_t(y) * wpl, page.width, here);
        total += std::int64_t(here.size());
        // Checked before the row is labelled, which also keeps label ids well within int.
        if (total > limit)
            throw CHostError("the page holds more than " + std::to_string(limit) +
                             " runs of black pixels, more than a page of text or halftone of its size; it looks "
                             "like noise");
        std::int32_t* inkRow = page.ink.data() + std::size_t(y / page.cell) * page.cellsX;
        std::size_t k = 0;  // the first run above that may touch the current one
        for (SRun& r : here) {
            for (int x = r.start; x < r.end;) {
                const int c = x / page.cell;
                // Splits the run at cell borders: with cell 8, [5, 20) adds 3, 8 and 4 pixels to
                // cells 0, 1 and 2.
                const int next = std::min(r.end, (c + 1) * page.cell);
                inkRow[c] += next - x;
                x = next;
            }
            while (k < above.size() && above[k].end < r.start) ++k;  // ends before the corner
            int label = -1;
            // Ends are exclusive, so equality means a corner: [10, 20) above joins [5, 10) here. j
            // scans from k without moving it, because one run above may also touch the next run
            // here.
            for (std::size_t j = k; j < above.size() && above[j].start <= r.end; ++j)
                label = label < 0 ? labels.Find(above[j].label) : labels.Union(label, above[j].label);
            if (label < 0) {
                r.label = labels.Add(r.start, r.end, y);
            } else {
                labels.Extend(label, r.start, r.end, y);
                r.label = label;
            }
        }
        // The labelled row becomes the one above; RowRuns clears the other vector before refilling
        // it.
        std::swap(above, here);
    }
    page.components = labels.Components();
    return page;
}
