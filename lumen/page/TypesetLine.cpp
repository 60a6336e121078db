#include "lumen/page/TypesetLine.h"

#include <algorithm>

#include "lumen/page/GapHistogram.h"
#include "lumen/page/Spacing.h"
#include "platform/Marrow/Exception.h"

CTypesetLine::CTypesetLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : CRasterLine(image, description, context) {
    if (GetTextType() & LT_MONOSPACE) MRW_INTERNAL_ERROR();
}

int CTypesetLine::TextStyle() const { return m_textStyle < 0 ? CurrentTextStyle() : m_textStyle; }

bool CTypesetLine::ClassifyGaps() {
    const int h = GetLetterHeight();
    const int count = int(m_gaps.size());
    // One white passage from margin to margin (a line without ink the gap finder can part) is
    // both margins: no gap between characters, so no space and nothing to learn the widths
    // from. The line keeps its start-up space statistics and the page goes on.
    if (count < 2) return CLine::ClassifyGaps();
    std::vector<CGapInterval> spans(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) spans[size_t(i)] = {m_gaps[size_t(i)].left, m_gaps[size_t(i)].right};
    CGapHistogram hist;
    hist.flags = GetTextType();
    // The histogram scales its widths by the line's horizontal ratio (1 for a line that is not
    // stretched), not by the resolution: a ratio of dots per inch would make every gap narrow.
    // A ratio with a term below 1 is no ratio: the line counts as not stretched.
    const bool ratio = m_desc.unit.numerator() > 0 && m_desc.unit.denominator() > 0;
    const int rn = ratio ? m_desc.unit.numerator() : 1;
    const int rd = ratio ? m_desc.unit.denominator() : 1;
    hist.ratioNumerator = rn;
    hist.ratioDenominator = rd;
    hist.BuildFromIntervals(h, 0, spans.data(), 0, count - 1);
    // The full search settles the thresholds whatever the valleys, so its answer is not needed.
    (void)hist.ComputeGapThresholds();
    int a = hist.t1 + hist.offset, b = hist.t2 + hist.offset;
    if ((GetTextType() & LT_DRAFT_PRINTER) && !(GetLineFlags() & LF_BASE_FLAG) && TextStyle() == 2)
        a = std::max(a, h / 2);
    // The threshold search leaves 0 <= t2 <= t1, and the draft-printer rule only raises a: the
    // order holds here, and the setter's check stands for it.
    SetSpaceStatistics(a, b, -1);
    const int n = EstimateMeanIntervalLength(*this, a);
    ClassifyGapsByWidth(a, n);
    DemoteNarrowSpaces(a);
    if (!(GetTextType() & LT_NO_SPACING)) ApplySpacing();
    ComputeMeanSpaceWidth();
    return true;
}

void CTypesetLine::ApplySpacing() {
    const int h = GetLetterHeight(), count = int(m_gaps.size());
    const bool ratio = m_desc.unit.numerator() > 0 && m_desc.unit.denominator() > 0;
    const int rn = ratio ? m_desc.unit.numerator() : 1;
    const int rd = ratio ? m_desc.unit.denominator() : 1;
    std::vector<CSpacingCell> cells(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const CGap& g = m_gaps[size_t(i)];
        cells[size_t(i)] = {g.left, g.right, g.flags, g.kind};
    }
    CSpacingParameters p;
    const CRLEBound* bound = m_bound ? &m_bound->Bound() : nullptr;
    InitSpacingParameters(p, h, h, m_image.GetWidth(), &cells, 0, bound, GetTextType(),
                          rn, rd);
    AnalyseSpacing(p);
    for (int i = 0; i < count; ++i) {
        m_gaps[size_t(i)].kind = cells[size_t(i)].SpaceKind;
        m_gaps[size_t(i)].flags = cells[size_t(i)].SpaceFlags;
    }
    m_spacingApplied = true;
}

void CTypesetLine::DemoteNarrowSpaces(int a) {
    const int h = GetLetterHeight(), count = int(m_gaps.size());
    if (5 * a > 3 * h) return;
    std::vector<int> demote;
    for (int i = 1; i + 1 < count; ++i) {
        const int span = GapSpan(m_gaps[size_t(i)]);
        if (m_gaps[size_t(i)].kind != 0 || 5 * span > 3 * h) continue;
        int m = 0;
        if (i > 1 && GapSpan(m_gaps[size_t(i - 1)]) <= a) m = std::max(m, GapSpan(m_gaps[size_t(i - 1)]));
        if (i + 2 < count && GapSpan(m_gaps[size_t(i + 1)]) <= a) m = std::max(m, GapSpan(m_gaps[size_t(i + 1)]));
        if (3 * m >= 2 * span) demote.push_back(i);
    }
    for (int i : demote) MarkGap(m_gaps[size_t(i)], 1);
}
