// CMC-7 magnetic-ink lines: seven bars a character parted by narrow and wide gaps; spaces wider
// than the letter height, cuts through thin pieces always allowed. A CMC-7 line that fails
// to prepare is read as typeset text.
//
// Other names the rest of the module uses for these operations: IsNegligibleProfile
// (IsCutAllowed), Segment (ClassifyGaps), GetCellsImage (GetSegmentImage), CreateFragment
// (CreateSegmentFragment), AllowsCellSplitting (SplitsAtSpaces), SetSpaceThresholds
// (SetSpaceStatistics), GetProfileWeight (the row-cost test of CLine::IsCutAllowed).
#pragma once

#include "lumen/page/E13bLine.h"

class CCMC7Line : public CRasterLine {
public:
    // The description must carry the CMC-7 flag (internal error).
    CCMC7Line(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);
    bool ClassifyGaps() override;
    bool IsCutAllowed(int top, int n, const int* crossings, int baseLine) const override;
    bool CutAllowedByRowCosts(int top, int n, const int* crossings, int baseLine) const {
        return CRasterLine::IsCutAllowed(top, n, crossings, baseLine);
    }
};
