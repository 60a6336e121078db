// The splitters of slanted text and of a line's first recognition pass. The italic splitter
// limits the second-pass window further at long intervals between gaps, which suits slanted
// text whose gaps are unreliable; the first-pass splitter derives from it, keeps a minimal
// character width, uses the fragment's second aspect limit and proposes only strong cut-finder
// candidates.
#pragma once

#include "lumen/LineFrag/PassSplitter.h"

class CItalicSplitter : public CSecondPassSplitter {
public:
    CItalicSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    void ProcessFragment(CImageRecognizer& arc) override;
    void UpdateSearchLimits() override;
    bool IsArcRejected(CImageRecognizer& arc) override;
    void OnGoodArc(CImageRecognizer& arc) override;
    void OnGoodArcFallback(CImageRecognizer& arc) override;
    void Absorb(CImageSplitter& other, bool hint, bool mark) override;
    void ComputeMaxGapIndex() override;

    // The first gap after the cut's gap, up to the fragment's last, that overlaps its
    // neighbour by no more than a tenth of the line height; -1 when none.
    int FindNextLongInterval() const;
};

class CFirstPassSplitter : public CItalicSplitter {
public:
    CFirstPassSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    void UpdateSearchLimits() override;
    bool IsArcRejected(CImageRecognizer& arc) override;
    void OnGoodArc(CImageRecognizer& arc) override;
    void OnGoodArcFallback(CImageRecognizer& arc) override;
    void OnGoodArcPair(CImageRecognizer& first, CImageRecognizer& second) override;
};
