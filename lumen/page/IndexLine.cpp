#include "lumen/page/IndexLine.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/indxline";

}  // namespace

CIndexLine::CIndexLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : CRasterLine(image, description, context) {
    if (!(GetTextType() & LT_INDEX)) Mrw::GenerateInternalError(kSource, 27);
    const int h = GetLetterHeight();
    m_minPitch = h * 10 / 22;
    m_maxPitch = (h * 10 + 11) / 12;
    m_workingPitch = (h + 1) / 2;
}

bool CIndexLine::ClassifyGaps() {
    const int h = GetLetterHeight(), n = int(m_gaps.size());
    int64_t sum = 0, count = 0;
    int previousEnd = n > 0 ? GapEnd(m_gaps.front()) : 0;
    for (int i = 1; i < n; ++i) {
        const CGap& g = m_gaps[size_t(i)];
        if (GapSpan(g) <= h / 15 && i + 1 < n) continue;
        const int width = GapStart(g) - previousEnd;
        if (width >= m_minPitch && width <= m_maxPitch) sum += width, ++count;
        previousEnd = GapEnd(g);
    }
    m_estimatedPitch = count > 0 ? int((2 * sum + count) / (2 * count)) : -1;
    m_workingPitch = m_estimatedPitch >= 0 ? m_estimatedPitch : (h + 1) / 2;
    const int p = m_workingPitch;
    ClassifyGapsByWidth(3 * p / 4, p / 6);
    ComputeMeanSpaceWidth();
    DemoteSpacesByNarrowPieces();
    return true;
}

void CIndexLine::DemoteSpacesByNarrowPieces() {
    const int n = int(m_gaps.size()), p = m_workingPitch;
    auto piece = [&](int k) { return GapStart(m_gaps[size_t(k) + 1]) - GapEnd(m_gaps[size_t(k)]); };  // after gap k
    std::vector<int> demote;
    for (int i = 1; i + 1 < n; ++i) {
        const CGap& g = m_gaps[size_t(i)];
        if (g.kind != 0 || GapSpan(g) >= 5 * p / 4) continue;
        // left: the piece before gap i; it stands alone when gap i - 1 is a margin, not a no-cut
        // gap, or has a wide piece before it
        bool narrow = piece(i - 1) <= p / 3 &&
                      (i == 1 || m_gaps[size_t(i) - 1].kind != 2 || piece(i - 2) >= 4 * p / 5);
        // right: the piece after gap i, alike with the gap and the piece after it
        if (!narrow)
            narrow = piece(i) <= p / 3 &&
                     (i + 2 == n || m_gaps[size_t(i) + 1].kind != 2 || piece(i + 1) >= 4 * p / 5);
        if (narrow) demote.push_back(i);
    }
    for (int i : demote) MarkGap(m_gaps[size_t(i)], 1);
}
