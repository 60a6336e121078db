// The line of ordinary proportional print, and the fallback of every other line kind: its gap
// analysis learns the word-space and letter-gap widths of the line from its own gaps.
#pragma once

#include "lumen/page/RasterLine.h"

class CTypesetLine : public CRasterLine {
public:
    // A description with the monospace bit set is an internal error.
    CTypesetLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context);

    // Always answers true: the threshold search always gives thresholds.
    bool ClassifyGaps() override;
    // With a at most 3h/5: a word space no wider than 3h/5 whose wider neighbour (counted only
    // when not wider than a) is at least two thirds of it becomes a letter gap.
    void DemoteNarrowSpaces(int a);
    // The text style of the recognition (2: dot-matrix print); from the session when unset.
    void SetTextStyleForTest(int style) { m_textStyle = style; }
    // Whether the spacing of letter-spaced runs was analysed (not with text-type bit 0x800).
    bool SpacingApplied() const { return m_spacingApplied; }

protected:
    // Computes the spacing of letter-spaced runs over the gaps and applies it to their kinds.
    void ApplySpacing();

private:
    int TextStyle() const;
    int m_textStyle = -1;
    bool m_spacingApplied = false;
};
