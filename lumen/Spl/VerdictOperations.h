// The entries with which structural programs pass their verdicts and measure what they compare:
// the decision and vector verdicts, the feature statements, the queries of a differential
// features vector through its context's classifiers, the measures of the context's image, the
// variants of a vector and the joining of texts.
//
// Every operand is read, in bytecode order, before anything is checked. Our rule: a null
// decision, vector, variant or context is the internal error "Object" 273; a context without
// its image is "Object" 266. The verdicts and appends are the entry points of
// GuardedOperations.h that compiled programs call.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table; it leaves the namespace for its own includes.
#pragma once

}  // namespace Spl

#include <cstdint>

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/GuardedOperations.h"
#include "lumen/Spl/StructPattern.h"

namespace Spl {

namespace Ops {

// The classifiers of a vector's context with its two variants, each present.
struct SComparedVariants {
    CalligraphQueries::IClassifiers& classifiers;
    CRecVariant& first;
    CRecVariant& second;
};
inline SComparedVariants ComparedVariants(CDiffFeaturesVector* vector) {
    CDiffFeaturesVector& v = Present(vector);
    CCalligraphAnalyzerContext& context = Present(v.context);
    CRecVariant& first = Present(v.firstVariant);
    return {context.GetClassifiers(), first, Present(v.secondVariant)};
}

// The image of the context's second reference, which its own measures read.
inline CRecognizerImage& MeasuredContextImage(CCalligraphAnalyzerContext* context) {
    const Mrw::CPtr<CRecognizerImage>& image = Present(context).GetQueryImage();
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *image;
}

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_VERDICT(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

using TDecision = CStructFirstLevelDecision*;
using TVector = CDiffFeaturesVector*;

// ---- Verdicts: each acts and yields false ----
LUMEN_SPL_VERDICT(ApproveDecision, [](TDecision d) { return SetApproved(Ops::Present(d)); })
LUMEN_SPL_VERDICT(KeepDecisionOpen, [](TDecision d) { return SetDontKnow(Ops::Present(d)); })
LUMEN_SPL_VERDICT(RejectDecision, [](TDecision d) { return SetRejected(Ops::Present(d)); })
// The last forcing wins: the verdict the vector holds is not looked at.
LUMEN_SPL_VERDICT(ForceFirst, [](TVector v) { return Ops::Present(v).DecideFirst(); })
LUMEN_SPL_VERDICT(ForceSecond, [](TVector v) { return Ops::Present(v).DecideSecond(); })
// The list's storage stays.
LUMEN_SPL_VERDICT(ClearFeatures, [](TVector v) { return Ops::Present(v).features.SetSize(0), false; })

// ---- Feature statements ----
LUMEN_SPL_VERDICT(FeatureOfInteger, [](TVector v, int32_t n) { AppendWholeFeature(Ops::Present(v), n); })
LUMEN_SPL_VERDICT(FeatureOfBool, [](TVector v, bool b) { AppendFeature(Ops::Present(v), CFixedNumber(b ? 1024 : 0)); })
LUMEN_SPL_VERDICT(FeatureOfAngle, [](TVector v, int32_t a) { AppendAngleFeature(Ops::Present(v), int64_t(a) * 1024); })
LUMEN_SPL_VERDICT(FeatureOfDirection, [](TVector v, int32_t d) { AppendWholeFeature(Ops::Present(v), d); })
LUMEN_SPL_VERDICT(FeatureOfNumber, [](TVector v, CFixedNumber x) { AppendIntegerFeature(Ops::Present(v), x.value); })
LUMEN_SPL_VERDICT(UndefinedFeature, [](TVector v) { AppendUndefinedFeature(Ops::Present(v)); })

// ---- What the context's classifiers say of a vector's two variants ----
// The handlers check the vector, its context and its variants, then ask the vector's own
// measures, which compiled programs call too.
LUMEN_SPL_VERDICT(VectorRasterRelation, [](TVector v) {
    Ops::ComparedVariants(v);
    return v->CompareRaster();
})
LUMEN_SPL_VERDICT(VectorRasterDifference, [](TVector v) {
    Ops::ComparedVariants(v);
    return v->CompareRasterOnImage();
})
LUMEN_SPL_VERDICT(VectorOmnifontEstimate, [](TVector v) {
    Ops::ComparedVariants(v);
    return v->GetOmnifontEstimate();
})
LUMEN_SPL_VERDICT(VectorOmnifontRelation, [](TVector v) {
    Ops::ComparedVariants(v);
    CFixedNumber out;
    return v->GetOmnifontRelativeDifference(out);
})
LUMEN_SPL_VERDICT(VectorContourRelation, [](TVector v) {
    Ops::ComparedVariants(v);
    CFixedNumber out;
    return v->GetContourRelativeDifference(out);
})
LUMEN_SPL_VERDICT(FirstVariant, [](TVector v) { return Ops::Present(v).firstVariant; })
LUMEN_SPL_VERDICT(SecondVariant, [](TVector v) { return Ops::Present(v).secondVariant; })

// ---- Measures of the context's image ----
// The letter height of the character's line as a length.
LUMEN_SPL_VERDICT(ContextLetterHeight, [](CCalligraphAnalyzerContext* c) {
    return CFixedNumber(FixedGeometry::WrapMul(Ops::MeasuredContextImage(c).GetDescription().metric.GetLetterHeight(), 1024));
})
// The base line's row in frame coordinates: the image's top plus its base-line offset.
LUMEN_SPL_VERDICT(ContextReferenceLine, [](CCalligraphAnalyzerContext* c) {
    const CImageDescription& d = Ops::MeasuredContextImage(c).GetDescription();
    return FixedGeometry::WrapAdd(d.GetRect().top, d.metric.GetBaseLine());
})
LUMEN_SPL_VERDICT(ContextStrokeWidth, [](CCalligraphAnalyzerContext* c) {
    Ops::MeasuredContextImage(c);
    return GetCheckedInnerObject(*c).GetStrokeWidth();
})

// ---- Texts ----
LUMEN_SPL_VERDICT(ConcatenateText, [](const Mrw::CUnicodeString& a, const Mrw::CUnicodeString& b) { return a + b; })

#undef LUMEN_SPL_VERDICT

}  // namespace Rows
