// The features vector that a differential structural program fills: the two recognition
// variants it compares, the context it looks at, the measured features and a forced
// decision.
#pragma once

#include <cstdint>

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
};
