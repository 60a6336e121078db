/*
 * Measures one character image against one grapheme of the base, through a recognizer image built
 * anew for each call.
 */
#include "lumen/VidOvide/classifiers/OmnifontWeightsSource.h"

#include "lumen/VidOvide/contours/RecognizerImage.h"

int COmnifontWeightsSource::ComputeMissingDistance(const CMetricImage& image, int grapheme) const {
    Mrw::CPtr<CRecognizerImage> recognizer(new CRecognizerImage(image, nullptr));
    // Features and graph image come from the same recognizer image, so both describe one raster.
    return m_base.GetGraphemeDistance(grapheme, recognizer->GetFeatures().Values, recognizer->GetGraphicImage(), true)
        .distance;
}
