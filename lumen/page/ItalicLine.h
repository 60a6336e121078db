// The italic line: one segment of a source line straightened by its slant and read as a line
// of its own. It stays one segment, reports the slant, and takes its base lines and space
// statistics from the source line instead of measuring them again. One thread uses a line.
#pragma once

#include "lumen/page/MultiFragmentLine.h"
#include "platform/Marrow/Rational.h"

class CItalicLine : public CTypesetLine {
public:
    // extraX: the columns the straightening added at the left. An italic source is an internal
    // error.
    CItalicLine(const SSegmentReference& reference, int extraX, const Mrw::rational& slant, const CRLEImage& image);
    ~CItalicLine() override;

    // More than one segment after preparation is an internal error.
    bool Prepare() override;
    Mrw::rational GetSlant() const override { return m_slant; }
    // The source's base lines moved by the difference of the two lines' page rows; false.
    bool EstimateBaseLines(int& first, int& second) override;
    bool ClassifyGaps() override;
    bool SplitsAtSpaces() const override { return false; }

    const SSegmentReference& Reference() const noexcept { return m_reference; }

private:
    SSegmentReference m_reference;
    Mrw::rational m_slant;
};
