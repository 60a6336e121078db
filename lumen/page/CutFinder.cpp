#include "lumen/page/CutFinder.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

// The source and line numbers our internal errors are known by.
constexpr const char* kSource = "Lumen/Cutfind";
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// Running sums of a difference array, in place.
template <class T>
void PrefixSums(std::vector<T>& a, int w) {
    T s = 0;
    for (int x = 0; x < w; ++x) {
        s = T(s + a[size_t(x)]);
        a[size_t(x)] = s;
    }
}

// Difference marks of every run of one line: +1 at the start, -1 at end + endOffset.
void MarkLine(const uint32_t*& pos, std::vector<int32_t>& diff, int endOffset) {
    for (; *pos != RLE_LINE_END; ++pos) {
        diff[size_t(RLEStart(*pos))] += 1;
        diff[size_t(RLEEnd(*pos) + endOffset)] -= 1;
    }
    ++pos;
}

// Difference marks of the intervals where two lines differ: the boundaries of both lines
// merged, those they share cancelling (each line's boundaries strictly increase).
void MarkDifference(const uint32_t* a, const uint32_t* b, std::vector<int32_t>& diff) {
    int ia = 0, ib = 0;  // boundary index inside each line
    auto boundary = [](const uint32_t* line, int i) -> int {
        uint32_t w = line[i / 2];
        if (w == RLE_LINE_END) return 65535;
        return (i & 1) ? RLEEnd(w) : RLEStart(w);
    };
    int parity = 0;
    for (;;) {
        int va = boundary(a, ia), vb = boundary(b, ib);
        int v;
        if (va == vb) {
            if (va == 65535) break;
            ++ia;
            ++ib;
            continue;
        }
        if (va < vb) {
            v = va;
            ++ia;
        } else {
            v = vb;
            ++ib;
        }
        diff[size_t(v)] += parity == 0 ? 1 : -1;
        parity ^= 1;
    }
}

// One smoothing pass at distance m: a value above both neighbours at distance m is lowered
// to the higher of them; left neighbours are read after their own update.
template <class T>
void SmoothPass(std::vector<T>& a, int w, int m) {
    for (int i = 0; i < w; ++i) {
        T v = a[size_t(i)];
        if (i < m)
            v = std::min(v, a[size_t(i + m)]);
        else if (i < w - m)
            v = std::min(v, std::max(a[size_t(i - m)], a[size_t(i + m)]));
        else
            v = std::min(v, a[size_t(i - m)]);
        a[size_t(i)] = v;
    }
}

// The passes of level n in order; false when the line is too narrow to go on.
bool CollectPasses(int n, int w, std::vector<int>& out) {
    if (n < 1) return true;
    for (int m = n; m >= 1; m /= 2) {
        if (!CollectPasses(m / 2, w, out)) return false;
        if (w < 2 * m) return false;
        out.push_back(m);
    }
    return true;
}

// Kinds other than the finder's own count as inserted from outside.
bool IsInsertedKind(int kind) { return kind < CUT_VALLEY || kind > CUT_OUTLINE_DIP; }

}  // namespace

int CCutFinder::SmoothingLevel(int h) {
    int q = h / 32;
    if (q < 1) return 1;
    int n = 1;
    while (n <= q) n *= 2;
    return n;
}

std::vector<int> CCutFinder::SmoothingPasses(int n, int w) {
    std::vector<int> out;
    CollectPasses(n, w, out);
    return out;
}

CCutFinder::SThresholds CCutFinder::ComputeThresholds(int h) {
    SThresholds t;
    t.dense = (50 * (h + 1)) / 100;
    t.valleyMax = (100 * h + 50) / 100;
    t.dipReach = (30 * h + 50) / 100;
    t.dipRise = (20 * h + 50) / 100;
    t.near = std::max(3, h / 5);
    t.wideCeiling = (35 * h + 50) / 100;
    t.mergeDistance = std::max(3, h / 8);
    return t;
}

CCutFinder::CCutFinder(const CRLEImage& image, int h, int p, int rn, int rd)
    : m_image(image), m_h(h), m_p(p), m_rn(rn), m_rd(rd) {
    if (image.IsEmpty() || h <= 0 || rn <= 0 || rd <= 0) MRW_INTERNAL_ERROR();
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    m_t = ComputeThresholds(h);
    BuildProfiles();
    m_projection = m_rawProjection;
    m_top = m_rawTop;
    m_bottom = m_rawBottom;
    m_crossings = m_rawCrossings;
    Smooth();
}

void CCutFinder::BuildProfiles() {
    const int w = m_width, n = m_height;
    const size_t size = size_t(w) + 1;
    std::vector<int32_t> proj(size + 1, 0), links(size + 1, 0), top(size + 1, 0),
        bottom(size + 1, 0), cross(size + 1, 0);

    const uint32_t* data = m_image.GetRunData();
    const uint32_t* pos = data;
    for (int y = 0; y < n; ++y) MarkLine(pos, proj, 0);
    pos = data;
    for (int y = 0; y < n; ++y) {
        // Each run shortened by one pixel on the right: columns x with x + 1 black as well.
        for (; *pos != RLE_LINE_END; ++pos) {
            int s = RLEStart(*pos), e = RLEEnd(*pos);
            if (e - 1 > s) {
                links[size_t(s)] += 1;
                links[size_t(e - 1)] -= 1;
            }
        }
        ++pos;
    }

    // Line starts, for the walks over unions and pairs.
    std::vector<const uint32_t*> lines(size_t(n) + 1);
    pos = data;
    for (int y = 0; y < n; ++y) {
        lines[size_t(y)] = pos;
        pos = SkipRLELines(pos, 1);
    }
    // A union holds at most one run per two columns and its terminator.
    std::vector<uint32_t> u(size_t(w) / 2 + 2, RLE_LINE_END), v(size_t(w) / 2 + 2);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int32_t>& diff = pass == 0 ? top : bottom;
        u[0] = RLE_LINE_END;
        for (int k = 0; k < n; ++k) {
            int y = pass == 0 ? k : n - 1 - k;
            UniteRLELines(u.data(), lines[size_t(y)], v.data());
            u.swap(v);
            const uint32_t* q = u.data();
            MarkLine(q, diff, 0);
        }
    }
    for (int y = 0; y <= n; ++y) {
        const uint32_t* above = y == 0 ? g_EmptyRLELine : lines[size_t(y - 1)];
        const uint32_t* below = y == n ? g_EmptyRLELine : lines[size_t(y)];
        MarkDifference(above, below, cross);
    }

    auto finish16 = [&](std::vector<int32_t>& d, std::vector<int16_t>& out) {
        PrefixSums(d, w);
        out.assign(size, 0);
        for (int x = 0; x < w; ++x) out[size_t(x)] = int16_t(d[size_t(x)]);
    };
    finish16(proj, m_rawProjection);
    finish16(links, m_links);
    finish16(top, m_rawTop);
    finish16(bottom, m_rawBottom);
    PrefixSums(cross, w);
    m_rawCrossings.assign(size, 0);
    for (int x = 0; x < w; ++x) m_rawCrossings[size_t(x)] = cross[size_t(x)];
    // The last column has no right neighbour to be linked to.
    if (w > 0) m_links[size_t(w - 1)] = 0;
}

void CCutFinder::Smooth() {
    for (int m : SmoothingPasses(SmoothingLevel(m_h), m_width)) {
        SmoothPass(m_projection, m_width, m);
        SmoothPass(m_top, m_width, m);
        SmoothPass(m_bottom, m_width, m);
        SmoothPass(m_crossings, m_width, m);
    }
}

void CCutFinder::FindCuts() {
    m_cuts.SetSize(0);
    m_found.SetSize(0);
    m_kept.SetSize(0);
    m_rejected.SetSize(0);
    FindValleys();
    MergeValleys();
    m_group = 0;
    MakeValleyCuts();
    int h = m_h, height = m_height;
    MakeDipCuts(m_top.data(), (2 * h) / 3 + height - m_p);
    MakeDipCuts(m_bottom.data(), m_p - h / 3);
    MergeCuts();
}

void CCutFinder::FindValleys() {
    const int w = m_width;
    const int16_t* a = m_projection.data();
    for (int i = 1; i <= w;) {
        while (i < w && a[i] <= a[i - 1]) ++i;
        int v = a[i - 1];
        if (v <= m_t.valleyMax) {
            CCutValley c;
            c.right = i;
            c.value = v;
            c.left = i - 1;
            while (c.left > 0 && a[c.left - 1] == v) --c.left;
            int t = std::max(m_t.wideCeiling, m_t.dipRise + v);
            c.wideRight = c.right;
            while (c.wideRight < w && a[c.wideRight] <= t) ++c.wideRight;
            c.wideLeft = c.left;
            while (c.wideLeft > 0 && a[c.wideLeft - 1] <= t) --c.wideLeft;
            m_found.Add(c);
        }
        while (i < w && a[i] >= a[i - 1]) ++i;
        ++i;
    }
}

void CCutFinder::MergeValleys() {
    for (int k = 0; k < m_found.GetSize(); ++k) {
        const CCutValley& v = m_found[k];
        if (m_kept.IsEmpty()) {
            m_kept.Add(v);
            continue;
        }
        CCutValley& last = m_kept[m_kept.GetSize() - 1];
        if (v.wideRight >= last.wideLeft && last.wideRight >= v.wideLeft) {
            if (v.value < last.value) {
                m_rejected.Add(last);
                last = v;
            } else {
                m_rejected.Add(v);
            }
        } else {
            m_kept.Add(v);
        }
    }
    std::stable_sort(m_rejected.begin(), m_rejected.end(),
                     [](const CCutValley& a, const CCutValley& b) { return a.left < b.left; });
}

void CCutFinder::MakeValleyCuts() {
    const int16_t* a = m_projection.data();
    const int16_t* links = m_links.data();
    int r = 0;
    for (int k = 0; k < m_kept.GetSize(); ++k) {
        const CCutValley v = m_kept[k];
        for (; r < m_rejected.GetSize() && m_rejected[r].left <= v.wideLeft; ++r) {
            AddCut((m_rejected[r].left + m_rejected[r].right) / 2, CUT_VALLEY);
            ++m_group;
        }
        AddCut((v.left + v.right) / 2, CUT_VALLEY);
        // Two inked columns that no row joins, between joined ones.
        for (int c = v.wideLeft + 1; c < v.wideRight - 2; ++c)
            if (a[c] > 0 && a[c + 1] != 0 && links[c] == 0 && links[c - 1] > 0 && links[c + 1] > 0)
                AddCut(c + 1, CUT_VALLEY);
        if (v.value > 0) {
            AddCut(v.wideLeft + 1, CUT_VALLEY_BORDER);
            AddCut(v.wideRight - 1, CUT_VALLEY_BORDER);
            AddCut((v.wideLeft + v.wideRight) / 2, CUT_VALLEY_BORDER);
        } else {
            if (v.left - v.wideLeft > m_t.near) AddCut(v.wideLeft + 1, CUT_VALLEY_BORDER);
            if (v.wideRight - v.right > m_t.near) AddCut(v.wideRight - 1, CUT_VALLEY_BORDER);
        }
        ++m_group;
    }
    for (; r < m_rejected.GetSize(); ++r) {
        AddCut((m_rejected[r].left + m_rejected[r].right) / 2, CUT_VALLEY);
        ++m_group;
    }
}

void CCutFinder::MakeDipCuts(const int16_t* a, int floor) {
    const int w = m_width;
    int i = 1;
    for (;;) {
        while (i < w && a[i] >= a[i - 1]) ++i;
        if (i >= w) return;
        while (i < w && a[i] <= a[i - 1]) ++i;
        if (i >= w) return;
        int j = i - 1;
        while (j > 0 && a[j - 1] == a[i - 1]) --j;
        if (a[i - 1] >= floor) AddCut((j + i - 1) / 2, CUT_OUTLINE_DIP);
        ++m_group;
    }
}

bool CCutFinder::IsDip(int x) const {
    const int16_t* a = m_projection.data();
    int v = a[x];
    if (v > m_t.valleyMax) return false;
    bool right = false, left = false;
    for (int i = x; i < std::min(m_width, x + m_t.dipReach) && !right; ++i)
        right = a[i] - v > m_t.dipRise;
    for (int i = x; i > x - m_t.dipReach && i >= 0 && !left; --i) left = a[i] - v > m_t.dipRise;
    return left && right;
}

void CCutFinder::AddCut(int x, int kind) {
    if (x < 0 || x > m_width) Fail(502);
    if (x == 0 || x >= m_width - 1) return;
    if (m_crossings[size_t(x)] == 0) return;
    if (kind != CUT_OUTLINE_DIP && m_projection[size_t(x)] > m_t.dense && !IsDip(x)) return;
    // The vertical extent the two columns' ink shares, less h: near 0 inside a letter.
    int e = std::min(m_top[size_t(x - 1)], m_top[size_t(x)]) +
            std::min(m_bottom[size_t(x - 1)], m_bottom[size_t(x)]) - m_height - m_h;
    if (std::abs(e) <= m_h / 5 && m_crossings[size_t(x)] > 2) return;
    int r = RefineCut(x);
    CCut c;
    c.position = r;
    c.simple = (m_crossings[size_t(r)] <= 2 || m_projection[size_t(r)] <= 5) ? 1 : 0;
    c.group = m_group;
    c.kind = kind;
    m_cuts.Add(c);
}

int CCutFinder::SeamCost(int i) const {
    if (i <= 0 || i >= m_width) Fail(464);
    if (m_links[size_t(i - 1)] > 0) return m_links[size_t(i - 1)];
    int overlap = std::min(m_bottom[size_t(i - 1)], m_bottom[size_t(i)]) +
                  std::min(m_top[size_t(i - 1)], m_top[size_t(i)]) - m_height;
    return std::min(0, overlap);
}

int CCutFinder::RefineCut(int x) const {
    if (x <= 0 || x >= m_width) Fail(479);
    // floor(-rn / rd), both positive.
    int64_t q = -((int64_t(m_rn) + m_rd - 1) / m_rd);
    int lo = int(std::max<int64_t>(1, x + 1 + q));
    int hi = int(std::min<int64_t>(m_width - 1, x - q));
    if (!(lo <= x && x < hi)) Fail(483);
    int best = lo, bestCost = SeamCost(lo);
    for (int i = lo + 1; i <= hi; ++i) {
        int c = SeamCost(i);
        if (c < bestCost || (c == bestCost && std::abs(i - x) < std::abs(best - x))) {
            best = i;
            bestCost = c;
        }
    }
    return best;
}

void CCutFinder::MergeCuts() {
    std::stable_sort(m_cuts.begin(), m_cuts.end(),
                     [](const CCut& a, const CCut& b) { return a.position < b.position; });
    int n = m_cuts.GetSize();
    if (n == 0) return;
    CCut* c = m_cuts.data();
    int k = 0;  // index of the last kept cut
    for (int i = 1; i < n; ++i) {
        const CCut next = c[i];
        CCut& w = c[k];
        int d = next.position - w.position;
        if (d >= m_t.near) {
            c[++k] = next;
        } else if (next.kind == CUT_VALLEY_BORDER) {
            // dropped
        } else if (w.kind == CUT_VALLEY_BORDER) {
            w = next;
        } else if (d >= m_t.mergeDistance) {
            c[++k] = next;
        } else if (w.kind == CUT_OUTLINE_DIP) {
            w = next;
        }
    }
    m_cuts.SetSize(k + 1);
    c = m_cuts.data();
    for (int i = 1; i + 1 < m_cuts.GetSize(); ++i)
        if (c[i - 1].group == c[i + 1].group) c[i].group = c[i - 1].group;
}

void CCutFinder::InsertCut(int x, int kind) {
    if (x < 0 || x > m_width) Fail(539);
    int i = 0, n = m_cuts.GetSize();
    while (i < n && m_cuts[i].position < x - 1) ++i;
    if (i < n && m_cuts[i].position <= x + 1) return;
    CCut c;
    c.position = x;
    c.simple = 1;
    c.group = m_group++;
    c.kind = kind;
    m_cuts.InsertAt(i, c);
}

int CCutFinder::FindNearestCut(int x, bool skipInserted) const {
    int n = m_cuts.GetSize();
    if (n == 0) return -1;
    int i = 0;
    while (i < n && (m_cuts[i].position < x || (skipInserted && IsInsertedKind(m_cuts[i].kind)))) ++i;
    if (i == n) return x < m_cuts[0].position ? 0 : n - 1;
    if (i == 0) return 0;
    return m_cuts[i].position - x > x - m_cuts[i - 1].position ? i - 1 : i;
}
