// Strip descriptors of the binarizer and what is built from their histograms once per row:
// clusters, level ranges, gray ranges and the links between gray ranges of neighbouring strips.
#include "lumen/VidOvide/images/StripClusters.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/images/BinarizerRow.h"
#include "platform/Marrow/Exception.h"

// Reduces the level histograms of each strip to a few clusters and level ranges, then ties the
// strips of a row together. After Reset, BuildClusters and BuildLevelRanges fill a strip's own
// lists. BuildGrayRanges must follow both, as it turns them into gray ranges spread along the row,
// and BuildLinks comes last because it stores positions in the finished range lists. FirstVote
// needs only the clusters.
int CCluster::GetComponent(int i) const {
    if (i < 0 || i > 4) MRW_INTERNAL_ERROR();
    return vote[i];
}

void CCluster::SetComponent(int i, int value) {
    if (i < 0 || i > 4) MRW_INTERNAL_ERROR();
    vote[i] = value;
}

const CCluster& CCluster::Empty() {
    static const CCluster empty = [] {
        CCluster c;
        c.marker = 1;
        return c;
    }();
    return empty;
}

// The builders append to these lists, so a strip used again without Reset would keep its old
// entries. Width, height and resolution are left alone.
void CStripDesc::Reset() {
    light = dark = auxiliary = normal = -1;
    open = true;
    clusters.clear();
    levelRanges.clear();
    grayRanges.clear();
}

// Keeps the list sorted and free of overlaps by fusing the new range with all it overlaps. With
// [2, 6) and [8, 12) stored, inserting [5, 9) leaves [2, 12) with the attributes of [2, 6); attrs
// is used only when nothing overlaps. Ranges that just touch stay apart.
void CStripDesc::InsertGrayRange(int low, int high, const CGrayRange& attrs) {
    if (!open) MRW_INTERNAL_ERROR();
    CGrayRange entry = attrs;
    bool overlapped = false;
    size_t pos = 0;
    for (size_t i = 0; i < grayRanges.size();) {
        const CGrayRange& g = grayRanges[i];
        if (g.low < high && g.high > low) {
            if (!overlapped) {
                entry = g;
                pos = i;
            }
            overlapped = true;
            low = std::min(low, g.low);
            high = std::max(high, g.high);
            grayRanges.erase(grayRanges.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    entry.low = low;
    entry.high = high;
    if (!overlapped) {
        pos = 0;
        while (pos < grayRanges.size() && grayRanges[pos].low < low) ++pos;
    }
    grayRanges.insert(grayRanges.begin() + ptrdiff_t(pos), entry);
}

// The first level range holding the cluster's mean decides, and must cover more than half the
// cluster's width. Low 10, high 20 and mean 14 pass against [12, 30), as 2 * 8 > 10.
bool CStripDesc::MostlyInside(const CCluster& c) const {
    for (const CLevelRange& r : levelRanges)
        if (r.low <= c.mean && c.mean < r.high)
            return 2 * (std::min(r.high, c.high) - std::max(r.low, c.low)) > c.high - c.low;
    return false;
}

namespace {

// Trims the candidate [a, b] to where the counts rise a quarter of the hump above its ends,
// and sets peak, mass and mean.
void ShapeCluster(CCluster& c, const int32_t* h, int a, int b) {
    c.initialLow = a;
    c.initialHigh = b;
    int peak = a;
    for (int i = a; i <= b; ++i)
        if (h[i] > h[peak]) peak = i;
    int low = a, high = b;
    while (low <= b && !(h[low] > h[a] + (h[peak] - h[a]) / 4)) ++low;
    while (high >= a && !(h[high] > h[b] + (h[peak] - h[b]) / 4)) --high;
    // An end as high as the peak sends its scan past the opposite end, as counts 9 5 2 do for low;
    // the whole interval is then kept.
    if (low > high) low = a, high = b;
    c.low = low;
    c.high = high;
    peak = low;
    int64_t mass = 0, moment = 0;
    for (int i = low; i <= high; ++i) {
        if (h[i] > h[peak]) peak = i;
        mass += h[i];
        moment += int64_t(i) * h[i];
    }
    c.peak = peak;
    c.peakValue = h[peak];
    c.mass = static_cast<int>(mass);
    c.mean = mass > 0 ? static_cast<int>((2 * moment + mass) / (2 * mass)) : (low + high) / 2;
}

}  // namespace

// Cuts the histogram at its local minima; each stretch between two of them is a candidate, later
// joined, filtered and limited to four. Inside a flat stretch every level is a minimum, and
// adjacent minima enclose no candidate.
void BuildClusters(CStripDesc& strip, const int32_t* h) {
    std::vector<int> minima{0};
    for (int i = 1; i < 63; ++i)
        if (h[i] <= h[i - 1] && h[i] <= h[i + 1]) minima.push_back(i);
    minima.push_back(63);
    std::vector<CCluster> cand;
    for (size_t i = 0; i + 1 < minima.size(); ++i)
        if (minima[i + 1] - minima[i] > 1) {
            CCluster c;
            ShapeCluster(c, h, minima[i], minima[i + 1]);
            cand.push_back(c);
        }
    for (int i = int(cand.size()) - 2; i >= 0; --i) {
        const CCluster& a = cand[size_t(i)];
        const CCluster& b = cand[size_t(i) + 1];
        const int p = std::min(a.peakValue, b.peakValue);
        const int q = std::max(h[a.low], h[b.high]);
        // Joins two humps when the dip between them is shallow against the lower peak. With p = 45
        // and q = 12 the limit is 11, so a count of 36 at a.high joins them (9 < 11) and 30 does
        // not.
        if (b.low - a.high < 3 && p - h[a.high] < (p - q) / 3) {
            CCluster merged;
            ShapeCluster(merged, h, a.initialLow, b.initialHigh);
            cand[size_t(i)] = merged;
            cand.erase(cand.begin() + i + 1);
        }
    }
    int64_t total = 0;
    for (int i = 0; i < 64; ++i) total += h[i];
    const int64_t t = 10 * total / 400;
    // Too few counts for the strip's area leave no clusters: at 64 by 32 the right side is 5, so a
    // total of 199 (t = 4) clears them and 200 (t = 5) does not.
    if (t < int64_t(strip.width) * strip.height / 400) {
        cand.clear();
    } else {
        std::erase_if(cand, [&](const CCluster& c) {
            if (c.low == c.high) return true;
            const int lo = std::max(c.low - 1, 0), hi = std::min(c.high + 1, 63);
            const bool edge = c.initialLow == 0 || c.initialLow == 63 || c.initialHigh == 0 ||
                              c.initialHigh == 63;
            // The lower end count serves as background and is subtracted over the hump's width
            // plus a level on each side. Levels 0 and 63 are forced ends, not found minima, so
            // there nothing is subtracted.
            const int64_t base = edge ? 0 : std::min(h[c.initialLow], h[c.initialHigh]);
            return c.mass - (hi - lo + 1) * base < t;
        });
    }
    while (cand.size() >= 5)
        cand.erase(std::min_element(cand.begin(), cand.end(), [](const CCluster& a, const CCluster& b) {
            return a.mass < b.mass;
        }));
    for (CCluster& c : cand) {
        c.marker = 0;
        std::fill(std::begin(c.vote), std::end(c.vote), 0);
        strip.clusters.push_back(c);
    }
}

void BuildLevelRanges(CStripDesc& strip, const int32_t* S1, const int32_t* S3) {
    // Z1 = 10000/77 * h * w / res, Z2 = 4000/77 * h * w / res, Z3 = 3200 * h * w / res^2,
    // compared exactly by cross-multiplying.
    const int64_t area = int64_t(strip.width) * strip.height;
    const int64_t res = strip.resolution;
    auto accepted = [&](int k) {
        const int64_t s1 = S1[k], s3 = std::abs(int64_t(S3[k]));
        if (s1 * 77 * res > 10000 * area) return true;
        return s3 * res * res > 3200 * area && s1 * 77 * res > 4000 * area;
    };
    std::vector<CLevelRange> cand;
    int runStart = -1;
    for (int k = 0; k <= 64; ++k) {
        if (accepted(k)) {
            if (runStart < 0) runStart = k;
        } else if (runStart >= 0) {
            cand.push_back({runStart, k});
            runStart = -1;
        }
    }
    // Joining comes before narrow ranges are dropped, so two of width 1 can survive together: [5,
    // 6) and [9, 10) become [5, 10).
    for (int i = int(cand.size()) - 1; i >= 1; --i)
        if (cand[size_t(i)].low - cand[size_t(i) - 1].high < 5) {
            cand[size_t(i) - 1].high = cand[size_t(i)].high;
            cand.erase(cand.begin() + i);
        }
    std::erase_if(cand, [](const CLevelRange& r) { return r.high - r.low == 1; });
    while (cand.size() >= 5)
        cand.erase(std::min_element(cand.begin(), cand.end(), [](const CLevelRange& a, const CLevelRange& b) {
            return a.high - a.low < b.high - b.low;
        }));
    strip.levelRanges.insert(strip.levelRanges.end(), cand.begin(), cand.end());
}

namespace {

int OverlapCount(const CStripDesc& s, int low, int high) {
    int n = 0;
    for (const CGrayRange& g : s.grayRanges) n += g.low < high && g.high > low;
    return n;
}

// Offers the gray ranges of strip from to strip to; true when one was copied.
bool Offer(const CStripDesc& from, CStripDesc& to) {
    bool changed = false;
    const std::vector<CGrayRange> offered = from.grayRanges;
    for (const CGrayRange& r : offered) {
        // InsertGrayRange would fuse all it overlaps, so a range that bridges separate ones is not
        // passed on.
        if (OverlapCount(to, r.low, r.high) > 1) continue;
        // Each hop takes a level off both sides, [10, 20) arriving as [11, 19), except that a low
        // of 0 or less stays. This limits how far a range spreads.
        const int lo = r.low > 0 ? r.low + 1 : r.low, hi = r.high - 1;
        if (lo >= hi) continue;
        bool contained = false;
        for (const CGrayRange& g : to.grayRanges) contained |= g.low <= lo && hi <= g.high;
        if (contained) continue;
        CGrayRange attrs;
        attrs.kind = r.kind;
        attrs.spare = r.spare;
        attrs.cluster = r.cluster;
        to.InsertGrayRange(lo, hi, attrs);
        changed = true;
    }
    return changed;
}

void Propagate(std::vector<CStripDesc>& strips) {
    const int n = int(strips.size());
    // Ranges only grow or join, so the repetitions end; the bound guards the reasoning.
    for (int round = 0; round < 4096; ++round) {
        bool changed = false;
        // In both sweeps a strip offers before it receives, so a range travels one strip each way
        // per round and needs further rounds to go on.
        for (int s = 1; s < n; ++s) changed |= Offer(strips[size_t(s)], strips[size_t(s) - 1]);
        for (int s = n - 2; s >= 0; --s) changed |= Offer(strips[size_t(s)], strips[size_t(s) + 1]);
        if (!changed) return;
    }
}

}  // namespace

void BuildGrayRanges(CBinarizerRow& row) {
    std::vector<CStripDesc>& strips = row.strips;
    for (size_t s = 0; s < strips.size(); ++s)
        for (size_t i = 0; i < strips[s].clusters.size(); ++i) {
            CGrayRange attrs;
            attrs.cluster = {int(s), int(i)};
            const CCluster& c = strips[s].clusters[i];
            strips[s].InsertGrayRange(c.low - 1, c.high, attrs);
        }
    Propagate(strips);
    // Level ranges come after the clusters have spread, so they can only widen a range already
    // there or fill a gap; one overlapping several is dropped.
    for (CStripDesc& s : strips)
        for (const CLevelRange& r : s.levelRanges)
            if (OverlapCount(s, r.low - 1, r.high) <= 1) s.InsertGrayRange(r.low - 1, r.high, CGrayRange{});
    Propagate(strips);
}

namespace {

// Links every range of strip s to its partner in strip t (the previous or the next one).
void LinkTowards(std::vector<CStripDesc>& strips, size_t s, size_t t, bool toPrev) {
    std::vector<CGrayRange>& mine = strips[s].grayRanges;
    const std::vector<CGrayRange>& theirs = strips[t].grayRanges;
    for (CGrayRange& r : mine) {
        int best = -1;
        for (size_t j = 0; j < theirs.size(); ++j) {
            const CGrayRange& p = theirs[j];
            if (!r.cluster.IsNull() && r.cluster == p.cluster) {
                best = int(j);
                break;
            }
            if (!(p.low < p.high && p.low < r.high && p.high > r.low)) continue;
            if (best >= 0) {
                const CGrayRange& cur = theirs[size_t(best)];
                // Compares doubled midpoints; the nearest wins, and the later of two equals. For
                // [10, 20), [8, 14) is off by 8 and [15, 21) by 6, so the second is taken.
                if (std::abs(p.low + p.high - r.low - r.high) > std::abs(cur.low + cur.high - r.low - r.high))
                    continue;
            }
            best = int(j);
        }
        (toPrev ? r.prev : r.next) = best;
        // The link is a position in that strip's list, which an insertion could shift, so
        // InsertGrayRange refuses the strip until Reset.
        if (best >= 0) strips[t].open = false;
    }
}

}  // namespace

void BuildLinks(CBinarizerRow& row) {
    std::vector<CStripDesc>& strips = row.strips;
    const size_t n = strips.size();
    for (size_t s = 1; s < n; ++s) LinkTowards(strips, s, s - 1, true);
    for (size_t s = n - 1; s-- > 0;) LinkTowards(strips, s, s + 1, false);
    for (size_t s = 0; s + 1 < n; ++s) {
        std::vector<CGrayRange>& a = strips[s].grayRanges;
        std::vector<CGrayRange>& b = strips[s + 1].grayRanges;
        std::vector<int> nextOf(a.size()), prevOf(b.size());
        for (size_t i = 0; i < a.size(); ++i) nextOf[i] = a[i].next;
        for (size_t j = 0; j < b.size(); ++j) prevOf[j] = b[j].prev;
        // Only links chosen from both sides survive. If ranges 0 and 1 here both name range 0
        // there, and that one names 1, range 0 here loses its next.
        for (size_t i = 0; i < a.size(); ++i)
            if (nextOf[i] >= 0 && prevOf[size_t(nextOf[i])] != int(i)) a[i].next = -1;
        for (size_t j = 0; j < b.size(); ++j)
            if (prevOf[j] >= 0 && nextOf[size_t(prevOf[j])] != int(j)) b[j].prev = -1;
    }
}

void FirstVote(CStripDesc& strip, const int32_t* H1) {
    if (strip.clusters.empty()) return;
    int64_t total = 0;
    for (int i = 0; i < 64; ++i) total += H1[i];
    // m becomes one past the level where the running sum reaches a third of the total, at most 47:
    // 30 of 90 reached at level 20 gives 21. For an empty histogram it stays 0, leaving only the
    // mean test.
    int m = 0;
    if (total > 0) {
        int64_t acc = 0;
        int i = 0;
        for (; i < 64; ++i) {
            acc += H1[i];
            if (3 * acc >= total) break;
        }
        m = std::min(1 + i, 47);
    }
    const size_t n = strip.clusters.size();
    for (size_t i = 0; i < n; ++i) {
        CCluster& c = strip.clusters[i];
        if ((c.mean < 12 || c.low < m) && !(n > 1 && i == n - 1)) c.vote[0] = 1;
        // Reaching the top level overrides the 1 above, but the first of several clusters is set
        // to 1 after the loop regardless.
        if (c.high == 63) c.vote[0] = 2;
    }
    if (n >= 2) strip.clusters[0].vote[0] = 1;
}
