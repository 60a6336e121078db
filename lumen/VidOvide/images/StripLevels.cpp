// Threshold levels of the strips of one binarizer row, spread over its columns.
#include "lumen/VidOvide/images/StripLevels.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/images/GrayStatistics.h"
#include "lumen/engine/ConfigValues.h"

namespace {

const CStripDesc& TemplateStrip() {
    static const CStripDesc strip;
    return strip;
}

// The cluster of t whose mean is closest to c's (the first of equal distances), or null when
// twice that distance is not below c's extent.
const CCluster* Match(const CCluster& c, const CStripDesc& t) {
    const CCluster* best = nullptr;
    for (const CCluster& o : t.clusters)
        if (!best || std::abs(o.mean - c.mean) < std::abs(best->mean - c.mean)) best = &o;
    if (best && 2 * std::abs(best->mean - c.mean) < c.high - c.low) return best;
    return nullptr;
}

int64_t MassFrom(const int32_t* h, int from) {
    int64_t m = 0;
    for (int i = std::max(from, 0); i < 64; ++i) m += h[i];
    return m;
}

}  // namespace

CRowThresholdCalculator::CRowThresholdCalculator(const CGrayImage& image, bool independentStrips,
                                                 CBinarizerRow& row)
    : m_image(image), m_row(row), m_independentStrips(independentStrips) {
    if (m_image->width < 1) MRW_INTERNAL_ERROR();
    m_stripWidth = m_row.histogram.StripWidth();
    m_fitToSingleCluster = setupFitToSingleCluster->Get();
    m_usePredefined = setupUsePredefinedThreshold->Get();
    m_predefinedNormal = std::clamp(setupPredefinedThreshold->Get(), 0, 255);
    m_predefinedLight = std::clamp(setupPredefinedThresholdLight->Get(), 0, 255);
    m_predefinedDark = std::clamp(setupPredefinedThresholdDark->Get(), 0, 255);
}

void CRowThresholdCalculator::Prepare() {
    m_row.analysed = false;
    m_row.prepared = false;
    m_row.histogram.Reset();
    for (CStripDesc& s : m_row.strips) s.Reset();
    const CGrayImageBody& img = *m_image;
    if (img.height >= 1) {
        m_row.histogram.Accumulate(img.Data(), img.height);
        m_row.histogram.Finish();
        m_row.processedHeight = img.height;
    }
}

void CRowThresholdCalculator::VoteCycle(int cycle, int source, int target, int k) {
    CStripDesc& s = Strip(k);
    const CStripDesc& prev = k > 0 ? Strip(k - 1) : TemplateStrip();
    const CStripDesc& next = k + 1 < StripCount() ? Strip(k + 1) : TemplateStrip();
    for (CCluster& c : s.clusters) {
        const CCluster* l = Match(c, prev);
        const CCluster* r = Match(c, next);
        const CCluster& left = l ? *l : CCluster::Empty();
        const CCluster& right = r ? *r : CCluster::Empty();
        const int v = left.GetComponent(source) | right.GetComponent(source);
        if (source == 0 && target == 1) {
            if (c.vote[1] == 0) {
                if (cycle == 1) {
                    if ((v & 1) && 2 * int64_t(c.mass) > std::max(left.mass, right.mass)) c.vote[1] = 1;
                } else {
                    c.vote[1] = v == 2 ? 2 : c.vote[0];
                }
            }
        } else if (source == 2 && target == 3) {
            if (c.vote[2] != 0) c.vote[3] = c.vote[2];
            if (c.vote[3] == 0) {
                if (cycle == 1)
                    c.vote[3] = (v & 1) ? 1 : c.vote[2];
                else
                    c.vote[3] = v == 2 ? 2 : c.vote[2];
            }
        } else {
            MRW_INTERNAL_ERROR();
        }
    }
    int highest = -1;
    for (int i = 0; i < int(s.clusters.size()); ++i)
        if (s.clusters[size_t(i)].vote[source] & 1) highest = i;
    for (int i = 0; i < highest; ++i) s.clusters[size_t(i)].vote[source] = 1;
    // Next to a neighbour of exactly two clusters and two gray ranges whose upper cluster is on
    // the ink side, the upper cluster of this strip joins that side when the neighbour's upper
    // cluster is its match.
    if (cycle == 2 && !s.clusters.empty()) {
        CCluster& upper = s.clusters.back();
        for (const CStripDesc* t : {&prev, &next}) {
            if (t->clusters.size() != 2 || t->grayRanges.size() != 2) continue;
            if (t->clusters[1].vote[source] != 2) continue;
            if (Match(upper, *t) == &t->clusters[1]) upper.vote[source] = 2;
        }
    }
}

void CRowThresholdCalculator::VoteCycles(int source, int target) {
    for (int cycle = 1; cycle <= 2; ++cycle) {
        for (int k = StripCount() - 1; k >= 0; --k) VoteCycle(cycle, source, target, k);
        for (int k = 0; k < StripCount(); ++k) VoteCycle(cycle, source, target, k);
    }
}

void CRowThresholdCalculator::AuxiliaryLevel(int k) {
    CStripDesc& s = Strip(k);
    int32_t* H1 = m_row.H1(k);
    int32_t* S1 = m_row.S1(k);
    int32_t* S2 = m_row.S2(k);
    std::fill(std::begin(m_A), std::end(m_A), 0);
    CalculateStripMeans(s, m_A, S1, S2);
    SmoothThreeTap(m_A, 0, 64, true);
    SmoothBoxMean(m_A, 1, 63);
    CalculateStripSeparation(m_B, H1, S1, m_A, S2, m_row.S3(k), s);
    SmoothThreeTap(m_B, 0, 63, true);
    SmoothBoxMean(m_B, 1, 62);

    bool anyS2 = false;
    for (int i = 0; i <= 64; ++i) anyS2 |= S2[i] != 0;
    if (!anyS2 || 3 * s.width < 2 * m_stripWidth) return;
    const CCluster* c1 = nullptr;
    const CCluster* c2 = nullptr;
    for (const CCluster& c : s.clusters) {
        if (c.vote[1] & 1) c1 = &c;
        if ((c.vote[1] & 2) && !c2) c2 = &c;
    }
    const int from = !c1 ? 0 : s.MostlyInside(*c1) ? c1->initialHigh : c1->high;
    const int to = !c2 ? 63 : s.MostlyInside(*c2) ? c2->initialLow : c2->low;
    if (from <= to) {
        int first = from;
        for (int i = from; i <= to; ++i)
            if (m_B[i] > m_B[first]) first = i;
        int last = first;
        while (last + 1 <= to && m_B[last + 1] == m_B[first]) ++last;
        if (m_B[first] >= 128) s.auxiliary = (first + last) / 2;
    }
    // Fit a single cluster: move the level towards the cluster while little mass is passed
    // and the gradient stays low; the starting values bound both at 14/10 and 15/10.
    if (m_fitToSingleCluster && s.clusters.size() == 1 && s.auxiliary >= 0) {
        const CCluster& c = s.clusters[0];
        int lv = s.auxiliary;
        if (lv < c.low) {
            int64_t b = 0;
            for (int i = 0; i < lv; ++i) b += H1[i];
            const int64_t a = MassFrom(H1, lv);
            if (8 * b < a) {
                const int64_t bLimit = (14 * b + 9) / 10, sLimit = (15 * int64_t(S1[lv]) + 9) / 10;
                while (lv < c.low && b < bLimit && S1[lv] < sLimit) b += H1[lv++];
                s.auxiliary = lv >= c.low ? c.low - 1 : lv;
            }
        } else if (lv > c.high) {
            int64_t b = MassFrom(H1, lv + 1);
            const int64_t a = MassFrom(H1, 0) - b;
            if (8 * b < a) {
                const int64_t bLimit = (14 * b + 9) / 10, sLimit = (15 * int64_t(S1[lv]) + 9) / 10;
                while (lv > c.high && b < bLimit && S1[lv] < sLimit) b += H1[lv--];
                s.auxiliary = lv <= c.high ? c.high + 1 : lv;
            }
        }
    }
}

bool CRowThresholdCalculator::RefineLevel(int k, bool firstMode) {
    CStripDesc& s = Strip(k);
    int level = firstMode ? s.auxiliary : s.normal;
    if (level < 0) return false;
    const CCluster* found = nullptr;
    for (const CCluster& c : s.clusters)
        if (c.initialLow <= level && level <= c.initialHigh + 1) {
            found = &c;
            break;
        }
    if (firstMode && found) {
        const CCluster& c = *found;
        const bool inside = s.MostlyInside(c);
        if ((c.low <= level && level <= c.high) || (s.clusters.size() == 1 && inside)) {
            s.normal = -1;
            return false;
        }
        if (c.initialLow <= level && level < c.low && inside) level = c.initialLow;
        if (c.high < level && level <= c.initialHigh && (inside || c.vote[0] == 1)) level = c.initialHigh;
    }
    const CLevelRange* r = nullptr;
    for (const CLevelRange& lr : s.levelRanges)
        if (lr.low <= level && level < lr.high) {
            r = &lr;
            break;
        }
    if (!r) {
        // Above every level range and with no cluster of ink: blurred strokes, whose edges make
        // one wide range between paper and ink. The separation score peaks near the top there
        // (few crossings), which keeps only the strokes' cores; the middle of the range of the
        // crossings, above the paper's core, parts them as the edges do.
        const CLevelRange* top = s.levelRanges.empty() ? nullptr : &s.levelRanges.back();
        const CCluster* paper = nullptr;
        for (const CCluster& c : s.clusters)
            if (c.high < level) paper = &c;
        bool inkCluster = false;
        for (const CCluster& c : s.clusters) inkCluster |= c.high >= level;
        if (top && paper && !inkCluster && top->high <= level && top->low > paper->high) {
            s.normal = (top->low + top->high) / 2;
            return false;
        }
        s.normal = level;
        return false;
    }
    auto firstAbove = [&](int v) -> const CCluster* {
        for (const CCluster& c : s.clusters)
            if (c.low > v) return &c;
        return nullptr;
    };
    // A level above the core of a cluster parts paper from ink: in the gap below the next
    // cluster it goes to the middle of their means, above the last cluster it stays. Moving it
    // on to the far side of the upper cluster or to the top of the level range, where the
    // range walk below would take it whenever the level range spans paper and ink (as it does
    // on any gray page whose edges cross every level between them), leaves no ink at all.
    const CCluster* below = nullptr;
    for (const CCluster& c : s.clusters)
        if (c.high < level) below = &c;
    const CCluster* c = firstAbove(level);
    if (below) {
        s.normal = c ? (below->mean + c->mean) / 2 : level;
        return false;
    }
    while (c && c->high < r->high) c = firstAbove(c->high);
    if (!c) {
        s.normal = std::min(r->high, 63);
    } else if (r->high < c->initialLow) {
        s.normal = std::min(r->high, 63);
    } else if (r->high < c->low) {
        s.normal = c->low;
    } else if (r->high > c->mean) {
        s.normal = c->initialHigh;
    } else if (!found) {
        s.normal = level;
        return false;
    } else {
        s.normal = std::max(level, c->low);
    }
    return true;
}

void CRowThresholdCalculator::VotesFromNormal(int vote) {
    for (CStripDesc& s : m_row.strips) {
        if (s.normal < 0) continue;
        for (CCluster& c : s.clusters) {
            if (c.low >= s.normal)
                c.vote[vote] = 2;
            else if (c.high < s.normal)
                c.vote[vote] = 1;
        }
    }
}

void CRowThresholdCalculator::OwnVotes(int k, bool flag) {
    CStripDesc& s = Strip(k);
    const int n = int(s.clusters.size());
    int i1 = -1, i2 = -1;
    for (int i = 0; i < n; ++i) {
        if (s.clusters[size_t(i)].vote[4] & 1) i1 = i;
        if ((s.clusters[size_t(i)].vote[4] & 2) && i2 < 0) i2 = i;
    }
    auto above = [](const CCluster& c) { return std::min(c.initialHigh + 1, 63); };
    if (i1 >= 0 && i2 == i1 + 1) {
        int64_t lowMass = 0, highMass = 0;
        for (int i = 0; i < n; ++i) (i <= i1 ? lowMass : highMass) += s.clusters[size_t(i)].mass;
        s.normal = lowMass <= highMass ? s.clusters[size_t(i2)].initialLow : above(s.clusters[size_t(i1)]);
        return;
    }
    if (!flag) {
        if (i1 >= 0 && i1 == n - 1) {
            s.normal = above(s.clusters[size_t(i1)]);
            return;
        }
        if (i2 == 0) {
            s.normal = s.clusters[0].initialLow;
            return;
        }
    }
    if (n == 2 && s.clusters[0].vote[4] == 0 && s.clusters[1].vote[4] == 0 &&
        !s.MostlyInside(s.clusters[0]) && !s.MostlyInside(s.clusters[1]))
        s.normal = s.clusters[0].mass <= s.clusters[1].mass ? s.clusters[1].initialLow : above(s.clusters[0]);
}

void CRowThresholdCalculator::ChainVote() {
    const int n = StripCount();
    for (int k = 0; k < n; ++k)
        if (Strip(k).normal < 0) OwnVotes(k, true);
    VotesFromNormal(4);
    for (int k = 0; k < n; ++k)
        for (size_t g = 0; g < Strip(k).grayRanges.size(); ++g) {
            if (Strip(k).grayRanges[g].prev >= 0 && k > 0) continue;
            std::vector<CClusterRef> ones, twos;
            std::vector<CGrayRange*> chain;
            for (int s = k, i = int(g); s < n && i >= 0;) {
                CGrayRange& r = Strip(s).grayRanges[size_t(i)];
                chain.push_back(&r);
                if (!r.cluster.IsNull()) {
                    const int v = m_row.strips[size_t(r.cluster.strip)].clusters[size_t(r.cluster.index)].vote[4];
                    auto& list = v == 2 ? twos : ones;
                    if ((v == 1 || v == 2) && std::find(list.begin(), list.end(), r.cluster) == list.end())
                        list.push_back(r.cluster);
                }
                i = r.next;
                ++s;
            }
            const int64_t c1 = int64_t(ones.size()), c2 = int64_t(twos.size());
            const int kind = (3 * c2 < 2 * c1 || 3 * c1 < 2 * c2) ? (c2 > c1 ? 2 : 1) : 0;
            for (CGrayRange* r : chain) r->kind = kind;
        }
    for (CStripDesc& s : m_row.strips)
        for (const CGrayRange& g : s.grayRanges) {
            if (g.kind == 0) continue;
            for (CCluster& c : s.clusters)
                if (c.low - 1 < g.high && c.high > g.low) c.vote[4] = g.kind;
        }
    for (int k = 0; k < n; ++k)
        if (Strip(k).normal < 0) OwnVotes(k, false);
    VotesFromNormal(4);
}

bool CRowThresholdCalculator::Compatible(const CStripDesc& t, const CStripDesc& s) const {
    if (t.auxiliary < 0 && t.normal < 0 && t.clusters.empty() && t.levelRanges.empty()) return false;
    auto farApart = [](const CCluster& a, const CCluster& b) {
        return int64_t(a.peakValue) >= 3 * int64_t(b.peakValue) ||
               3 * int64_t(a.peakValue) <= int64_t(b.peakValue);
    };
    int64_t total = 0;
    for (const CCluster& a : s.clusters) total += a.mass;
    for (const CCluster& a : s.clusters) {
        const CCluster* b = Match(a, t);
        if (!b && 16 * int64_t(a.mass) >= total) return false;
        if (b && farApart(a, *b)) return false;
    }
    for (const CCluster& a : t.clusters) {
        const CCluster* b = Match(a, s);
        if (b && farApart(a, *b)) return false;
    }
    return true;
}

void CRowThresholdCalculator::FillFromNeighbours(int k, bool flag) {
    CStripDesc& s = Strip(k);
    const CStripDesc& p = k > 0 ? Strip(k - 1) : TemplateStrip();
    const CStripDesc& n = k + 1 < StripCount() ? Strip(k + 1) : TemplateStrip();
    if (p.normal >= 0 && n.normal >= 0 && Compatible(p, s) && Compatible(n, s) &&
        std::abs(p.normal - n.normal) < 8)
        s.normal = (p.normal + n.normal) / 2;
    else if (flag && Compatible(p, s))
        s.normal = p.normal;
    else if (n.normal >= 0)
        s.normal = n.normal;
    else if (p.normal >= 0)
        s.normal = p.normal;
}

void CRowThresholdCalculator::WholeRow() {
    for (int k = 0; k < StripCount(); ++k) {
        const int32_t* S2 = m_row.S2(k);
        const int32_t* H1 = m_row.H1(k);
        int p = 0;
        for (int i = 1; i <= 64; ++i)
            if (S2[i] > S2[p]) p = i;
        int h = 0, u = 0;
        for (int i = 63; i >= 1; --i)
            if (H1[i] != 0) {
                h = i;
                break;
            }
        for (int i = 63; i >= 1; --i)
            if (H1[i] > H1[i - 1]) {
                u = i;
                break;
            }
        u = std::max(u, h - 2);
        Strip(k).normal = std::max((p + u) / 2, 12);
    }
}

void CRowThresholdCalculator::SideLevels(int k) {
    CStripDesc& s = Strip(k);
    const auto& g = s.grayRanges;
    int i1 = -1, i2 = -1;
    for (int i = 0; i < int(g.size()); ++i)
        if (g[size_t(i)].kind == 1) i1 = i;
    for (int i = i1 + 1; i < int(g.size()); ++i)
        if (g[size_t(i)].kind == 2) {
            i2 = i;
            break;
        }
    int light = s.normal, dark = s.normal;
    if (i1 >= 0 && i2 >= 0) {
        if (i2 == i1 + 1) {
            light = g[size_t(i2)].low;
            dark = g[size_t(i1)].high + 1;
        } else {
            light = std::min(g[size_t(i2)].low, light);
            dark = std::max(g[size_t(i1)].high + 1, s.normal);
        }
    } else if (i2 >= 0) {
        light = g[size_t(i2)].low;
        dark = std::min(dark, light);
    } else if (i1 >= 0) {
        dark = g[size_t(i1)].high + 1;
        light = std::max(dark, light);
    } else if (!g.empty()) {
        // Ranges of neither kind: the plain level of the widest range (the first of equal
        // widths), as for a strip of a single range. Such a strip is valid input, so it is
        // not an error.
        size_t widest = 0;
        for (size_t i = 1; i < g.size(); ++i)
            if (g[i].high - g[i].low > g[widest].high - g[widest].low) widest = i;
        light = g[widest].high;
        dark = g[widest].low;
    }
    // A paper-side range that swallowed the whole level range would put the dark level above
    // every gray level; it is lowered to the normal level rather than taking the normal level
    // (and with it all the ink) up with it.
    s.dark = std::min(std::clamp(dark, 0, 63), s.normal);
    s.light = std::min(std::max(light, s.normal), 63);
}

void CRowThresholdCalculator::RowCorrections() {
    const int n = StripCount();
    bool anyInk = false;
    for (int k = 0; k < n && !anyInk; ++k) anyInk = MassFrom(m_row.H1(k), Strip(k).normal) > 0;
    if (!anyInk)
        for (int k = 0; k < n; ++k) {
            CStripDesc& s = Strip(k);
            if (s.levelRanges.empty()) continue;
            const int32_t* H1 = m_row.H1(k);
            int h = 0;
            for (int i = std::min(s.normal, 63); i >= 1; --i)
                if (H1[i] != 0) {
                    h = i;
                    break;
                }
            while (s.normal > 0 && s.normal < 64 && s.normal > h - 2 && H1[s.normal] <= H1[s.normal - 1]) --s.normal;
            s.dark = std::max(s.dark, s.normal);
        }
    for (int k : {0, n - 1}) {
        if (k == n - 1 && n == 1) break;
        CStripDesc& s = Strip(k);
        const int32_t* H1 = m_row.H1(k);
        const int before = s.normal;
        while (s.normal > s.dark && s.normal < 64 && H1[s.normal] == 0) --s.normal;
        s.normal = std::min(s.normal + 2, before);
    }
}

void CRowThresholdCalculator::MedianSmoothing() {
    for (int k = 1; k + 1 < StripCount(); ++k) {
        CStripDesc& s = Strip(k);
        const CStripDesc& l = Strip(k - 1);
        const CStripDesc& r = Strip(k + 1);
        s.normal = std::clamp(s.normal, std::min(l.normal, r.normal), std::max(l.normal, r.normal));
        s.light = std::clamp(s.light, std::min(l.light, r.light), std::max(l.light, r.light));
        s.dark = std::clamp(s.dark, std::min(l.dark, r.dark), std::max(l.dark, r.dark));
    }
}

namespace {

// A threshold value to its byte: unset (-1) is 255, and so is anything above 255, which would
// otherwise wrap to ink everywhere: level 64, which the single-peak test can give (above every
// gray level), is 256.
uint8_t ThresholdByte(int v) { return v < 0 || v > 255 ? 255 : static_cast<uint8_t>(v); }

int LevelValue(int level) { return level < 0 ? -1 : 4 * level; }

// The value at x between knots at x0 (value a) and x1 (value b): linear, truncating. Next to an
// unset knot (-1) the set one holds up to it: a ramp towards -1 would take the threshold down
// to 0 and make paper ink.
int Interpolate(int a, int b, int x, int x0, int x1) {
    if (a < 0 || b < 0) {
        if (x == x0) return a;
        if (x == x1) return b;
        return a < 0 ? b : a;
    }
    return x1 == x0 ? a : a + (x - x0) * (b - a) / (x1 - x0);
}

}  // namespace

void CRowThresholdCalculator::WriteThresholds() {
    const int len = m_row.end - m_row.start;
    uint8_t* N = m_row.normal->Data();
    uint8_t* L = m_row.light->Data();
    uint8_t* D = m_row.dark->Data();
    const int n = StripCount();
    if (m_usePredefined) {
        std::fill(N, N + len, uint8_t(m_predefinedNormal));
        std::fill(L, L + len, uint8_t(m_predefinedLight));
        std::fill(D, D + len, uint8_t(m_predefinedDark));
        return;
    }
    if (n == 1) {
        std::fill(N, N + len, ThresholdByte(LevelValue(Strip(0).normal)));
        std::fill(L, L + len, ThresholdByte(LevelValue(Strip(0).light)));
        std::fill(D, D + len, ThresholdByte(LevelValue(Strip(0).dark)));
        return;
    }
    const int W = m_stripWidth, third = W / 3;
    const int e = (len % W) / 2;
    struct Knot {
        int x, n, l, d;
    };
    std::vector<Knot> knots;
    knots.reserve(size_t(2 * n));
    for (int k = 0; k < n; ++k) {
        const CStripDesc& s = Strip(k);
        const int x0 = k == 0 ? 0 : e + k * W + third;
        const int x1 = k == n - 1 ? len - 1 : k == 0 ? W - third + e - 1 : x0 + W - 2 * third - 1;
        knots.push_back({x0, LevelValue(s.normal), LevelValue(s.light), LevelValue(s.dark)});
        knots.push_back({x1, LevelValue(s.normal), LevelValue(s.light), LevelValue(s.dark)});
    }
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        const Knot& a = knots[i];
        const Knot& b = knots[i + 1];
        for (int x = a.x; x <= b.x; ++x) {
            N[x] = ThresholdByte(Interpolate(a.n, b.n, x, a.x, b.x));
            L[x] = ThresholdByte(Interpolate(a.l, b.l, x, a.x, b.x));
            D[x] = ThresholdByte(Interpolate(a.d, b.d, x, a.x, b.x));
        }
    }
}

void CRowThresholdCalculator::CountColumns() {
    const int len = m_row.end - m_row.start;
    const int W = m_stripWidth, n = StripCount();
    const int e = (len % W) / 2;
    const int height = m_image->height;
    for (int x = 0; x < len; ++x) {
        const int k = n == 1 ? 0 : std::clamp((x - e) / W, 0, n - 1);
        const CStripDesc& s = Strip(k);
        const int level = m_row.normal->Data()[x] / 4 - 1;
        const CLevelRange* r = nullptr;
        for (const CLevelRange& lr : s.levelRanges)
            if (lr.low <= level && level < lr.high) {
                r = &lr;
                break;
            }
        const bool dense = 2 * MassFrom(m_row.H1(k), s.normal) > int64_t(W) * height;
        const bool strong =
            dense || (r && s.grayRanges.size() > 1 && s.grayRanges.back().low < r->high &&
                      s.grayRanges.front().high > r->low);
        if (strong)
            ++m_row.strong;
        else if (r && r == &s.levelRanges.back())
            ++m_row.weak;
    }
}

void CRowThresholdCalculator::RunLinked() {
    const int n = StripCount();
    if (!m_row.analysed) {
        for (int k = 0; k < n; ++k) {
            BuildClusters(Strip(k), m_row.H2(k));
            BuildLevelRanges(Strip(k), m_row.S1(k), m_row.S3(k));
        }
        BuildGrayRanges(m_row);
        BuildLinks(m_row);
        for (int k = 0; k < n; ++k) FirstVote(Strip(k), m_row.H1(k));
        m_row.analysed = true;
    }
    VoteCycles(0, 1);
    for (int k = 0; k < n; ++k) AuxiliaryLevel(k);
    for (int k = 0; k < n; ++k) RefineLevel(k, true);
    VotesFromNormal(2);
    VoteCycles(2, 3);
    for (CStripDesc& s : m_row.strips)
        for (CCluster& c : s.clusters) c.vote[4] = c.vote[3] != 0 ? c.vote[3] : c.vote[1];
    ChainVote();
    std::vector<bool> own(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) own[size_t(k)] = Strip(k).normal >= 0;
    for (int k = 0; k < n; ++k)
        if (Strip(k).normal < 0) FillFromNeighbours(k, k > 0 && own[size_t(k) - 1]);
    if (Strip(0).normal < 0) WholeRow();
    VotesFromNormal(4);
    for (int k = 0; k < n; ++k)
        if (Strip(k).normal < 0) MRW_INTERNAL_ERROR();
    for (int k = 0; k < n; ++k) {
        CStripDesc& s = Strip(k);
        if (RefineLevel(k, false)) {
            const int32_t* H1 = m_row.H1(k);
            if (s.normal >= 64 || MassFrom(H1, s.normal) == 0)
                while (s.normal >= 47 && (s.normal >= 64 || H1[s.normal] == 0)) --s.normal;
        }
    }
    for (int k = 0; k < n; ++k) SideLevels(k);
    RowCorrections();
    MedianSmoothing();
    WriteThresholds();
    CountColumns();
}

bool CRowThresholdCalculator::SinglePeak(int k, int& level) {
    const int32_t* H2 = m_row.H2(k);
    const int32_t* S1 = m_row.S1(k);
    const int32_t* S2 = m_row.S2(k);
    auto peakOf = [](const int32_t* v, int lo, int hi, int lastLo) {
        int first = lo;
        for (int i = lo; i <= hi; ++i)
            if (v[i] > v[first]) first = i;
        int last = first;
        for (int i = hi; i >= lastLo; --i)
            if (v[i] == v[first]) {
                last = std::max(i, first);
                break;
            }
        return (first + last) / 2;
    };
    const int p2 = peakOf(S2, 4, 60, 4), p1 = peakOf(S1, 4, 60, 4), ph = peakOf(H2, 0, 59, 4);
    if (std::abs(p2 - p1) >= 4 || std::abs(p2 - ph) >= 4 || std::abs(p1 - ph) >= 4) return false;

    // The shape checks, all on the curve v of `size` entries with its peak at p, in exact
    // integer form:
    // drop: the curve 4 levels either side of the peak is at most num/den of the peak;
    auto drop = [](const int32_t* v, int size, int p, int num, int den) {
        for (int x : {p - 4, p + 4})
            if (x >= 0 && x < size && int64_t(v[x]) * den > int64_t(v[p]) * num) return false;
        return true;
    };
    // width: the levels around the peak above 1/15 of it are at most num/den times as many as
    // those at or above half of it;
    auto width = [](const int32_t* v, int size, int p, int num, int den) {
        auto extent = [&](int64_t fn, int64_t fd) {
            int lo = p, hi = p;
            while (lo > 0 && int64_t(v[lo - 1]) * fd > int64_t(v[p]) * fn) --lo;
            while (hi + 1 < size && int64_t(v[hi + 1]) * fd > int64_t(v[p]) * fn) ++hi;
            return int64_t(hi - lo + 1);
        };
        return extent(1, 15) * den <= std::max<int64_t>(extent(1, 2), 1) * num;
    };
    // side: neither side of the peak stays at 14/15 of it 4 levels away;
    auto side = [](const int32_t* v, int size, int p) {
        for (int x : {p - 4, p + 4})
            if (x >= 0 && x < size && int64_t(v[x]) * 15 >= int64_t(v[p]) * 14) return false;
        return true;
    };
    // side mass: what lies more than 4 levels from the peak is at most 1/6 of the whole.
    auto sideMass = [](const int32_t* v, int size, int p) {
        int64_t total = 0, outside = 0;
        for (int i = 0; i < size; ++i) {
            total += std::max(v[i], 0);
            if (std::abs(i - p) > 4) outside += std::max(v[i], 0);
        }
        return 6 * outside <= total;
    };
    if (S2[p2] <= 0 || S1[p1] <= 0 || H2[ph] <= 0) return false;
    if (!drop(S2, 65, p2, 1, 2)) return false;
    if (!width(H2, 64, ph, 3, 2) || !width(S2, 65, p2, 2, 1) || !width(S1, 65, p1, 2, 1)) return false;
    if (!side(S2, 65, p2) || !side(S1, 65, p1)) return false;
    if (!sideMass(S2, 65, p2) || !sideMass(S1, 65, p1) || !sideMass(H2, 64, ph)) return false;

    const int t = (H2[ph] + 7) / 15;
    level = ph;
    while (level <= 63 && H2[level] >= t) ++level;
    return true;
}

void CRowThresholdCalculator::IndependentStrip(int k) {
    CStripDesc& s = Strip(k);
    int level = 0;
    if (SinglePeak(k, level)) {
        s.light = s.dark = s.normal = level;
        return;
    }
    const int32_t* S1 = m_row.S1(k);
    const int32_t* S2 = m_row.S2(k);
    const int32_t* S3 = m_row.S3(k);
    // Entries beyond 0..64 are absent: a comparison with one passes.
    auto at = [](const int32_t* v, int i, bool& present) {
        present = i >= 0 && i <= 64;
        return present ? v[i] : 0;
    };
    auto localMax = [&](const int32_t* v, int i) {
        bool pb, pa;
        const int32_t below = at(v, i - 1, pb), above = at(v, i + 1, pa);
        return (!pb || v[i] > below) && (!pa || v[i] >= above);
    };
    auto localMin = [&](const int32_t* v, int i) {
        bool pb, pa;
        const int32_t below = at(v, i - 1, pb), above = at(v, i + 1, pa);
        return (!pb || v[i] < below) && (!pa || v[i] <= above);
    };
    int p = 0;
    for (int i = 1; i <= 64; ++i)
        if (S1[i] > S1[p]) p = i;
    int d = 63;
    for (int i = 64; i >= 1; --i)
        if (localMax(S2, i)) {
            d = std::min(i, 63);
            break;
        }
    int e1 = 64;
    if (p > 0)
        for (int i = p; i >= 1; --i)
            if (localMin(S3, i)) {
                e1 = i;
                break;
            }
    e1 = std::min(e1, p);
    int e2 = 63;
    for (int i = p; i < 64; ++i)
        if (localMin(S3, i)) {
            e2 = std::min(i, 63);
            break;
        }
    e1 = std::min(e1, e2);
    const int q = std::min(p, d);
    if (q > 63 && e1 > 63) {
        s.light = s.dark = s.normal = 63;
        return;
    }
    if (e2 < d) {
        s.dark = p;
        s.light = d;
        if (p > d) {
            s.normal = e2;
        } else {
            int m = p;
            for (int i = p; i <= d; ++i)
                if (S3[i] < S3[m]) m = i;
            s.normal = m < d ? m : e2;
        }
    } else {
        s.dark = q;
        s.light = std::max(p, d);
        s.normal = (p + d) / 2;
    }
}

void CRowThresholdCalculator::RunIndependent() {
    for (int k = 0; k < StripCount(); ++k)
        if (MassFrom(m_row.H1(k), 0) != 0) IndependentStrip(k);
    WriteThresholds();
}
