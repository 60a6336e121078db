// The pair measures of a features vector: single forwarding calls to its context's classifiers.
#include "lumen/Spl/DiffFeaturesVector.h"

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/CalligraphQueries.h"

int32_t CDiffFeaturesVector::GetOmnifontEstimate() const {
    return CalligraphQueries::GetOmnifontEstimate(context->GetClassifiers(), *firstVariant, *secondVariant);
}

int32_t CDiffFeaturesVector::CompareRaster() const {
    return CalligraphQueries::GetRasterRelation(context->GetClassifiers(), *firstVariant, *secondVariant);
}

int32_t CDiffFeaturesVector::CompareRasterOnImage() const {
    return CalligraphQueries::GetRasterDifference(context->GetClassifiers(), *firstVariant, *secondVariant);
}

CFixedNumber& CDiffFeaturesVector::GetOmnifontRelativeDifference(CFixedNumber& out) const {
    out = CFixedNumber(CalligraphQueries::GetOmnifontRelation(context->GetClassifiers(), *firstVariant, *secondVariant));
    return out;
}

CFixedNumber& CDiffFeaturesVector::GetContourRelativeDifference(CFixedNumber& out) const {
    out = CFixedNumber(CalligraphQueries::GetContourRelation(context->GetClassifiers(), *firstVariant, *secondVariant));
    return out;
}
