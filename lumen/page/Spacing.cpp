#include "lumen/page/Spacing.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

namespace {

// The source and line numbers our internal errors are known by.
constexpr const char* kSource = "Lumen/spacing";

}  // namespace

void InitSpacingParameters(CSpacingParameters& p, int B, int S, int E, std::vector<CSpacingCell>* cells,
                           int given1, const CRLEBound* bound, uint32_t settings, int ratioNumerator,
                           int ratioDenominator) {
    p.cells = cells;
    p.given1 = given1;
    p.bound = bound;
    p.settings = settings;
    p.S = S;
    p.ratioNumerator = ratioNumerator;
    p.ratioDenominator = ratioDenominator;
    p.widthLimit = std::min(E, 9 * B / 10);
    p.quarter = S / 4;
    p.maxSpan = 5 * S / 2;
    p.touch = S / 15;
    p.E = E;
    p.B = B;
}

int GetMeanPitch(const CPitchHolder& h) {
    if (!h.fixedPitch || h.count < 2) return -1;
    return (h.last - h.first) / (h.count - 1);
}

void InitializeGapWidthClassification(int S, int first, int m, CGapWidthClassification& r,
                                      const std::vector<CSpacingCell>& cells, int last) {
    if (S < 1 || first < 0 || last < first || last >= int(cells.size())) MRW_INTERNAL_ERROR();
    r.cells = &cells;
    r.first = first;
    r.last = last;
    r.startThreshold = m;
    r.S = S;
    r.table = CGapHistogram();
    r.table.flags = r.settings;
    int size = (r.settings & GAP_HISTOGRAM_WIDE) ? S * 5 / 2 : S * 3 / 2;
    r.table.bins.assign(size_t(size) + 1, 0);
    r.base = r.upperBound = r.secondBound = 0;
}

bool ClassifyGapWidths(CGapWidthClassification& r) {
    if (r.cells == nullptr || r.last - r.first < 2) return false;
    const std::vector<CSpacingCell>& cells = *r.cells;
    std::vector<CGapInterval> spans;
    spans.reserve(size_t(r.last - r.first + 1));
    for (int k = r.first; k <= r.last; ++k) spans.push_back({cells[size_t(k)].Left, cells[size_t(k)].Right});
    CGapHistogram& h = r.table;
    h.flags = r.settings;
    h.ratioNumerator = r.ratioNumerator;
    h.ratioDenominator = r.ratioDenominator;
    h.BuildFromIntervals(r.S, 0, spans.data(), 0, int(spans.size()) - 1);
    h.state |= r.settings & GAP_STATE_RESTRICTED;
    if (!h.ComputeGapThresholds()) return false;
    r.base = h.offset;
    r.upperBound = h.t1;
    r.secondBound = h.t2;
    return true;
}

namespace {

struct SScan {
    bool ok = false;
    int stop = 0;
    int passed = 0;
};

class CSpacingAnalysis {
public:
    explicit CSpacingAnalysis(const CSpacingParameters& p) : m_p(p), m_cells(*p.cells) {}
    void Run();

private:
    int Count() const { return int(m_cells.size()); }
    const CSpacingCell& C(int i) const { return m_cells[size_t(i)]; }
    bool EndTest(int i, bool forward) const;
    SScan Scan(int c) const;
    void Mark(int i, int e, bool dense);

    const CSpacingParameters& m_p;
    std::vector<CSpacingCell>& m_cells;
};

bool CSpacingAnalysis::EndTest(int i, bool forward) const {
    if (i < 0 || i >= Count() - 1) Mrw::GenerateInternalError(kSource, 89);
    const int S = m_p.S;
    const CSpacingCell& examined = C(forward ? i + 1 : i);
    if (examined.Width() <= 2 * S) return false;
    if (C(i + 1).Left - C(i).Right > (2 * S) / 3) return false;
    if (m_p.bound == nullptr || m_p.bound->IsNull()) MRW_INTERNAL_ERROR();
    // Private copies: the line's own bound stays where it is.
    CRLEBound a = m_p.bound->Duplicate();
    a.MoveToColumns(C(i).Left, C(i).Right);
    CRLEBound b = a.Duplicate();
    b.MoveToColumns(C(i + 1).Left, C(i + 1).Right);
    CRLEImage between = CRLEBound::CombineToImage(a, b, 1);
    return between.IsEmpty() || between.GetHeight() <= S / 2;
}

SScan CSpacingAnalysis::Scan(int c) const {
    SScan r;
    const int n = Count();
    for (int j = c + 1; j < n; ++j) {
        if (C(j).Left - C(j - 1).Right < m_p.touch) {
            if (j == c + 1) continue;
            if (C(j).Right - C(j - 1).Left > m_p.widthLimit) {
                r.ok = true;
                r.stop = j;
                return r;
            }
        }
        if (C(j).Left - C(c).Right > m_p.maxSpan) return r;
        if (C(j).SpaceKind == 0 || C(j).Width() >= m_p.widthLimit) {
            r.ok = true;
            r.stop = j;
            return r;
        }
        if (C(j).Width() > 0) ++r.passed;
    }
    return r;
}

void CSpacingAnalysis::Run() {
    const int n = Count();
    if (n < 1) return;
    int f = n - 1;
    for (int i = 0; i < n - 1; ++i)
        if (!EndTest(i, true)) {
            f = i;
            break;
        }
    int e0 = n;
    while (e0 > f + 1 && EndTest(e0 - 2, false)) --e0;
    if (f >= e0) return;
    const int S = m_p.S;
    for (int i = f; i < e0;) {
        if (C(i).SpaceKind != 0) {
            ++i;
            continue;
        }
        int e = i;
        for (int c = i; c != n - 1;) {
            SScan s = Scan(c);
            if (!s.ok || s.passed >= 3) break;
            if (C(s.stop).SpaceKind == 0) e = s.stop;
            c = s.stop;
        }
        bool accepted = false, dense = false;
        while (e > i) {
            if (C(e).SpaceKind != 0) {
                --e;
                continue;
            }
            int steps = 0, wide = 0, skipped = 0;
            for (int c = i; c < e;) {
                SScan s = Scan(c);
                if (!s.ok || s.passed >= 3) Mrw::GenerateInternalError(kSource, 142);
                ++steps;
                if (C(s.stop).Left - C(c).Right > S / 2) ++wide;
                skipped += s.stop - c - 1;
                c = s.stop;
            }
            if ((wide >= 3 || steps >= 4) && skipped <= steps / 2) {
                accepted = true;
                dense = (wide >= 8 || steps >= 12) && skipped < wide / 3;
                break;
            }
            --e;
        }
        if (accepted) {
            Mark(i, e, dense);
            i = e + 1;
        } else {
            ++i;
        }
    }
}

void CSpacingAnalysis::Mark(int i, int e, bool dense) {
    const int S = m_p.S, B = m_p.B;
    // Narrow cells as they were before the marking.
    std::vector<char> narrow(size_t(e - i + 1));
    for (int k = i; k <= e; ++k)
        narrow[size_t(k - i)] = C(k).SpaceKind != 0 && C(k).Width() < m_p.widthLimit;
    int count = 0, wider = 0;
    int64_t sum = 0;
    for (int k = i + 1; k < e; ++k) {
        if (narrow[size_t(k - i)]) continue;
        ++count;
        sum += C(k).Width();
        if (C(k).Width() > B) ++wider;
    }
    int64_t d = std::max(count, 1);
    int m = int(sum >= 0 ? (2 * sum + d) / (2 * d) : -((-2 * sum + d) / (2 * d)));
    m = std::max(m, 3 * S / 10);

    CGapWidthClassification r;
    r.settings = m_p.settings;
    r.ratioNumerator = m_p.ratioNumerator;
    r.ratioDenominator = m_p.ratioDenominator;
    InitializeGapWidthClassification(S, i, m, r, m_cells, e);
    // A run whose widths cannot be classed (too few inner cells, no valley between the two
    // kinds of gaps) keeps its cells as they are: one run's statistics do not fail the line.
    if (!ClassifyGapWidths(r)) return;
    int t1 = std::max(B, r.upperBound + r.base);
    int t2 = std::max(m_p.E, r.secondBound + r.base);
    if (wider > 0 && 4 * wider < count && t2 >= B) t2 = B;

    const bool writeDensity = (m_p.settings & SPACING_WRITE_DENSITY) != 0;
    for (int k = i + 1; k < e; ++k) {
        CSpacingCell& c = m_cells[size_t(k)];
        uint8_t fl = c.SpaceFlags & uint8_t(~0xF);
        if (c.Width() < t1) {
            c.SpaceKind = c.SpaceKind == 2 ? 2 : 1;
            if (!dense) fl |= SPACING_FLAG_LOOSE;
            bool sure = dense && c.Width() < t2 && !narrow[size_t(k - 1 - i)] && !narrow[size_t(k + 1 - i)];
            if (!sure) fl |= SPACING_FLAG_SPACE;
            if (writeDensity) fl |= dense ? SPACING_FLAG_DENSE : SPACING_FLAG_SPARSE;
        } else {
            c.SpaceKind = 0;
            fl |= SPACING_FLAG_SPACE | SPACING_FLAG_LOOSE;
        }
        c.SpaceFlags = fl;
    }
}

}  // namespace

void AnalyseSpacing(const CSpacingParameters& p) {
    if (p.cells == nullptr) MRW_INTERNAL_ERROR();
    CSpacingAnalysis(p).Run();
}
