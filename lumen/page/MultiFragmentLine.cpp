#include "lumen/page/MultiFragmentLine.h"

#include <algorithm>

#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

namespace {

// Line flag bits of the multi-fragment reading (line flag word 16, position byte).
constexpr uint8_t kPositionBit11 = 0x08;  // bit 11
constexpr uint8_t kPositionBit12 = 0x10;  // bit 12

CLineRequest WithoutMonospace(CLineRequest request) {
    request.style &= ~uint32_t(LT_MONOSPACE);
    return request;
}

}  // namespace

const CLine& SSegmentReference::Source() const {
    if (!line) MRW_INTERNAL_ERROR();
    return *line;
}

bool SSegmentReference::SegmentContinues() const {
    const std::vector<SLineSegment>& segments = Source().GetSegments();
    if (segment < 0 || segment >= int(segments.size())) return false;
    return (segments[size_t(segment)].flags & 1) != 0;
}

int SSegmentReference::FirstBaseLine() const {
    return (flags & 0xC0) != 0 ? Source().GetSecondBaseLine() : Source().GetFirstBaseLine();
}

CLineRequest MoveRequestToSegment(const SSegmentReference& reference, int dx) {
    CLineRequest r = reference.Source().GetRequest();
    r.originX += dx;
    r.originY += reference.y;
    r.baseInBand -= reference.y;
    r.rasterWidth -= reference.y;
    r.rasterHeight -= reference.y;
    r.modeBits = uint8_t((r.modeBits & ~LF_CONTINUES) | (reference.SegmentContinues() ? LF_CONTINUES : 0));
    return r;
}

CMultiFragmentLine::CMultiFragmentLine(const SSegmentReference& reference, const CLineRequest& description,
                                       const CRLEImage& image, bool)
    : CTypesetLine(image, WithoutMonospace(description), reference.Source().GetContext()), m_reference(reference) {
    if (reference.Source().GetTextType() & 0x1) MRW_INTERNAL_ERROR();
    m_state &= ~2u;
}

CMultiFragmentLine::CMultiFragmentLine(const SSegmentReference& reference, const CLineRequest& description,
                                       const CRLEImage& image)
    : CMultiFragmentLine(reference, description, image, true) {
    const CLine& src = reference.Source();
    const int d = description.reserved1 - src.GetRequest().reserved1;
    m_first = reference.FirstBaseLine() - reference.y - d;
    m_second = src.GetSecondBaseLine() - reference.y - d;
    const int mean = src.GetMeanSpace() == -1 ? -1 : src.GetMeanSpace() + d;
    const int gap = std::max(0, src.GetMaxCharGap() + d);
    const int space = std::max(gap, src.GetMinSpace() + d);
    SetSpaceStatistics(space, gap, mean);
}

CMultiFragmentLine::CMultiFragmentLine(const SSegmentReference& reference, const CRLEImage& image,
                                       std::vector<int> forcedBreaks, bool keep)
    : CMultiFragmentLine(reference, MoveRequestToSegment(reference, reference.x), image, true) {
    const CLine& src = reference.Source();
    m_first = reference.FirstBaseLine() - reference.y;
    m_second = src.GetSecondBaseLine() - reference.y;
    SetSpaceStatistics(src.GetMinSpace(), src.GetMaxCharGap(), src.GetMeanSpace());
    SetForcedBreaks(std::move(forcedBreaks));
    const uint8_t pos = m_desc.positionBits;
    if (keep && (pos & kPositionBit11) == 0 && (pos & kPositionBit12) != 0) m_desc.positionBits &= ~kPositionBit12;
    else m_desc.positionBits |= kPositionBit12;
}

CMultiFragmentLine::CMultiFragmentLine(const SSegmentReference& reference, const CRLEImage& image)
    : CMultiFragmentLine(reference, MoveRequestToSegment(reference, reference.x), image, true) {
    const CLine& src = reference.Source();
    m_first = reference.FirstBaseLine() - reference.y;
    m_second = src.GetSecondBaseLine() - reference.y;
    SetSpaceStatistics(src.GetMinSpace(), src.GetMaxCharGap(), src.GetMeanSpace());
    m_desc.positionBits = uint8_t((m_desc.positionBits & ~kPositionBit12) |
                                  ((m_desc.positionBits & kPositionBit11) ? kPositionBit12 : 0));
}

CMultiFragmentLine::~CMultiFragmentLine() = default;

bool CMultiFragmentLine::EstimateBaseLines(int& first, int& second) {
    first = m_first;
    second = m_second;
    return false;
}

bool CMultiFragmentLine::ClassifyGaps() {
    const int n = EstimateMeanIntervalLength(*this, 32767);
    ClassifyGapsByWidth(32767, n);
    if (!(GetTextType() & LT_NO_SPACING)) ApplySpacing();
    // The spacing analysis may call a wide gap a word space; this line parts only where breaks
    // are forced, so its inner gaps stay letter gaps.
    for (size_t i = 1; i + 1 < m_gaps.size(); ++i)
        if (m_gaps[i].kind == 0) MarkGap(m_gaps[i], 1);
    return true;
}
