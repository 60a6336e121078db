// The counts structural programs take of the character image and the codes the classifiers of
// the context give: black pixels in a rectangle, contours larger than a size and colour
// changes along a ray (of the context's image or of an image operand), the further value of an
// image's description, the classifier estimates of a recognition variant and the size of a
// probable-graphemes list.
//
// Every operand is read, in bytecode order, before anything is checked. A context without its
// first image, or an image operand that holds none, is "Object" 266 in the raster counts; an
// undefined ray start the interpreter check. Our rule for the plain pointers a program's
// caller supplies: a null context, variant or list is "Object" 273, as is a null image whose
// description is read.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table, after ContourOperations.h and VerdictOperations.h whose helpers it uses; it leaves
// the namespace for its own includes.
#pragma once

}  // namespace Spl

#include <cstdint>

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ImageCounts.h"

namespace Spl {

namespace Ops {

// The classifiers of a context and the variant they rate, both present; the estimates are
// computed on the context's second image and kept in the variant, so a second request does
// not compute again.
template <class F>
int32_t VariantEstimate(CCalligraphAnalyzerContext* context, CRecVariant* variant, F estimate) {
    CCalligraphAnalyzerContext& c = Present(context);
    CRecVariant& v = Present(variant);
    return estimate(c.GetClassifiers(), v);
}

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_COUNT(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// ---- The context's first image ----
LUMEN_SPL_COUNT(CountContextBlackPixels,
                [](TContext c, const CImageRect& r) { return int32_t(CountBlackInRect(Ops::QueriedContextImage(c), r)); })
LUMEN_SPL_COUNT(CountContextLargeContours, [](TContext c, CFixedNumber s) {
    return int32_t(CountContoursLargerThan(Ops::QueriedContextImage(c), s));
})
LUMEN_SPL_COUNT(CountContextColourChanges, [](TContext c, const CImageLine& line) {
    return int32_t(CountColourChangesAlongRay(Ops::QueriedContextImage(c), line));
})
// The description's further value of the context's second image.
LUMEN_SPL_COUNT(GetContextImageMeasureD,
                [](TContext c) { return Ops::MeasuredContextImage(c).GetDescription().value2; })

// ---- Estimates of a variant: the raster base must exist, the other two may not (then 0) ----
LUMEN_SPL_COUNT(GetVariantContourEstimate, [](TContext c, CRecVariant* v) {
    return Ops::VariantEstimate(c, v, CalligraphQueries::GetCachedContourEstimate);
})
LUMEN_SPL_COUNT(GetVariantOmnifontEstimate, [](TContext c, CRecVariant* v) {
    return Ops::VariantEstimate(c, v, CalligraphQueries::GetCachedOmnifontEstimate);
})
LUMEN_SPL_COUNT(GetVariantRasterEstimate, [](TContext c, CRecVariant* v) {
    return Ops::VariantEstimate(c, v, CalligraphQueries::GetCachedRasterEstimate);
})

// ---- An image operand ----
LUMEN_SPL_COUNT(CountImageBlackPixels, [](const TImageRef& image, const CImageRect& r) {
    return int32_t(CountBlackInRect(Ops::RasterImageOf(image), r));
})
LUMEN_SPL_COUNT(CountImageLargeContours, [](const TImageRef& image, CFixedNumber s) {
    return int32_t(CountContoursLargerThan(Ops::RasterImageOf(image), s));
})
LUMEN_SPL_COUNT(CountImageColourChanges, [](const TImageRef& image, const CImageLine& line) {
    return int32_t(CountColourChangesAlongRay(Ops::RasterImageOf(image), line));
})
LUMEN_SPL_COUNT(GetImageMeasureD, [](const TImageRef& image) { return Ops::ImageOf(image).GetDescription().value2; })

LUMEN_SPL_COUNT(CountProbableGraphemes,
                [](CStructPatternsProbableGraphemes* list) { return int32_t(Ops::Present(list).names.GetSize()); })

#undef LUMEN_SPL_COUNT

}  // namespace Rows
