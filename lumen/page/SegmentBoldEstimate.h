// The bold estimate over one segment of a line: the same stroke and density measures as the
// line's, with a stricter bold limit and size-dependent limits below which a segment's print
// is light and thin enough for the super-thin reading to be worth trying.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rational.h"

class CLine;
struct SLineSegment;

// Measures one image for one segment; keeps a reference to neither beyond its own life.
class CSegmentBoldEstimate {
public:
    // image: the segment's image, with the line's base line row baseLine; a and b: the
    // caller's two size words, which choose the limits.
    CSegmentBoldEstimate(const CRLEImage& image, const CLine& line, const SLineSegment& segment, int a, int b,
                         int baseLine);

    void Evaluate();

    bool IsStrokeValid() const { return m_strokeValid; }
    bool IsBold() const { return m_bold; }
    bool IsSuperThinCandidate() const { return m_superThin; }
    bool IsNarrow() const { return m_narrow; }
    const Mrw::rational& GetStrokeWidth() const { return m_stroke; }
    const Mrw::rational& GetDensity() const { return m_density; }
    const Mrw::rational& GetDensityLimit() const { return m_densityLimit; }
    int GetStrokeDivisor() const { return m_divisor; }
    int GetBlackExtent() const { return m_extent; }

private:
    CRLEImage m_image;
    const CLine& m_line;
    int m_h;
    int m_base;
    int m_extent = 0;
    bool m_narrow = false;
    Mrw::rational m_densityLimit;
    int m_divisor = 0;
    Mrw::rational m_density = Mrw::rational(0, 1);
    Mrw::rational m_stroke = Mrw::rational(0, 1);
    bool m_strokeValid = false;
    bool m_bold = false;
    bool m_superThin = false;
};
