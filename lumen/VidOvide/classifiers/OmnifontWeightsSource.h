// The omnifont base as the normalized weight receiver asks it: its weights table, and the
// omnifont distance of a character image to one grapheme.
#pragma once

#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"

// Keeps a reference to base, which must outlive it. A base stored without normalized weights
// has an empty table: the receiver then leaves the omnifont field as the caller filled it.
class COmnifontWeightsSource : public INormalizedDistanceSource {
public:
    explicit COmnifontWeightsSource(const COmnifontPatterns& base) : m_base(base) {}
    const CNormalizedWeightsTable& GetNormalizedWeightsTable() const override { return m_base.Weights(); }
    // The graph image and feature vector of the image as recognition builds them, against the
    // grapheme's patterns with the geometry correction; 300 when the grapheme has none.
    int ComputeMissingDistance(const CMetricImage& image, int grapheme) const override;

private:
    const COmnifontPatterns& m_base;
};
