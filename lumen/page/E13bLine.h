// E-13B magnetic-ink lines: spaces wider than the letter height, cuts through thin pieces
// always allowed.
#pragma once

#include "lumen/page/RasterLine.h"

// The cut test of the magnetic-ink fonts: a cut through fewer rows than 2h/9 is always made.
bool MagneticInkCutAllowed(const CLine& line, int top, int n, const int* crossings, int baseLine);

class CE13bLine : public CRasterLine {
public:
    // The description must carry the E-13B flag (internal error).
    CE13bLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);
    bool ClassifyGaps() override;
    bool IsCutAllowed(int top, int n, const int* crossings, int baseLine) const override {
        return MagneticInkCutAllowed(*this, top, n, crossings, baseLine);
    }
    bool CutAllowedByRowCosts(int top, int n, const int* crossings, int baseLine) const {
        return CRasterLine::IsCutAllowed(top, n, crossings, baseLine);
    }
};
