// The features vector that a differential structural program fills: the two recognition
// variants it compares, the context it looks at, the measured features and a forced
// decision.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "platform/Marrow/Array.h"

struct CRecVariant;
class CCalligraphAnalyzerContext;

struct CDiffFeaturesVector {
    // A feature not measured.
    static constexpr int32_t kUndefinedFeature = INT32_MIN;

    // Not owned; the context's queries cache the classifiers' answers in them.
    CRecVariant* firstVariant = nullptr;
    CRecVariant* secondVariant = nullptr;
    CCalligraphAnalyzerContext* context = nullptr;
    Mrw::CFastArray<int32_t, 10> features;  // fixed point, 10 fractional bits
    int32_t forcedDecision = 0;             // 0 none, 1 the first grapheme wins, 2 the second

    // The verdicts: each sets the forced decision (the last one wins) and answers false, the
    // value that ends the program stating it.
    bool DecideFirst() noexcept { return forcedDecision = 1, false; }
    bool DecideSecond() noexcept { return forcedDecision = 2, false; }

    // The measures of the pair, through the context's classifiers, the first variant handed
    // first. Our names for the context's measures: CompareRaster is the raster relation,
    // CompareRasterOnImage the raster difference, the two relative differences the omnifont
    // and the contour relations. The caller makes sure the context and both variants are
    // there; nothing here checks or allocates.
    int32_t GetOmnifontEstimate() const;
    int32_t CompareRaster() const;
    int32_t CompareRasterOnImage() const;
    CFixedNumber& GetOmnifontRelativeDifference(CFixedNumber& out) const;
    CFixedNumber& GetContourRelativeDifference(CFixedNumber& out) const;
};
