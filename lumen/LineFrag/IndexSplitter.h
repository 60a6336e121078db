// The splitter of index lines: one character per measured pitch. The next cut is looked for
// between four fifths and four thirds of the pitch (or between the line's smallest and largest
// pitch when none was measured), at the widest gap there, and every cut is strong.
#pragma once

#include "lumen/LineFrag/RasterImageSplitter.h"

class CIndexLine;

class CIndexSplitter : public CRasterImageSplitter {
public:
    // The fragment's line must be an index line (internal error otherwise).
    CIndexSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    CGLDArc* CreateDefaultArc() override;
    // Always 2: every undecided arc into an index cut is accepted.
    int GetCutStrength() const override { return 2; }
    void AddArcsBefore() override;
    void AddArcsAfter() override;
    void UpdateSearchLimits() override;

private:
    const CIndexLine& IndexLine() const;
    // Offers a vertical cut at x when it lies right of this cut and within the search limits.
    bool OfferCutAt(int x);
};
