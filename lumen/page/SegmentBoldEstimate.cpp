#include "lumen/page/SegmentBoldEstimate.h"

#include <algorithm>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BoldEstimate.h"
#include "lumen/page/Line.h"

CSegmentBoldEstimate::CSegmentBoldEstimate(const CRLEImage& image, const CLine& line, const SLineSegment& segment,
                                           int a, int b, int baseLine)
    : m_image(image), m_line(line), m_h(line.GetLetterHeight()), m_base(baseLine) {
    // The line's measure gives the black extent of the segment's columns over the line's gaps.
    const CBoldEstimate lineMeasure(image, line.GetGaps(), m_h, baseLine);
    int pieces = 0;
    m_extent = lineMeasure.MeasureBlackExtent(segment.left, segment.right, pieces);
    const int E = m_extent, w = segment.Width() - E, p = pieces;
    if (b >= 2 * a + 2) {
        m_narrow = 2 * w > E || 10 * p >= E;
        m_densityLimit = Mrw::rational(3, 16), m_divisor = 10;
    } else if (a <= 3 || 2 * a < 3 * b) {
        m_narrow = 3 * w > 2 * E || 7 * p >= E;
        m_densityLimit = Mrw::rational(1, 4), m_divisor = 7;
    } else {
        m_narrow = 2 * w > 3 * E || 6 * p >= E;
        m_densityLimit = Mrw::rational(5, 16), m_divisor = 6;
    }
    m_narrow = m_narrow && E > 4 * m_h;
}

void CSegmentBoldEstimate::Evaluate() {
    const int top = std::max(0, m_base - m_h / 2);
    const int n = std::max(0, std::min(m_h / 2, m_image.GetHeight() - top));
    if (n > 0) {
        const int black = m_image.CountBlackPixelsInRect(Mrw::CRect(0, top, m_image.GetWidth(), top + n));
        m_density = Mrw::rational(int64_t(black), int64_t(std::max(m_h / 2, m_extent)) * n);
    } else {
        m_density = Mrw::rational(0, 1);
    }
    CBoldEstimate stroke(m_image, m_line.GetGaps(), m_h, m_base);
    m_stroke = stroke.EstimateStrokeWidth();
    m_strokeValid = stroke.IsStrokeValid();
    m_bold = m_density >= Mrw::rational(7, 10) ||
             (m_stroke > Mrw::rational(m_h / 4) && m_density >= Mrw::rational(9, 16) && m_extent >= 4 * m_h);
    m_superThin = false;
    if (!m_bold) {
        const bool heavy = m_density > m_densityLimit && m_stroke >= Mrw::rational(int64_t{m_h}, int64_t{m_divisor}) &&
                           !m_narrow;
        m_superThin = !heavy && setupUseSuperThin->Get();
    }
}
