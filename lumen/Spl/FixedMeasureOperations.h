// The entries that read fixed-point measures of recognizer images, sticks and probable
// graphemes: the share of black pixels, stroke thickness and width, the centre of the black
// pixels in a window, the raster's size, the line metrics, the four length measures of a
// stick and the probability a program gave a grapheme.
//
// Every operand is read, in bytecode order, before anything is checked. A null image, list or
// context is the internal error "Object" 273; a context without its image is "Object" 266; an
// image without raster where the raster's size is asked is "Object" 406. The entries on a
// context measure the image of its second reference, as the context's other measures do.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table; it leaves the namespace for its own includes.
#pragma once

}  // namespace Spl

#include <cstdint>

#include "lumen/Spl/StructPattern.h"
#include "lumen/VidOvide/contours/PartMeasures.h"

namespace Spl {

namespace Ops {

// The raster's size needs a raster.
inline const CRLEImage& MeasuredRaster(const CRecognizerImage& image) {
    if (image.IsEmpty()) Mrw::GenerateInternalError("Object", 406);
    return image.GetImage();
}

// The measures of one image, whichever operand gave it.
struct CImageMeasures {
    static CFixedNumber CountPerArea(const CRecognizerImage& i) { return GetCountPerRectArea(i); }
    static CFixedNumber LetterHeight(const CRecognizerImage& i) {
        return WholePixels(i.GetDescription().metric.GetLetterHeight());
    }
    static CFixedNumber StrokeWidth(CRecognizerImage& i) { return i.GetContourImage().GetStrokeWidth(); }
    static CFixedNumber ThicknessAt(CRecognizerImage& i, const CContourPixel& p) { return GetStrokeWidthAt(i, p); }
    static CFixedNumber WidthInRect(CRecognizerImage& i, const CImageRect& r) { return GetStrokeWidthInRect(i, r); }
    static CFixedNumber CentroidY(const CRecognizerImage& i, const CImageRect& r) { return GetBlackCentroidYInRect(i, r); }
    static CFixedNumber CentroidX(const CRecognizerImage& i, const CImageRect& r) { return GetBlackCentroidXInRect(i, r); }
    static CFixedNumber RasterHeight(const CRecognizerImage& i) { return WholePixels(MeasuredRaster(i).GetHeight()); }
    static CFixedNumber RasterWidth(const CRecognizerImage& i) { return WholePixels(MeasuredRaster(i).GetWidth()); }
    // The base line's row in frame coordinates, as the context's entry gives it.
    static int32_t ReferenceLine(const CRecognizerImage& i) {
        const CImageDescription& d = i.GetDescription();
        return FixedGeometry::WrapAdd(d.GetRect().top, d.metric.GetBaseLine());
    }
};

// The four length measures of a stick in their declared order; each reads through the
// stick's own accessor, which refuses an undefined stick before any field is read.
inline constexpr double (CImageStick::*kStickLengths[4])() const = {&CImageStick::GetBandWidth, &CImageStick::GetW,
                                                                    &CImageStick::GetMW, &CImageStick::GetL};
template <int N>
struct CStickLength {
    CFixedNumber operator()(const CImageStick& stick) const { return FixedFromDouble((stick.*kStickLengths[N])()); }
};

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_FIXED(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// The same measure on a context's image and on an image operand.
#define LUMEN_SPL_IMAGE_MEASURE(name, measure)                                                      \
    LUMEN_SPL_FIXED(Context##name,                                                                  \
                    [](TContext c) { return Ops::CImageMeasures::measure(Ops::MeasuredContextImage(c)); }) \
    LUMEN_SPL_FIXED(Image##name, [](const TImageRef& i) { return Ops::CImageMeasures::measure(Ops::ImageOf(i)); })
#define LUMEN_SPL_IMAGE_MEASURE_OF(name, measure, Operand)                                               \
    LUMEN_SPL_FIXED(Context##name, [](TContext c, Operand x) {                                           \
        return Ops::CImageMeasures::measure(Ops::MeasuredContextImage(c), x);                            \
    })                                                                                                   \
    LUMEN_SPL_FIXED(Image##name,                                                                         \
                    [](const TImageRef& i, Operand x) { return Ops::CImageMeasures::measure(Ops::ImageOf(i), x); })

LUMEN_SPL_IMAGE_MEASURE(CountPerArea, CountPerArea)
LUMEN_SPL_IMAGE_MEASURE(RasterHeight, RasterHeight)
LUMEN_SPL_IMAGE_MEASURE(RasterWidth, RasterWidth)
LUMEN_SPL_IMAGE_MEASURE_OF(StrokeThicknessAt, ThicknessAt, const CContourPixel&)
LUMEN_SPL_IMAGE_MEASURE_OF(StrokeWidthInRect, WidthInRect, const CImageRect&)
LUMEN_SPL_IMAGE_MEASURE_OF(CentroidYInRect, CentroidY, const CImageRect&)
LUMEN_SPL_IMAGE_MEASURE_OF(CentroidXInRect, CentroidX, const CImageRect&)
// The context's letter height, stroke width and base line are the verdict entries'.
LUMEN_SPL_FIXED(ImageLetterHeight, [](const TImageRef& i) { return Ops::CImageMeasures::LetterHeight(Ops::ImageOf(i)); })
LUMEN_SPL_FIXED(ImageStrokeWidth, [](const TImageRef& i) { return Ops::CImageMeasures::StrokeWidth(Ops::ImageOf(i)); })
LUMEN_SPL_FIXED(ImageReferenceLine,
                [](const TImageRef& i) { return Ops::CImageMeasures::ReferenceLine(Ops::ImageOf(i)); })

#undef LUMEN_SPL_IMAGE_MEASURE_OF
#undef LUMEN_SPL_IMAGE_MEASURE

template <class Lib, int G, int S> THandler StickLength() { return H(&Ops::Applied<Lib, G, S, Ops::CStickLength<S - 89>>); }

// A grapheme without weight has probability 0; a name that is no grapheme is the list's
// internal error.
LUMEN_SPL_FIXED(GraphemeProbability, [](CStructPatternsProbableGraphemes* list, const Mrw::CUnicodeString& name) {
    return Ops::FixedFromDouble(GetProbability(Ops::Present(list), name));
})

#undef LUMEN_SPL_FIXED

}  // namespace Rows
