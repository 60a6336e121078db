#include "lumen/page/ItalicLine.h"

#include <algorithm>

#include "lumen/page/GapHistogram.h"
#include "platform/Marrow/Exception.h"

namespace {

CLineRequest ItalicRequest(const SSegmentReference& reference, int extraX) {
    CLineRequest r = MoveRequestToSegment(reference, reference.x + extraX);
    r.style |= 0x1;
    r.style &= ~uint32_t(LT_MONOSPACE);
    return r;
}

}  // namespace

CItalicLine::CItalicLine(const SSegmentReference& reference, int extraX, const Mrw::rational& slant,
                         const CRLEImage& image)
    : CTypesetLine(image, ItalicRequest(reference, extraX), reference.Source().GetContext()),
      m_reference(reference),
      m_slant(slant) {
    if (reference.Source().GetTextType() & 0x1) MRW_INTERNAL_ERROR();
}

CItalicLine::~CItalicLine() = default;

bool CItalicLine::Prepare() {
    const bool ok = CRasterLine::Prepare();
    if (ok && GetSegments().size() > 1) MRW_INTERNAL_ERROR();
    return ok;
}

bool CItalicLine::EstimateBaseLines(int& first, int& second) {
    const CLine& src = m_reference.Source();
    const int d = src.GetRequest().originY - GetRequest().originY;
    first = m_reference.FirstBaseLine() + d;
    second = src.GetSecondBaseLine() + d;
    return false;
}

bool CItalicLine::ClassifyGaps() {
    const CLine& src = m_reference.Source();
    const int h = GetLetterHeight();
    const int b0 = src.GetMaxCharGap();
    int a = std::max(3 * h / 5, src.GetMinSpace());
    int b = b0;
    const int count = int(m_gaps.size());
    if (count >= 2 && m_image.GetWidth() >= 10 * h) {
        std::vector<CGapInterval> spans(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) spans[size_t(i)] = {m_gaps[size_t(i)].left, m_gaps[size_t(i)].right};
        CGapHistogram hist;
        hist.flags = GetTextType();
        const bool ratio = m_desc.unit.numerator() > 0 && m_desc.unit.denominator() > 0;
        hist.ratioNumerator = ratio ? m_desc.unit.numerator() : 1;
        hist.ratioDenominator = ratio ? m_desc.unit.denominator() : 1;
        hist.BuildFromIntervals(h, 0, spans.data(), 0, count - 1);
        const bool found = hist.ComputeGapThresholds();
        const int S = hist.t1 + hist.offset, C = hist.t2 + hist.offset;
        const bool knownC = hist.t2 > 0;
        if (!found) {
            if (knownC && C >= b0) b = C;
        } else {
            const int lim = std::max(h / 4, a / 2);
            if (S > lim || S >= a) a = S;
            b = std::min(a, std::max(C, b0));
        }
    }
    // The source's statistics may leave b above a when a came from 3h/5 only: keep the order.
    b = std::min(b, a);
    SetSpaceStatistics(a, std::max(b, 0), src.GetMeanSpace());
    ClassifyGapsByWidth(32767, (h + 2) / 5);
    if (!(GetTextType() & LT_NO_SPACING)) ApplySpacing();
    return true;
}
