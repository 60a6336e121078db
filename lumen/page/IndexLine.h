// Lines read without a pitch grid, their gaps classed from the letter height alone: index
// text (one character per measured pitch), and the magnetic-ink fonts E-13B and CMC-7, whose
// cuts through thin bars are always allowed.
#pragma once

#include "lumen/page/RasterLine.h"

class CIndexLine : public CRasterLine {
public:
    // The description must carry the index flag (internal error).
    CIndexLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);
    // Always true: without measurable characters the pitch is half the letter height.
    bool ClassifyGaps() override;

    int GetMinPitch() const { return m_minPitch; }
    int GetMaxPitch() const { return m_maxPitch; }
    // -1 when no character width was measured.
    int GetEstimatedPitch() const { return m_estimatedPitch; }
    int GetWorkingPitch() const { return m_workingPitch; }

private:
    void DemoteSpacesByNarrowPieces();

    int m_minPitch = 0;
    int m_maxPitch = 0;
    int m_estimatedPitch = -1;
    int m_workingPitch = 0;
};
