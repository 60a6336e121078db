// The contour base as the normalized weight receiver asks it: its weights table, and the
// contour distance of a character image to one grapheme.
#pragma once

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"

// Keeps a reference to base, which must outlive it.
class CContourWeightsSource : public INormalizedDistanceSource {
public:
    explicit CContourWeightsSource(const CContourPatterns& base) : m_base(base) {}
    const CNormalizedWeightsTable& GetNormalizedWeightsTable() const override { return m_base.Weights(); }
    // The contour features of the image (reference size the letter height, else the image's
    // height) against the grapheme's records, without the omnifont opinion.
    int ComputeMissingDistance(const CMetricImage& image, int grapheme) const override;

private:
    const CContourPatterns& m_base;
};
