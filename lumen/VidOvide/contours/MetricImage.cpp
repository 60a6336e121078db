#include "lumen/VidOvide/contours/MetricImage.h"

#include <algorithm>

CMetricImage::CMetricImage(const Mrw::CRect& rect, const CRLEImage& image, int baseLine,
                           int lineHeight, int upperLimit)
    : m_image(image), m_rect(rect), m_baseLine(baseLine), m_lineHeight(lineHeight),
      m_upperLimit(upperLimit) {
    if (m_image.IsEmpty()) return;
    const uint32_t* p = m_image.GetRunData();
    for (int y = 0; y < m_image.GetHeight(); ++y) {
        if (*p != RLE_LINE_END) {
            if (m_firstInkRow < 0) m_firstInkRow = y;
            m_lastInkRow = y;
        }
        while (*p != RLE_LINE_END) ++p;
        ++p;
    }
    if (m_firstInkRow < 0) return;
    m_ascent = std::max(0, baseLine - m_firstInkRow);
    m_descent = std::max(0, m_lastInkRow - baseLine);
}
