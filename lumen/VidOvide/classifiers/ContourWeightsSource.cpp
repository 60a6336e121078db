#include "lumen/VidOvide/classifiers/ContourWeightsSource.h"

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/results/RecVariant.h"

int CContourWeightsSource::ComputeMissingDistance(const CMetricImage& image, int grapheme) const {
    SContourFeatureSource source;
    source.raster = image.GetImage();
    source.rect = image.GetRect();
    source.referenceSize = image.GetLineHeight() > 0 ? image.GetLineHeight() : image.GetRect().Height();
    SContourFeatures features;
    CContourPatterns::CalcFeatures(source, features);
    CRecVariant variant;
    variant.grapheme = grapheme;
    m_base.EstimateVariant(variant, features, false, nullptr);
    return variant.C[0];
}
