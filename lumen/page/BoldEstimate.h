// The stroke width and boldness of a line: the mean horizontal run length near its most
// frequent value, and the black density of the band above the base line.
#pragma once

#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/GapFinder.h"
#include "platform/Marrow/Rational.h"

class CLine;

// Measures one image for one line; keeps a reference to neither beyond its own life.
class CBoldEstimate {
public:
    // Over the whole line image: base line and gaps of the line, bold limit 9/16.
    explicit CBoldEstimate(const CLine& line);
    // The same measure over any image with the line's sizes given directly (tests and the
    // segment measures).
    CBoldEstimate(const CRLEImage& image, const std::vector<CGap>& gaps, int letterHeight, int baseLine);

    void Evaluate();
    // The measured width less the white of every inner gap that overlaps [x0, x1), each clipped
    // to the range; pieces: how many gaps overlap. A negative result is an internal error.
    int MeasureBlackExtent(int x0, int x1, int& pieces) const;
    Mrw::rational EstimateStrokeWidth();

    bool IsStrokeValid() const { return m_strokeValid; }
    bool IsBold() const { return m_bold; }
    const Mrw::rational& GetStrokeWidth() const { return m_stroke; }
    const Mrw::rational& GetDensity() const { return m_density; }
    int GetBlackExtent() const { return m_extent; }

private:
    CRLEImage m_image;
    const std::vector<CGap>* m_gaps;
    int m_h;
    int m_base;
    int m_extent = 0;
    Mrw::rational m_density = Mrw::rational(0, 1);
    Mrw::rational m_stroke = Mrw::rational(0, 1);
    Mrw::rational m_limit = Mrw::rational(9, 16);
    bool m_strokeValid = false;
    bool m_bold = false;
};
