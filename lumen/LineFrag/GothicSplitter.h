// The splitter of blackletter lines in their second recognition pass: the second-pass scheme
// with a window of 2.4 line heights, only strong cut-finder candidates, and rejection rules for
// the pieces of blackletter letters.
#pragma once

#include "lumen/LineFrag/PassSplitter.h"

class CGothicImageSplitter : public LineFrag::CTypesetSplitterRules {
public:
    CGothicImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    void AddArcsBefore() override;
    void AddArcsAfter() override;
    void UpdateSearchLimits() override;
    bool IsArcRejected(CImageRecognizer& arc) override;
};
