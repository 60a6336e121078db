// What grows a raster line fragment's graph until the line's own splitters and the raster
// recognizer take over: a plain splitter that cuts at the line's gaps, and a recognizer that
// holds its candidate image without classifying it. The recognizer that the splitter makes can
// be replaced (the tests install one that knows the truth).
#pragma once

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"

namespace LineFrag {

// Makes the recognizer of a candidate image. Set at start-up or by a test, on one thread.
using RecognizerFactory = CImageRecognizer* (*)(const CMetricImage& image, const CLine& line,
                                                IGraphFragment& fragment);
void SetRecognizerFactory(RecognizerFactory factory) noexcept;
RecognizerFactory GetRecognizerFactory() noexcept;

// How many of the line's gaps ahead a plain splitter proposes a cut at.
constexpr int PlainSplitterReach = 4;

}  // namespace LineFrag

// A recognizer with no classifier behind it: its candidate keeps the variants it is given.
class CPlainImageRecognizer : public CImageRecognizer {
public:
    using CImageRecognizer::CImageRecognizer;
    CGLDArc* Clone() const override { return new CPlainImageRecognizer(*this); }
    int CompareWithSourceCut(const CImageSplitter& vertex) const override;
    int GetSpannedCount() const override { return 0; }
    int GetLeftCutKind() const override;
    int GetRightCutKind() const override;
    void CompareBaseLines(const CImageRecognizer&, bool& a, bool& b) const override { a = b = false; }
    bool FixesBaseLine() const override { return false; }
    void Recognize(bool) override {}
    void CompleteRecognition(bool) override {}
    void RecognizeByCache() override {}
    void FinishRecognition() override {}
};

// Cuts at the middle of each of the next gaps of the line that may be cut (not a no-cut gap),
// and at the fragment's end when it lies within reach.
class CPlainRasterSplitter : public CImageSplitter {
public:
    CPlainRasterSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    void AddCandidateArcs() override;
    CImageRecognizer* CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget) override;
    CImageRecognizer* CopyArc(const CImageRecognizer& arc) override;
    CImageRecognizer* CreateArcForImage(const CMetricImage& image) override;
};
