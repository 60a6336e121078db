// A character image with its vertical line metrics: the bilevel image, its rectangle in the
// frame, the base line and the line height, and where the image's rows lie against them.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

class CMetricImage {
public:
    // No image, a zero rectangle, base line offset and line height -1.
    CMetricImage() = default;
    // Holds image (one counted reference on its body) in rect (right and bottom exclusive, in
    // the frame); baseLine is counted from rect's top and may lie outside the image. The
    // metrics are measured from the image's rows; an empty image has none (all -1).
    CMetricImage(const Mrw::CRect& rect, const CRLEImage& image, int baseLine, int lineHeight,
                 int upperLimit = -1);

    const CRLEImage& GetImage() const { return m_image; }
    CRLEImage& GetImage() { return m_image; }
    const Mrw::CRect& GetRect() const { return m_rect; }
    int GetBaseLine() const { return m_baseLine; }
    int GetLineHeight() const { return m_lineHeight; }
    // Rows of ink above the base line (0 when the first black row is on or below it).
    int GetAscent() const { return m_ascent; }
    // Rows of ink below the base line (0 when the last black row is above it).
    int GetDescent() const { return m_descent; }
    // First and last row holding black pixels, counted from the rectangle's top; -1 without.
    int GetFirstInkRow() const { return m_firstInkRow; }
    int GetLastInkRow() const { return m_lastInkRow; }

private:
    CRLEImage m_image;
    Mrw::CRect m_rect;
    int32_t m_baseLine = -1;
    int32_t m_lineHeight = -1;
    int32_t m_upperLimit = -1;
    int32_t m_firstInkRow = -1;
    int32_t m_lastInkRow = -1;
    int32_t m_ascent = -1;
    int32_t m_descent = -1;
};
