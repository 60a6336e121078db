// Blocks by recursive white-gap cuts and lines by the cores of letter-sized components, after
// separators, pictures and noise are taken out.
#include "host/Layout.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <iterator>
#include <numeric>

#include "host/Components.h"

namespace {

using Mrw::CRect;

int Median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

int MidY(const CRect& b) { return (b.top + b.bottom) / 2; }
int MidX(const CRect& b) { return (b.left + b.right) / 2; }

// The white gaps across the boxes along one axis, widest first: the start and the length of
// each gap between merged extents.
struct SGap {
    int at = 0, length = 0;
};
// ids are in the order of the boxes' starts along the axis, so that no cut sorts them again.
std::vector<SGap> Gaps(const std::vector<CRect>& boxes, const std::vector<int>& ids, bool vertical) {
    std::vector<SGap> gaps;
    if (ids.empty()) return gaps;
    auto start = [&](int i) { return vertical ? boxes[i].left : boxes[i].top; };
    auto stop = [&](int i) { return vertical ? boxes[i].right : boxes[i].bottom; };
    int end = stop(ids[0]);
    for (std::size_t k = 1; k < ids.size(); ++k) {
        if (start(ids[k]) > end) gaps.push_back({end, start(ids[k]) - end});
        end = std::max(end, stop(ids[k]));
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const SGap& a, const SGap& b) { return a.length > b.length; });
    return gaps;
}

// Merges sorted intervals that overlap; the result is sorted.
std::vector<std::pair<int, int>> MergeIntervals(std::vector<std::pair<int, int>> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// The middle third of a letter: it stays inside the line's x-height band whether the letter
// rises or descends.
std::pair<int, int> Core(const CRect& b) {
    const int third = b.Height() / 3;
    return {b.top + third, std::max(b.top + third + 1, b.bottom - third)};
}

class CLayoutFinder {
public:
    CLayoutFinder(std::vector<SComponent> components, int width, int height, int resolution,
                  const std::vector<std::int32_t>& ink, int cell, int cellsX)
        : m_width(width), m_height(height), m_resolution(std::max(1, resolution)) {
        const CRect page(0, 0, width, height);
        for (SComponent& c : components) {
            CRect b;
            if (!b.IntersectRect(c.box, page)) continue;
            m_boxes.push_back(b);
            m_pixels.push_back(std::clamp<std::int64_t>(c.pixels, 1, std::int64_t(b.Width()) * b.Height()));
        }
        m_letter = LetterHeight();
        if (m_letter > 0) {
            Classify();
            if (!ink.empty() && cell > 0 && cellsX > 0) FindDarkAreas(ink, cell, cellsX);
            RemovePictureContents();
        }
    }

    SPageLayout Find() {
        SPageLayout layout;
        layout.letter = m_letter;
        layout.separators = m_separators;
        layout.pictures = m_pictures;
        if (m_letter == 0) return layout;
        // Blocks are cut by what is large enough to be read; specks follow the block they
        // lie in.
        std::vector<int> ids, specks;
        for (int i = 0; i < int(m_boxes.size()); ++i) {
            if (m_kind[i] == Text) ids.push_back(i);
            if (m_kind[i] == Speck) specks.push_back(i);
        }
        std::vector<std::vector<int>> blocks;
        SIds all{ids, ids};
        std::sort(all.byLeft.begin(), all.byLeft.end(), [&](int a, int b) { return LeftBefore(a, b); });
        std::sort(all.byTop.begin(), all.byTop.end(), [&](int a, int b) { return TopBefore(a, b); });
        Cut(all, blocks);
        std::vector<CRect> blockBoxes;
        for (const auto& b : blocks) {
            CRect box;
            for (int i : b) box.UnionRect(box, m_boxes[i]);
            blockBoxes.push_back(box);
        }
        for (int i : specks) {
            const CRect& s = m_boxes[i];
            for (std::size_t k = 0; k < blocks.size(); ++k) {
                CRect grown(blockBoxes[k].left - m_letter, blockBoxes[k].top - m_letter,
                            blockBoxes[k].right + m_letter, blockBoxes[k].bottom + m_letter);
                if (grown.left <= MidX(s) && MidX(s) < grown.right && grown.top <= MidY(s) && MidY(s) < grown.bottom) {
                    blocks[k].push_back(i);
                    break;
                }
            }
        }
        for (const auto& b : blocks) MakeBlock(b, layout);
        return layout;
    }

private:
    enum EKind : char { Text, Speck, Noise, Separator, Picture };

    // The median height of the components that may be letters: not specks, not rules, not
    // taller than a third of an inch.
    int LetterHeight() const {
        const int low = std::max(4, m_resolution / 60), high = std::max(low + 1, m_resolution / 3);
        std::vector<int> heights;
        for (const CRect& b : m_boxes)
            if (b.Height() >= low && b.Height() <= high && b.Width() <= 3 * b.Height()) heights.push_back(b.Height());
        return Median(heights);
    }

    void Classify() {
        const int L = m_letter;
        const int thin = std::max(2, L / 3);
        m_kind.assign(m_boxes.size(), Text);
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            const CRect& b = m_boxes[i];
            const int w = b.Width(), h = b.Height();
            const std::int64_t area = std::int64_t(w) * h;
            const bool touchesEdge = b.left <= 1 || b.top <= 1 || b.right >= m_width - 1 || b.bottom >= m_height - 1;
            if ((w >= 8 * L && h <= thin) || (h >= 8 * L && w <= thin)) {
                m_kind[i] = Separator;  // a rule
            } else if (touchesEdge && (w >= 4 * L || h >= 4 * L)) {
                m_kind[i] = Separator;  // a black border of the scan
            } else if (w >= 4 * L && h >= 4 * L) {
                // Large: a frame around text when it is mostly white inside, else a picture.
                m_kind[i] = m_pixels[i] * 25 < area ? Separator : Picture;
            } else if (h >= 6 * L || w >= 20 * L) {
                m_kind[i] = Picture;  // a tall ornament or a long drawn line of a figure
            } else if (h * 4 < L && w * 4 < L) {
                m_kind[i] = m_pixels[i] <= 2 && L >= 12 ? Noise : Speck;
            }
            if (m_kind[i] == Separator) m_separators.push_back(b);
            if (m_kind[i] == Picture) m_pictures.push_back(b);
        }
    }

    // Cells of the density grid that are dark (ink over 45 % of the cell) or busy (the centres
    // of many components: a halftone or a dither) make pictures where enough of them touch;
    // a component whose centre falls in such a cell is part of the picture. Cells are judged
    // one by one, not by the box of their group, so that a black border around the page does
    // not swallow the text it surrounds.
    void FindDarkAreas(const std::vector<std::int32_t>& ink, int cell, int cellsX) {
        const int cellsY = int(ink.size()) / cellsX;
        auto cellOf = [&](const CRect& b) {
            return std::size_t(std::min(cellsY - 1, MidY(b) / cell)) * cellsX + std::min(cellsX - 1, MidX(b) / cell);
        };
        std::vector<int> centres(ink.size(), 0);
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
            if (m_kind[i] != Separator) ++centres[cellOf(m_boxes[i])];
        // A cell of text holds a few letters; a cell of a halftone screen dozens of dots.
        const double letters = double(cell) / std::max(1, m_letter);
        const int busy = std::max(12, int(6 * letters * letters));
        std::vector<char> mark(ink.size(), 0);
        for (int cy = 0; cy < cellsY; ++cy)
            for (int cx = 0; cx < cellsX; ++cx) {
                const std::size_t k = std::size_t(cy) * cellsX + cx;
                const int w = std::min(cell, m_width - cx * cell), h = std::min(cell, m_height - cy * cell);
                mark[k] = std::int64_t(ink[k]) * 100 > std::int64_t(45) * w * h || centres[k] >= busy;
            }
        // Groups of marked cells, 8-connected; small groups are bold letters, not pictures.
        std::vector<int> stack, group;
        for (std::size_t start = 0; start < mark.size(); ++start) {
            if (mark[start] != 1) continue;
            CRect box;
            stack.assign(1, int(start));
            group.clear();
            mark[start] = 2;
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                group.push_back(k);
                const int cx = k % cellsX, cy = k / cellsX;
                box.UnionRect(box, CRect(cx * cell, cy * cell, std::min(m_width, (cx + 1) * cell),
                                         std::min(m_height, (cy + 1) * cell)));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= cellsX || ny >= cellsY) continue;
                        const std::size_t n = std::size_t(ny) * cellsX + nx;
                        if (mark[n] == 1) mark[n] = 2, stack.push_back(int(n));
                    }
            }
            const bool picture = group.size() >= 6 && box.Width() >= 3 * m_letter && box.Height() >= 3 * m_letter;
            for (int k : group) mark[k] = picture ? 3 : 4;
            if (picture) m_pictures.push_back(box);
            // A group that fills most of its box is a photograph: what stands in its lighter
            // parts belongs to it too. A black border around the page is a ring, not this.
            const int boxCells = ((box.Width() + cell - 1) / cell) * ((box.Height() + cell - 1) / cell);
            if (picture && group.size() * 2 >= std::size_t(boxCells)) m_solid.push_back(box);
        }
        // Text stands on paper: what stands among mostly black cells is a dark area's detail,
        // the edge of a neighbour page or the scanner's shadow.
        auto darkAround = [&](std::size_t k) {
            const int cx = int(k % cellsX), cy = int(k / cellsX);
            std::int64_t black = 0, all = 0;
            for (int y = std::max(0, cy - 1); y <= std::min(cellsY - 1, cy + 1); ++y)
                for (int x = std::max(0, cx - 1); x <= std::min(cellsX - 1, cx + 1); ++x) {
                    black += ink[std::size_t(y) * cellsX + x];
                    all += std::int64_t(std::min(cell, m_width - x * cell)) * std::min(cell, m_height - y * cell);
                }
            return black * 100 >= all * 40;
        };
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            if (m_kind[i] != Text && m_kind[i] != Speck) continue;
            const std::size_t k = cellOf(m_boxes[i]);
            if (mark[k] == 3 || darkAround(k)) m_kind[i] = Picture;
        }
    }

    static bool Inside(const CRect& b, const CRect& p) {
        return p.left <= MidX(b) && MidX(b) < p.right && p.top <= MidY(b) && MidY(b) < p.bottom;
    }

    // What stands inside a picture component is part of it: the labels of a map, for example.
    // A frame is a picture too when it holds drawn lines (several components far larger than a
    // letter) rather than text.
    void RemovePictureContents() {
        const int L = m_letter;
        for (std::size_t f = 0; f < m_boxes.size(); ++f) {
            if (m_kind[f] != Separator || m_boxes[f].Width() < 4 * L || m_boxes[f].Height() < 4 * L) continue;
            // Drawn lines are large both ways (a dash or a rule inside a frame is not), and a
            // frame around a page of text holds far more letters than drawings.
            const int thin = std::max(2, L / 3);
            int drawn = 0, letters = 0;
            for (std::size_t i = 0; i < m_boxes.size(); ++i) {
                const CRect& b = m_boxes[i];
                if (i == f || m_kind[i] == Separator || !Inside(b, m_boxes[f])) continue;
                if ((b.Width() >= 3 * L || b.Height() >= 3 * L) && std::min(b.Width(), b.Height()) > thin)
                    ++drawn;
                else if (b.Height() * 2 >= L && b.Height() <= 2 * L)
                    ++letters;
            }
            if (drawn >= 3 && letters < 40 * drawn && m_boxes[f].left > 1 && m_boxes[f].top > 1 && m_boxes[f].right < m_width - 1 &&
                m_boxes[f].bottom < m_height - 1) {
                m_kind[f] = Picture;
                m_pictures.push_back(m_boxes[f]);
                m_separators.erase(std::find(m_separators.begin(), m_separators.end(), m_boxes[f]));
            }
        }
        std::vector<CRect> figures = m_solid;
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
            if (m_kind[i] == Picture && m_boxes[i].Width() >= 4 * L && m_boxes[i].Height() >= 4 * L)
                figures.push_back(m_boxes[i]);
        if (figures.empty()) return;
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            if (m_kind[i] != Text && m_kind[i] != Speck) continue;
            const CRect& b = m_boxes[i];
            for (const CRect& p : figures)
                if (Inside(b, p)) {
                    m_kind[i] = Picture;
                    break;
                }
        }
    }

    // The number of rows of letters among the boxes: merged cores of the letter-sized ones.
    int RowCount(const std::vector<int>& ids) const {
        std::vector<std::pair<int, int>> cores;
        for (int i : ids)
            if (m_boxes[i].Height() * 10 >= m_letter * 6) cores.push_back(Core(m_boxes[i]));
        return int(MergeIntervals(std::move(cores)).size());
    }

    void Split(const std::vector<int>& ids, bool vertical, int at, std::vector<int>& first,
               std::vector<int>& second) const {
        for (int i : ids) {
            const CRect& b = m_boxes[i];
            ((vertical ? b.left : b.top) < at ? first : second).push_back(i);
        }
    }

    int Extent(const std::vector<int>& ids, bool vertical) const {
        CRect box;
        for (int i : ids) box.UnionRect(box, m_boxes[i]);
        return vertical ? box.Width() : box.Height();
    }

    // The boxes of a part of the page in two orders: by their left sides and by their tops
    // (ties by index), kept through every cut, so that finding gaps needs no sort.
    struct SIds {
        std::vector<int> byLeft, byTop;
    };
    bool LeftBefore(int a, int b) const {
        return m_boxes[a].left != m_boxes[b].left ? m_boxes[a].left < m_boxes[b].left : a < b;
    }
    bool TopBefore(int a, int b) const {
        return m_boxes[a].top != m_boxes[b].top ? m_boxes[a].top < m_boxes[b].top : a < b;
    }
    std::vector<SIds> SplitAt(const SIds& ids, bool vertical, const std::vector<int>& cuts) const {
        std::vector<std::vector<int>> left = SplitAt(ids.byLeft, vertical, cuts), top = SplitAt(ids.byTop, vertical, cuts);
        std::vector<SIds> pieces(left.size());
        for (std::size_t k = 0; k < left.size(); ++k) pieces[k] = {std::move(left[k]), std::move(top[k])};
        return pieces;
    }

    // The boxes split at the given cut positions (ascending): piece k holds what starts before
    // cuts[k] and at or after cuts[k - 1].
    std::vector<std::vector<int>> SplitAt(const std::vector<int>& ids, bool vertical, const std::vector<int>& cuts) const {
        std::vector<std::vector<int>> pieces(cuts.size() + 1);
        for (int i : ids) {
            const int at = vertical ? m_boxes[i].left : m_boxes[i].top;
            pieces[std::upper_bound(cuts.begin(), cuts.end(), at) - cuts.begin()].push_back(i);
        }
        return pieces;
    }

    bool ColumnOfText(const std::vector<int>& ids) const {
        return RowCount(ids) >= 2 && Extent(ids, true) >= 3 * m_letter;
    }

    // Columns whose gutter a caption, a heading or a figure's label crosses: the gutter is white
    // over most of the block's height, with text on both sides. The block is cut above and
    // below what crosses it, so that the columns come apart in the parts above and below.
    bool CutAroundGutterCrossing(const SIds& set, std::vector<SIds>& bands) const {
        const std::vector<int>& ids = set.byLeft;
        const int L = m_letter;
        CRect box;
        for (int i : ids) box.UnionRect(box, m_boxes[i]);
        if (box.Width() < 8 * L || box.Height() < 8 * L || ids.size() < 20) return false;
        std::vector<std::int64_t> cover(std::size_t(box.Width()) + 1, 0);
        for (int i : ids) {
            const CRect& b = m_boxes[i];
            cover[b.left - box.left] += b.Height();
            cover[b.right - box.left] -= b.Height();
        }
        for (std::size_t x = 1; x < cover.size(); ++x) cover[x] += cover[x - 1];
        const std::int64_t low = box.Height() * 15 / 100;
        // Of the runs of nearly white columns away from the block's sides, wide enough for a
        // gutter, the one whose ink is least.
        int bestAt = -1, bestLength = 0;
        std::int64_t bestInk = 0;
        for (int x = 3 * L; x < box.Width() - 3 * L;) {
            if (cover[x] > low) {
                ++x;
                continue;
            }
            int end = x;
            std::int64_t ink = 0;
            while (end < box.Width() - 3 * L && cover[end] <= low) ink = std::max(ink, cover[end++]);
            if (end - x >= (3 * L + 1) / 2 && (bestAt < 0 || ink < bestInk)) bestLength = end - x, bestAt = x, bestInk = ink;
            x = end;
        }
        if (bestAt < 0 || bestLength * 2 < 3 * L) return false;
        // The run's edges may hold the ends of ragged lines; what crosses its middle third
        // crosses the gutter.
        const int from = box.left + bestAt + bestLength / 3, to = box.left + bestAt + bestLength - bestLength / 3;
        std::vector<int> left, right;
        int top = box.bottom, bottom = box.top;
        std::size_t crossing = 0;
        for (int i : ids) {
            const CRect& b = m_boxes[i];
            if (b.right <= from) {
                left.push_back(i);
            } else if (b.left >= to) {
                right.push_back(i);
            } else {
                ++crossing;
                top = std::min(top, b.top);
                bottom = std::max(bottom, b.bottom);
            }
        }
        if (crossing == 0 || crossing * 5 > ids.size() || !ColumnOfText(left) || !ColumnOfText(right)) return false;
        bands.assign(3, {});
        // A box that reaches into the crossing rows belongs to them: the letters of the line
        // that crosses rise above the crossing ones (a capital or an ascender beside the
        // short letters in the gutter) and must not join the rows above it.
        auto band = [&](int i) {
            const CRect& b = m_boxes[i];
            return b.bottom <= top ? 0 : b.top < bottom ? 1 : 2;
        };
        for (int i : set.byLeft) bands[band(i)].byLeft.push_back(i);
        for (int i : set.byTop) bands[band(i)].byTop.push_back(i);
        // What crosses the whole height cannot be cut around.
        if (bands[0].byLeft.empty() && bands[2].byLeft.empty()) return false;
        bands.erase(std::remove_if(bands.begin(), bands.end(), [](const SIds& b) { return b.byLeft.empty(); }),
                    bands.end());
        return true;
    }

    // Splits at a white gap that is wide enough, the wider of the best column and row cuts
    // first, and makes a block of what cannot be split. A column gap separates columns only
    // where both sides hold several rows of text and neither is a narrow strip (the numerals of
    // a list, a letter-spaced heading's words stay with their line), unless it is very wide.
    // Gaps as wide as the chosen one are cut at the same time: a page of many equal columns or
    // rows is split in one step, not one column a level.
    // The median height of the boxes' letters, those near the page's letter height or above.
    int LocalLetter(const std::vector<int>& ids) const {
        std::vector<int> heights;
        heights.reserve(ids.size());
        for (int i : ids)
            if (m_boxes[i].Height() * 2 >= m_letter && m_boxes[i].Width() <= 3 * m_boxes[i].Height())
                heights.push_back(m_boxes[i].Height());
        return Median(std::move(heights));
    }

    void Cut(const SIds& set, std::vector<std::vector<int>>& blocks) const {
        const std::vector<int>& ids = set.byLeft;
        if (ids.empty()) return;
        // Gaps are judged by the letters at hand: the words of a large heading stand wider
        // apart than the columns of the text.
        const int L = std::max(m_letter, LocalLetter(ids));
        SGap column, row;
        const std::vector<SGap> columnGaps = Gaps(m_boxes, ids, true);
        // A block of one row of text has no columns, short of a very wide gap; of the others,
        // the widest few gaps are tried, which keeps a page of noise from costing a check of
        // every gap between its specks.
        int tries = RowCount(ids) >= 2 ? 8 : 0;
        for (const SGap& g : columnGaps) {
            if (g.length * 2 < L * 3) break;
            if (g.length >= 4 * L) {
                column = g;
                break;
            }
            if (tries-- <= 0) continue;
            std::vector<int> a, b;
            Split(ids, true, g.at, a, b);
            if (ColumnOfText(a) && ColumnOfText(b)) {
                column = g;
                break;
            }
        }
        const std::vector<SGap> rows = Gaps(m_boxes, set.byTop, false);
        if (!rows.empty() && rows[0].length * 5 >= L * 6) row = rows[0];
        if (column.length == 0 && row.length == 0) {
            std::vector<SIds> bands;
            if (CutAroundGutterCrossing(set, bands)) {
                for (const SIds& band : bands) Cut(band, blocks);
            } else {
                blocks.push_back(ids);
            }
            return;
        }
        // Rows first where both are as wide: a grid of equal gaps is then cut into its rows at
        // once, not a column at a time.
        const bool vertical = column.length > row.length;
        const SGap chosen = vertical ? column : row;
        std::vector<int> cuts;
        for (const SGap& g : vertical ? columnGaps : rows)
            if (g.length == chosen.length) cuts.push_back(g.at);
        std::sort(cuts.begin(), cuts.end());
        std::vector<SIds> pieces = SplitAt(set, vertical, cuts);
        if (vertical && chosen.length < 4 * L) {
            // Each further cut must leave columns of text on both sides; the chosen one did.
            // Judged on the pieces as cut, so that the work stays linear.
            std::vector<char> text(pieces.size());
            for (std::size_t k = 0; k < pieces.size(); ++k) text[k] = ColumnOfText(pieces[k].byLeft);
            std::vector<SIds> kept(1, std::move(pieces[0]));
            for (std::size_t k = 0; k < cuts.size(); ++k) {
                if (cuts[k] == chosen.at || (text[k] && text[k + 1])) {
                    kept.push_back(std::move(pieces[k + 1]));
                    continue;
                }
                // Joined again: the left sides follow on, the tops are merged.
                SIds& into = kept.back();
                const SIds& next = pieces[k + 1];
                into.byLeft.insert(into.byLeft.end(), next.byLeft.begin(), next.byLeft.end());
                std::vector<int> tops;
                tops.reserve(into.byTop.size() + next.byTop.size());
                std::merge(into.byTop.begin(), into.byTop.end(), next.byTop.begin(), next.byTop.end(),
                           std::back_inserter(tops), [&](int a, int b) { return TopBefore(a, b); });
                into.byTop = std::move(tops);
            }
            pieces = std::move(kept);
        }
        for (const SIds& piece : pieces) Cut(piece, blocks);
    }

    void MakeBlock(const std::vector<int>& ids, SPageLayout& layout) const {
        // The block's own letter size: a heading's letters are larger than the page's.
        std::vector<int> heights;
        for (int i : ids)
            if (m_kind[i] == Text) heights.push_back(m_boxes[i].Height());
        const int letter = std::max(1, Median(heights));
        // Main components are near the letter height; commas, dots, accents and broken
        // descenders are well below it and brackets or drop capitals well above.
        std::vector<int> main;
        for (int i : ids) {
            const int h = m_boxes[i].Height();
            if (m_kind[i] == Text && h * 10 >= letter * 7 && h * 2 <= letter * 5) main.push_back(i);
        }
        // A block whose letters are far smaller than the page's is a scatter of specks.
        if (main.empty() || letter * 2 < m_letter) return;
        // A narrow scrap at the page's edge is the neighbour page or the scanner's shadow.
        CRect box;
        for (int i : ids) box.UnionRect(box, m_boxes[i]);
        const int margin = 3 * m_letter;
        if (box.Width() < 3 * m_letter && (box.left < margin || box.right > m_width - margin)) return;
        std::vector<std::pair<int, int>> cores;
        for (int i : main) cores.push_back(Core(m_boxes[i]));
        const std::vector<std::pair<int, int>> bands = MergeIntervals(std::move(cores));
        std::vector<CRect> bandBoxes(bands.size());
        std::vector<char> isMain(m_boxes.size(), 0);
        for (int i : main) isMain[i] = 1;
        std::vector<std::vector<int>> members(bands.size());
        std::vector<char> alive(bands.size(), 1);
        auto nearest = [&](const CRect& b, int& distance) {
            const int mid = MidY(b);
            std::size_t best = 0;
            distance = -1;
            for (std::size_t k = 0; k < bands.size(); ++k) {
                if (!alive[k]) continue;
                const int d = mid < bands[k].first ? bands[k].first - mid
                              : mid >= bands[k].second ? mid - bands[k].second + 1 : 0;
                if (distance < 0 || d < distance) distance = d, best = k;
            }
            return best;
        };
        for (int i : main) {
            int d;
            const std::size_t k = nearest(m_boxes[i], d);
            members[k].push_back(i);
            bandBoxes[k].UnionRect(bandBoxes[k], m_boxes[i]);
        }
        // A band of one or two small components next to a line is punctuation or a broken
        // descender of that line (commas, the tail of a g), not a line of its own.
        for (std::size_t k = 0; k < bands.size(); ++k) {
            if (members[k].size() > 2) continue;
            bool small = true;
            for (int i : members[k]) small = small && m_boxes[i].Height() < letter;
            if (!small) continue;
            alive[k] = 0;
            int d;
            const std::size_t to = nearest(bandBoxes[k], d);
            if (d < 0 || d > letter) {
                alive[k] = 1;
                continue;
            }
            for (int i : members[k]) {
                isMain[i] = 0;
                members[to].push_back(i);
            }
            members[k].clear();
        }
        // Bands that share much of their height are one line: the broken-off descenders of a
        // line, or old-style figures and small capitals standing at different heights.
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t k = 0; k < bands.size() && !merged; ++k) {
                if (!alive[k] || members[k].empty()) continue;
                for (std::size_t j = k + 1; j < bands.size() && !merged; ++j) {
                    if (!alive[j] || members[j].empty()) continue;
                    const CRect &a = bandBoxes[k], &b = bandBoxes[j];
                    const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                    const int gapX = std::max(a.left, b.left) - std::min(a.right, b.right);
                    if (overlap * 5 < std::min(a.Height(), b.Height()) * 2 || gapX > 3 * letter) continue;
                    const std::size_t into = a.Height() >= b.Height() ? k : j, from = into == k ? j : k;
                    // The base and top stay those of the taller band's letters.
                    for (int i : members[from]) isMain[i] = 0;
                    members[into].insert(members[into].end(), members[from].begin(), members[from].end());
                    members[from].clear();
                    bandBoxes[into].UnionRect(bandBoxes[into], bandBoxes[from]);
                    alive[from] = 0;
                    merged = true;
                }
            }
        }
        // The rest joins the line it stands in or next to; what is far from every line is noise.
        for (int i : ids) {
            if (isMain[i] || std::find(main.begin(), main.end(), i) != main.end()) continue;
            const CRect& b = m_boxes[i];
            int d;
            const std::size_t k = nearest(b, d);
            const CRect& line = bandBoxes[k];
            const int gapX = b.right <= line.left ? line.left - b.right : b.left >= line.right ? b.left - line.right : 0;
            if (d <= letter && gapX <= 3 * letter) members[k].push_back(i);
        }
        // A letter is neither a sliver nor a thin stroke across white: pieces of a broken frame
        // line, a stamp showing through the paper or a scratch make no line without one.
        auto letterLike = [&](int i) {
            const CRect& b = m_boxes[i];
            const std::int64_t area = std::int64_t(b.Width()) * b.Height();
            return b.Width() * 5 >= m_letter && b.Height() <= 5 * b.Width() && b.Width() * 2 <= 5 * b.Height() &&
                   m_pixels[i] * 100 >= area * 12;
        };
        SLayoutBlock block;
        for (const auto& line : members) {
            if (line.empty()) continue;
            bool letters = false;
            CRect extent;
            for (int i : line) {
                letters = letters || (isMain[i] && letterLike(i));
                extent.UnionRect(extent, m_boxes[i]);
            }
            if (!letters) continue;
            // A lone blot is smaller than a page number.
            if (line.size() <= 2 && extent.Width() < 3 * m_letter && extent.Height() * 10 < m_letter * 6) continue;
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
    std::vector<std::int64_t> m_pixels;
    std::vector<EKind> m_kind;
    std::vector<CRect> m_separators, m_pictures;
    std::vector<CRect> m_solid;  // dark areas that fill their box
    int m_width, m_height, m_resolution;
    int m_letter = 0;  // the page's letter height (0: nothing that looks like text)
};

}  // namespace

SPageLayout FindLayout(std::vector<SComponent> components, int width, int height, int resolution,
                       const std::vector<std::int32_t>& ink, int cell, int cellsX) {
    return CLayoutFinder(std::move(components), width, height, resolution, ink, cell, cellsX).Find();
}

SPageLayout FindLayout(const std::vector<Mrw::CRect>& boxes, int width, int height, int resolution) {
    std::vector<SComponent> components;
    components.reserve(boxes.size());
    for (const Mrw::CRect& b : boxes)
        if (!b.IsRectEmpty()) components.push_back({b, std::int64_t(b.Width()) * b.Height()});
    return FindLayout(std::move(components), width, height, resolution);
}

SPageLayout FindLayout(Pix* bits, int resolution) {
    const int cell = std::max(8, resolution / 10);
    SPageComponents page = FindComponents(bits, cell);
    return FindLayout(std::move(page.components), page.width, page.height, resolution, page.ink, page.cell,
                      page.cellsX);
}
