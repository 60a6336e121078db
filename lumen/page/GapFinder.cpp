#include "lumen/page/GapFinder.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

// A passage while it is followed down the rows.
struct SPassage {
    int left, right, narrow, bottomStart, bottomEnd;
};

constexpr int kOpenEnd = 32767;

// The sources and line numbers our internal errors are known by.
constexpr const char* kGapSource = "VidOvide/Gapfind";
constexpr const char* kPeriodSource = "Lumen/GapAutocorrelationPeriodFinder";

}  // namespace

CGapFinder::CGapFinder(const CRLEImage& image, int h) : m_image(image), m_h(h) {
    if (image.IsEmpty() || h <= 0) MRW_INTERNAL_ERROR();
    m_maxDrift = std::max(3, h / 3);
    int64_t m = 3 * int64_t(image.GetCapacity()) / h;
    m_recordLimit = int(std::clamp<int64_t>(m, 20, 1000));
}

void CGapFinder::FindGaps() {
    m_gaps.clear();
    m_byColumns = false;
    const int w = m_image.GetWidth(), n = m_image.GetHeight();
    const int limit = m_recordLimit;
    // Sized once: the limit, the end record and room to spare.
    std::vector<SPassage> prev(size_t(limit) + 3), cur(size_t(limit) + 3);
    prev[0] = {-1, w + 1, w + 2, -1, w + 1};
    prev[1] = {0, 0, 0, kOpenEnd, kOpenEnd};
    int prevCount = 1;
    const uint32_t* pos = m_image.GetRunData();
    for (int y = 0; y < n; ++y) {
        int count = 0, p = 0;
        int s = -1;
        for (bool last = false; !last;) {
            int e;
            int nextStart;
            if (*pos == RLE_LINE_END) {
                e = kOpenEnd;
                last = true;
                nextStart = 0;
                ++pos;
            } else {
                e = RLEStart(*pos);
                nextStart = RLEEnd(*pos);
                ++pos;
            }
            while (prev[size_t(p)].bottomEnd <= s) ++p;
            for (int q = p; prev[size_t(q)].bottomStart < e; ++q) {
                const SPassage& P = prev[size_t(q)];
                SPassage r;
                r.left = std::max(P.left, s);
                r.right = std::min(P.right, e);
                r.narrow = std::min(P.narrow, std::min(e, P.bottomEnd) - std::max(s, P.bottomStart));
                r.bottomStart = s;
                r.bottomEnd = e;
                if (r.left - r.right > m_maxDrift) continue;
                cur[size_t(count++)] = r;
                if (count >= limit) {
                    FindGapsByColumns();
                    return;
                }
            }
            s = nextStart;
        }
        cur[size_t(count)] = {0, 0, 0, kOpenEnd, kOpenEnd};
        prev.swap(cur);
        prevCount = count;
    }

    std::vector<SPassage> recs(prev.begin(), prev.begin() + prevCount);
    std::stable_sort(recs.begin(), recs.end(), [](const SPassage& a, const SPassage& b) {
        return a.right != b.right ? a.right < b.right : a.left < b.left;
    });
    auto straight = [](const SPassage& r) { return r.right >= r.left; };

    // First pruning: crooked passages that a later one makes redundant.
    std::vector<SPassage> first;
    const int count = int(recs.size());
    for (int k = 0; k < count;) {
        const SPassage& r = recs[size_t(k)];
        if (straight(r)) {
            first.push_back(r);
            ++k;
            while (k < count && !straight(recs[size_t(k)]) &&
                   recs[size_t(k)].right <= recs[size_t(k - 1)].right)
                ++k;
            continue;
        }
        int m = k + 1;
        while (m < count && !straight(recs[size_t(m)]) && recs[size_t(m)].right <= r.left) ++m;
        bool drop = m < count && recs[size_t(m)].left <= r.left;
        if (!drop) first.push_back(r);
        ++k;
    }
    // Second pruning: of a run of crooked passages that overlap, the least crooked.
    std::vector<SPassage> kept;
    for (size_t k = 0; k < first.size();) {
        if (straight(first[k])) {
            kept.push_back(first[k++]);
            continue;
        }
        size_t best = k;
        int maxLeft = first[k].left;
        size_t m = k + 1;
        for (; m < first.size() && first[m].right <= maxLeft; ++m) {
            maxLeft = std::max(maxLeft, first[m].left);
            if (first[m].right - first[m].left > first[best].right - first[best].left) best = m;
        }
        kept.push_back(first[best]);
        k = m;
    }
    if (kept.empty()) Mrw::GenerateInternalError(kGapSource, 249);
    kept.front().left = 0;
    kept.back().right = w;
    m_gaps.reserve(kept.size());
    for (const SPassage& r : kept) {
        CGap g;
        g.left = int16_t(r.left);
        g.right = int16_t(r.right);
        g.narrow = int16_t(std::min(r.narrow, 32767));
        g.bottomStart = int16_t(r.bottomStart);
        g.bottomEnd = int16_t(std::min(r.bottomEnd, 32767));
        m_gaps.push_back(g);
    }
}

void CGapFinder::FindGapsByColumns() {
    m_byColumns = true;
    m_gaps.clear();
    const int w = m_image.GetWidth(), n = m_image.GetHeight();
    Mrw::CFastArray<uint32_t, 100> a, b;
    a.SetSize(w / 2 + 2);
    b.SetSize(w / 2 + 2);
    a[0] = RLE_LINE_END;
    const uint32_t* pos = m_image.GetRunData();
    for (int y = 0; y < n; ++y) {
        UniteRLELines(a.data(), pos, b.data());
        pos = SkipRLELines(pos, 1);
        std::swap(a, b);
    }
    int left = 0;
    for (const uint32_t* r = a.data(); *r != RLE_LINE_END; ++r) {
        CGap g;
        g.left = int16_t(left);
        g.right = int16_t(RLEStart(*r));
        g.narrow = int16_t(g.right - g.left);
        m_gaps.push_back(g);
        left = RLEEnd(*r);
    }
    CGap g;
    g.left = int16_t(left);
    g.right = int16_t(w);
    g.narrow = int16_t(w - left);
    m_gaps.push_back(g);
}

int CGapFinder::FindNearestGap(int x) const {
    const int n = GetGapCount();
    if (n == 0) return -1;
    int i = 0;
    while (i < n && m_gaps[size_t(i)].right <= x) ++i;
    if (i == n) return n - 1;
    if (i == 0) return 0;
    return m_gaps[size_t(i)].left - x > x - m_gaps[size_t(i - 1)].right ? i - 1 : i;
}

int CGapFinder::GetTotalNonGapLength() const {
    if (m_gaps.empty()) MRW_INTERNAL_ERROR();
    int total = m_gaps.back().right - m_gaps.front().left;
    for (const CGap& g : m_gaps)
        if (g.IsStraight()) total -= g.right - g.left;
    if (total < 0) Mrw::GenerateInternalError(kGapSource, 314);
    return total;
}

CGapAutocorrelationPeriodFinder::CGapAutocorrelationPeriodFinder(int min, std::vector<CGapSpan> gaps,
                                                                 int max)
    : m_gaps(std::move(gaps)), m_min(min), m_max(std::max(max, 1)) {
    if (m_max < m_min) Mrw::GenerateInternalError(kPeriodSource, 20);
    m_histogram.SetSize(m_max + 1);
    std::fill(m_histogram.begin(), m_histogram.end(), 0);
}

void CGapAutocorrelationPeriodFinder::AddPair(const CGapSpan& a, const CGapSpan& b) {
    // The overlap of b with a shifted right by the lag is a trapezoid in the lag; its
    // second differences go into the histogram.
    const int max = m_max;
    int lo = b.start - a.end, hi = b.end - a.start;
    int A = b.start - a.start, B = b.end - a.end;
    int lower = std::min(A, B), upper = std::max(A, B);
    int32_t* h = m_histogram.data();
    if (lo <= max && lo >= 0) h[lo] += 1;
    if (lower < max && lower + 1 >= 0) h[lower + 1] -= 1;
    if (upper <= max && upper >= 0) h[upper] -= 1;
    if (hi < max && hi + 1 >= 0) h[hi + 1] += 1;
}

void CGapAutocorrelationPeriodFinder::FindPeriod() {
    const int n = int(m_gaps.size());
    const int min = m_min, max = m_max;
    auto tooFar = [&](int i, int j) { return m_gaps[size_t(j)].start - m_gaps[size_t(i)].end > max; };
    auto tooNear = [&](int i, int j) { return m_gaps[size_t(j)].end - m_gaps[size_t(i)].start < min; };
    int first = 0;
    for (int j = 1; j < n; ++j) {
        while (first < j && (tooFar(first, j) || tooNear(first, j))) ++first;
        if (first >= j) continue;
        AddPair(m_gaps[size_t(first)], m_gaps[size_t(j)]);
        for (int i = first + 1; i < j && !tooFar(i, j) && !tooNear(i, j); ++i)
            AddPair(m_gaps[size_t(i)], m_gaps[size_t(j)]);
    }
    int64_t slope = 0, score = 0, best = -1;
    int firstBest = min, lastBest = max;
    m_lagScores.assign(size_t(max), 0);
    for (int d = 0; d < max; ++d) {
        slope += m_histogram[d];
        score += slope;
        m_lagScores[size_t(d)] = int(score);
        if (d < min) continue;
        if (score > best) {
            best = score;
            firstBest = lastBest = d;
        } else if (score == best) {
            lastBest = d;
        }
    }
    if (best < 0) return;
    m_score = int(best);
    m_min = firstBest;
    m_max = lastBest;
}
