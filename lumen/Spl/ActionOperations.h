// The statements with which structural programs change the objects their caller handed them:
// marking an analysis context, editing a recognizer image, setting the fields of a stick
// search and recording probable graphemes.
//
// Every operand is read, in bytecode order, before anything is checked: a null context,
// image, contour, parameter object or probable-grapheme list is then the internal error
// "Object" 273. The edits are the image's own; a frozen image refuses each of them with the
// image's internal error, and so does a stick's image when it is frozen.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table, after VerdictOperations.h; it leaves the namespace for its own includes.
#pragma once

}  // namespace Spl

#include "lumen/Spl/GuardedOperations.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ImageEdits.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/contours/StickExtractor.h"

namespace Spl {

namespace Ops {

inline CRecognizerImage& EditedImage(const Mrw::CPtr<CRecognizerImage>& image) { return Present(image.Get()); }

// The contour of a connected contour operand, null when it holds none.
inline const CContour* ContourOfOperand(const Mrw::CPtr<CConnectedContour>& contour) {
    return Present(contour.Get()).GetContour();
}

inline CStickExtractionParams& EditedParams(const Mrw::CPtr<CStickExtractionParams>& params) {
    return Present(params.Get());
}

// A length or ratio as the real number of the parameter fields.
inline double RealOf(CFixedNumber v) { return double(v.value) / 1024.0; }

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_ACTION(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

using TParamsRef = Mrw::CPtr<CStickExtractionParams>;
using TProbable = CStructPatternsProbableGraphemes*;

// ---- Analysis contexts ----
LUMEN_SPL_ACTION(MarkContextSelected, [](TContext context) {
    AppendObjectPair(Ops::Present(context), Mrw::CUnicodeString(u"Selected"), Mrw::CUnicodeString(u"True"));
})
LUMEN_SPL_ACTION(SetContextValue, [](TContext context, CFixedNumber v) { SetContextNumber(Ops::Present(context), v); })

// ---- Recognizer images ----
// The band's width is the thickness rounded up to whole pixels; the image clamps it to its
// canvas.
LUMEN_SPL_ACTION(DrawSegment, [](const TImageRef& image, const CImageSegment& segment, CFixedNumber thickness) {
    Ops::EditedImage(image).DrawLine(segment.first, segment.second, thickness);
})
LUMEN_SPL_ACTION(EraseImageRect,
                 [](const TImageRef& image, const CImageRect& rect) { Ops::EditedImage(image).EraseRect(rect); })
// Our image keeps one raster, from which its transposed form is derived again after any edit:
// clearing the rectangle in it is clearing it in both.
LUMEN_SPL_ACTION(EraseImageRectSecond,
                 [](const TImageRef& image, const CImageRect& rect) { Ops::EditedImage(image).EraseRect(rect); })
LUMEN_SPL_ACTION(CropImageToRect,
                 [](const TImageRef& image, const CImageRect& rect) { Ops::EditedImage(image).CropToRect(rect); })
// A connected contour without contour changes nothing.
LUMEN_SPL_ACTION(EraseImageContourInterior, [](const TImageRef& image, const TContourRef& contour) {
    CRecognizerImage& edited = Ops::EditedImage(image);
    if (const CContour* c = Ops::ContourOfOperand(contour)) edited.EraseContourInterior(*c);
})
LUMEN_SPL_ACTION(FillImageContourInterior, [](const TImageRef& image, const TContourRef& contour) {
    CRecognizerImage& edited = Ops::EditedImage(image);
    if (const CContour* c = Ops::ContourOfOperand(contour)) edited.FillContourInterior(*c);
})
LUMEN_SPL_ACTION(KeepImagePixelsInsideContour, [](const TImageRef& image, const TContourRef& contour) {
    CRecognizerImage& edited = Ops::EditedImage(image);
    ::KeepPixelsInsideContour(edited, Ops::Present(contour.Get()));
})
// The line's direction draws the cut, the direction operand chooses the side it clears, and
// the width spares a band of that many pixels beside the line.
LUMEN_SPL_ACTION(CutImageByLine, [](const TImageRef& image, const CImageLine& line, int32_t side, CFixedNumber width) {
    CutByLineBesideBand(Ops::EditedImage(image), line.point, line.angle, side, Ops::RealOf(width));
})
LUMEN_SPL_ACTION(SkewImage, [](const TImageRef& image, int32_t angle) { Ops::EditedImage(image).Shear(angle); })
// Back by the accumulated skew, which is 0 afterwards; an image never skewed is left as it is.
LUMEN_SPL_ACTION(UnskewImage, [](const TImageRef& image) {
    CRecognizerImage& edited = Ops::EditedImage(image);
    edited.Shear(FixedGeometry::WrapSub(0, edited.GetSlant()));
})
LUMEN_SPL_ACTION(ClearSkewSwitch, [](const TImageRef& image) { Ops::EditedImage(image).SetHorizontal(false); })
// The stick is the statement's copy: only the change to its image, which the copy shares,
// outlives the statement.
LUMEN_SPL_ACTION(SkewStickImage, [](const TImageRef& image, const CImageStick& stick) {
    const CRecognizerImage& skewed = Ops::EditedImage(image);
    stick.GetObject();  // a stick without image is its own internal error
    CImageStick copy = stick;
    skewed.ShearStick(copy);
})

// ---- Stick search parameters; three switches store the opposite of their operand ----
LUMEN_SPL_ACTION(SetStickAngle, [](const TParamsRef& p, int32_t angle) { Ops::EditedParams(p).AngleRange = angle; })
LUMEN_SPL_ACTION(SetStickSwitch3, [](const TParamsRef& p, bool v) { Ops::EditedParams(p).SetStartAtEnd(v); })
LUMEN_SPL_ACTION(SetStickSwitch4, [](const TParamsRef& p, bool v) { Ops::EditedParams(p).SetStartInside(v); })
LUMEN_SPL_ACTION(SetStickSwitch1, [](const TParamsRef& p, bool v) { Ops::EditedParams(p).SetCarriedFlag(v); })
LUMEN_SPL_ACTION(SetStickSwitch2, [](const TParamsRef& p, bool v) { Ops::EditedParams(p).SetUseDenseTest(v); })
LUMEN_SPL_ACTION(SetStickLengthLimit1,
                 [](const TParamsRef& p, CFixedNumber l) { Ops::EditedParams(p).SetWidth(Ops::RealOf(l)); })
LUMEN_SPL_ACTION(SetStickLengthLimit2,
                 [](const TParamsRef& p, CFixedNumber l) { Ops::EditedParams(p).SetLength(Ops::RealOf(l)); })
LUMEN_SPL_ACTION(SetStickRatio2,
                 [](const TParamsRef& p, CFixedNumber r) { Ops::EditedParams(p).AlongFraction = Ops::RealOf(r); })
LUMEN_SPL_ACTION(SetStickRatio1,
                 [](const TParamsRef& p, CFixedNumber r) { Ops::EditedParams(p).SetAcrossFraction(Ops::RealOf(r)); })

// ---- Probable graphemes ----
LUMEN_SPL_ACTION(SetGraphemeProbability, [](TProbable list, const Mrw::CUnicodeString& name, CFixedNumber p) {
    SetProbability(Ops::Present(list), name, Ops::RealOf(p));
})
LUMEN_SPL_ACTION(AddProbableGraphemeText,
                 [](TProbable list, const Mrw::CUnicodeString& text) { Ops::Present(list).names.Add(text); })

#undef LUMEN_SPL_ACTION

}  // namespace Rows
