// A character image with its vertical line metrics: the bilevel image, its rectangle in the
// frame, the row of the base line and the line's letter height. The recognizer image copies
// one into its description each time its image is set.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

class CMetricImage {
public:
    // No image, a zero rectangle, base line and line height -1.
    CMetricImage() = default;
    // Holds image (one counted reference on its body) in rect (frame coordinates, right and
    // bottom exclusive); baseLine is counted from rect's top and may lie outside the image.
    CMetricImage(const Mrw::CRect& rect, const CRLEImage& image, int baseLine, int lineHeight)
        : m_image(image), m_baseLine(baseLine), m_lineHeight(lineHeight), m_rect(rect) {}

    const CRLEImage& GetImage() const { return m_image; }
    const Mrw::CRect& GetRect() const { return m_rect; }
    int GetBaseLine() const { return m_baseLine; }
    int GetLineHeight() const { return m_lineHeight; }

private:
    CRLEImage m_image;
    int32_t m_baseLine = -1;
    int32_t m_lineHeight = -1;
    Mrw::CRect m_rect;
};
