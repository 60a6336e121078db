// The splitter of ordinary typeset text in its second recognition pass, and the window rules it
// shares with the italic, first-pass and gothic splitters: from each cut it proposes the
// line's natural gaps and the cut finder's candidates within a window of about two and three
// quarter line heights, supplies a default arc when nothing else fits, rejects implausible
// pieces, and lets confidently recognized characters narrow the window of the next cut.
#pragma once

#include "lumen/LineFrag/RasterImageSplitter.h"

class CGraphemeSet;

namespace LineFrag {

// A grapheme set of the start-up constants by name.
const CGraphemeSet& SplitterSet(const char* name);

// The width of the line gap whose span holds column x: negative for a crooked gap (by its
// overlap), 0 where no gap lies.
int GapMeasureAt(const CLine& line, int x);

// The last gap a character starting at the cut may reach: advancing from gapIndex while the
// next gap is not beyond lastGap and starts at most reach right of the cut, capped by the third
// gap after gapIndex that is not of kind 2.
int ReachableGapIndex(const CLine& line, int gapIndex, int lastGap, int reach);

// The window rules shared by the raster splitters of typeset text.
class CTypesetSplitterRules : public CRasterImageSplitter {
public:
    using CRasterImageSplitter::CRasterImageSplitter;

    int GetMaxGapIndex() const noexcept { return m_maxGapIndex; }
    int GetMaxCharWidth() const noexcept { return m_maxCharWidth; }

protected:
    // The fragment's last gap: the last gap that starts left of its end cut.
    int LastGap() const;
    // The character pitch that the cut-finder walk starts from: the width of the characters
    // read so far, else half the line height.
    int CharPitch() const;
    // The first gap after the cut's gap that is not of kind 2 (at most LastGap()), or -1.
    int NextCountedGap() const;
    // Cuts at the gaps after the cut's gap up to the max gap index; the first one only within
    // one line height of the cut when limitFirst.
    void ProposeGapCuts(bool limitFirst);
    // Cuts at the cut finder's candidates within the search limits, walking out from the one
    // nearest the cut plus the pitch; weak ones only with allWeak; then the end cut.
    void ProposeFinderCuts(bool allWeak);

    int32_t m_maxGapIndex = -1;
    int32_t m_maxCharWidth = -1;
};

}  // namespace LineFrag

class CSecondPassSplitter : public LineFrag::CTypesetSplitterRules {
public:
    CSecondPassSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    CGLDArc* CreateDefaultArc() override;
    void AcceptIncomingArc(CImageRecognizer& arc) override;
    void AddArcsBefore() override;
    void AddArcsAfter() override;
    void UpdateSearchLimits() override;
    bool IsArcRejected(CImageRecognizer& arc) override;
    void OnGoodArc(CImageRecognizer& arc) override;
    void OnGoodArcFallback(CImageRecognizer& arc) override;
    void OnGoodArcPair(CImageRecognizer& first, CImageRecognizer& second) override;
    void OnGoodArcToGoodVertex(CImageRecognizer& arc) override;
    void OnGoodFinalArc(CImageRecognizer& arc) override;

    virtual void ComputeMaxGapIndex();
    // The line height × 55 / 20, rounded to nearest.
    virtual void ComputeMaxCharWidth();

    bool DescenderHandled() const noexcept { return m_descenderHandled; }
    int GetPassFlag() const noexcept { return m_passFlag; }

protected:
    // Whether the arc's best grapheme may be part of a wider character.
    bool IsPartialGrapheme(const CImageRecognizer& arc, bool strict) const;
    // The widening of an upper limit after a character: (line height + 2) / 5 when the gap at
    // the arc's end is crooked, else 0.
    int Widening(const CImageRecognizer& arc) const;
    void RaiseLowerLimits(int x, bool both);
    void LowerUpperLimits(int x, bool both);

    int32_t m_passFlag = 1;
    bool m_descenderHandled = false;
};
