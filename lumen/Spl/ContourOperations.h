// The entries of structural programs on contour pixels and contour parts: the pixel values
// and their moves, the pixel queries on parts and on the character image, the conversions
// and choices of parts, connected contours and sets, and the truth values, lengths, numbers
// and counts read from them.
//
// Every operand is read, in bytecode order, before anything is checked: a null part, contour,
// set, image or context then is the internal error "Object" 273 (the raster walks on a
// missing image, or on a context without one, "Object" 266), a part without the contour an
// entry needs the interpreter check. The geometry is the contour objects' own; the entry
// points of GuardedOperations.h are shared with compiled programs.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table; it leaves the namespace for its own includes.
#pragma once

}  // namespace Spl

#include <cstdint>

#include "lumen/Spl/GuardedOperations.h"
#include "lumen/VidOvide/contours/ContourQueries.h"

namespace Spl {

namespace Ops {

// The object of a counted operand or context; none is an internal error.
template <class T>
const T& Present(const Mrw::CPtr<T>& ref) {
    if (ref.IsNull()) Mrw::GenerateInternalError("Object", 273);
    return *ref;
}
template <class T>
T& Present(T* object) {
    if (object == nullptr) Mrw::GenerateInternalError("Object", 273);
    return *object;
}

// The image a context's raster queries look at: a context without one is "Object" 266.
inline CRecognizerImage& QueriedContextImage(CCalligraphAnalyzerContext* context) { return ContextImage(context); }

// The image an image operand's raster queries look at, likewise.
inline CRecognizerImage& RasterImageOf(const Mrw::CPtr<CRecognizerImage>& image) {
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return *image;
}

// An angle into 0 .. 359 for the sector search of the image.
inline int FullTurnAngle(int32_t a) {
    const int n = NormalizeAngle(a);
    return n < 0 ? n + 360 : n;
}

// A count of whole pixels as a length.
inline CFixedNumber WholePixels(int32_t n) { return CFixedNumber(FixedGeometry::WrapMul(n, 1024)); }

// The pixel at the begin or end of a single part, which must have a contour.
inline CContourPixel PartEndPixel(const CSingleContourPart& part, bool last) {
    InterpreterCheck(part.GetContour() != nullptr);
    return CContourPixel(part.GetContour(), last ? part.GetEnd() : part.GetStart());
}

// A new set holding part: a connected contour whole, a single part as a stretch.
inline Mrw::CPtr<CMultipleContourParts> SetOf(const CImageContourPart& part, bool whole) {
    InterpreterCheck(part.IsDefined());
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    if (whole)
        set->AddContour(part);
    else
        set->AddPart(static_cast<const CSingleContourPart&>(part));
    return set;
}

// The two entries that read no operand, one function in every library.
inline CContourPixel DefaultContourPixel(CProgramState&) { return CContourPixel(); }
inline Mrw::CPtr<CConnectedContour> NewConnectedContour(CProgramState&) {
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour());
}

}  // namespace Ops

namespace Rows {

using TPartRef = Mrw::CPtr<CImageContourPart>;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TSetRef = Mrw::CPtr<CMultipleContourParts>;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;

// Rows computed by a stateless function object of their operands, all read first.
#define LUMEN_SPL_CONTOUR(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// ---- Contour pixel values ----
template <class Lib, int G, int S> THandler DefaultContourPixel() { return H(&Ops::DefaultContourPixel); }
LUMEN_SPL_CONTOUR(MakeNearestContourPixel,
                  [](CImagePoint p, const TPartRef& part) { return Ops::Present(part).GetNearestPixel(p); })
LUMEN_SPL_CONTOUR(MovePixelForward, [](const CContourPixel& p, int32_t n) { return ShiftCyclicIndexForward(p, n); })
LUMEN_SPL_CONTOUR(MovePixelBack, [](const CContourPixel& p, int32_t n) { return ShiftCyclicIndexBack(p, n); })
LUMEN_SPL_CONTOUR(ArcStartPixel, [](const CImageArc& arc) { return arc.startPixel; })
LUMEN_SPL_CONTOUR(ArcEndPixel, [](const CImageArc& arc) { return arc.endPixel; })

// ---- Pixels of contour parts ----
LUMEN_SPL_CONTOUR(PartNearestPixel,
                  [](const TPartRef& part, CImagePoint p) { return Ops::Present(part).GetNearestPixel(p); })
LUMEN_SPL_CONTOUR(PartNearestPixelWithDirection, [](const TPartRef& part, CImagePoint p, int32_t d) {
    return Ops::Present(part).GetNearestPixelWithDirection(p, d);
})
LUMEN_SPL_CONTOUR(PartRayHitPixel, [](const TPartRef& part, CImagePoint p, int32_t d) {
    return Ops::Present(part).GetPixelOnRay(p, d);
})
LUMEN_SPL_CONTOUR(PartNearestPixelInSector, [](const TPartRef& part, CImagePoint p, int32_t d1, int32_t d2) {
    return Ops::Present(part).GetNearestPixelInSector(p, d1, d2);
})
LUMEN_SPL_CONTOUR(PartExtremePixel, [](const TPartRef& part, int32_t d) {
    const CImageContourPart& object = Ops::Present(part);
    InterpreterCheck(d != kUndefinedDirection);
    return object.GetExtremePixel(d);
})
LUMEN_SPL_CONTOUR(PartExtremePixelInRect, [](const TPartRef& part, int32_t d, const CImageRect& r) {
    const CImageContourPart& object = Ops::Present(part);
    InterpreterCheck(d != kUndefinedDirection);
    return object.GetExtremePixelInRect(d, r);
})
LUMEN_SPL_CONTOUR(PartBeginPixel, [](const TSingleRef& part) { return Ops::PartEndPixel(Ops::Present(part), false); })
LUMEN_SPL_CONTOUR(PartEndPixel, [](const TSingleRef& part) { return Ops::PartEndPixel(Ops::Present(part), true); })
LUMEN_SPL_CONTOUR(PixelAtFraction,
                  [](const TSingleRef& part, CFixedNumber t) { return GetPartPixelAtFixed(Ops::Present(part), t); })
LUMEN_SPL_CONTOUR(ProfileDipPixel0,
                  [](const TSingleRef& part, int32_t d) { return GetPartProfilePixel(Ops::Present(part), d, false); })
LUMEN_SPL_CONTOUR(ProfileDipPixel1,
                  [](const TSingleRef& part, int32_t d) { return GetPartProfilePixel(Ops::Present(part), d, true); })

// ---- Pixels of the character image, through the context or an image operand ----
// From an undefined point the walks find nothing.
LUMEN_SPL_CONTOUR(InkExitPixelInContext, [](TContext c, CImagePoint p, int32_t d) {
    CRecognizerImage& image = Ops::QueriedContextImage(c);
    return p.IsDefined() ? FindContourFromInside(image, p, d) : CContourPixel();
})
LUMEN_SPL_CONTOUR(NearestPixelInSectorInContext, [](TContext c, CImagePoint p, int32_t d1, int32_t d2) {
    CRecognizerImage& image = Ops::QueriedContextImage(c);
    if (!p.IsDefined()) return CContourPixel();
    return FindContourInSector(image, p, Ops::FullTurnAngle(d1), Ops::FullTurnAngle(d2));
})
LUMEN_SPL_CONTOUR(LineInkExitPixelInContext, [](TContext c, const CImageLine& line) {
    return SearchContextAlongLine(Ops::Present(c).GetImage(), line, true);
})
LUMEN_SPL_CONTOUR(LineInkEntryPixelInContext, [](TContext c, const CImageLine& line) {
    return SearchContextAlongLine(Ops::Present(c).GetImage(), line, false);
})
LUMEN_SPL_CONTOUR(ExtremePixelInContext, [](TContext c, int32_t d) {
    CRecognizerImage& image = Ops::QueriedContextImage(c);
    return FindExtremeContourPixel(image, GetImageRectInflated(image), d);
})
LUMEN_SPL_CONTOUR(ExtremePixelInRectInContext, [](TContext c, const CImageRect& r, int32_t d) {
    return FindExtremeContourPixel(Ops::QueriedContextImage(c), r, d);
})
// An image without ink has no contour to search, and so no pixel to find.
LUMEN_SPL_CONTOUR(NearestImagePixel, [](const TImageRef& image, CImagePoint p) {
    const TSetRef all = Ops::ImageOf(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetNearestPixel(p);
})
LUMEN_SPL_CONTOUR(ImageRayHitPixel, [](const TImageRef& image, CImagePoint p, int32_t d) {
    const TSetRef all = Ops::ImageOf(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetPixelOnRay(p, d);
})
LUMEN_SPL_CONTOUR(NearestImagePixelInSector, [](const TImageRef& image, CImagePoint p, int32_t d1, int32_t d2) {
    const TSetRef all = Ops::ImageOf(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetNearestPixelInSector(p, d1, d2);
})
// The raster walks refuse a missing image with "Object" 266, as the context's do.
LUMEN_SPL_CONTOUR(LineInkExitPixel,
                  [](const TImageRef& image, const CImageLine& line) { return SearchContextAlongLine(image, line, true); })
LUMEN_SPL_CONTOUR(LineInkEntryPixel, [](const TImageRef& image, const CImageLine& line) {
    return SearchContextAlongLine(image, line, false);
})
LUMEN_SPL_CONTOUR(ExtremeImagePixel, [](const TImageRef& image, int32_t d) {
    CRecognizerImage& object = Ops::RasterImageOf(image);
    return FindExtremeContourPixel(object, GetImageRectInflated(object), d);
})
LUMEN_SPL_CONTOUR(ExtremeImagePixelInRect, [](const TImageRef& image, const CImageRect& r, int32_t d) {
    return FindExtremeContourPixel(Ops::RasterImageOf(image), r, d);
})

// ---- Single parts ----
LUMEN_SPL_CONTOUR(LongestSinglePart, [](const TSetRef& set) { return Ops::Present(set).GetLongestPart(); })
LUMEN_SPL_CONTOUR(TopmostSinglePart, [](const TSetRef& set) { return Ops::Present(set).GetTopPart(); })
LUMEN_SPL_CONTOUR(BottommostSinglePart, [](const TSetRef& set) { return Ops::Present(set).GetBottomPart(); })
LUMEN_SPL_CONTOUR(PartBetweenPixels,
                  [](const CContourPixel& a, const CContourPixel& b) { return MakeContourPart(a, b); })
LUMEN_SPL_CONTOUR(ArcFirstPart, [](const CImageArc& arc) { return arc.firstSide; })
LUMEN_SPL_CONTOUR(ArcSecondPart, [](const CImageArc& arc) { return arc.secondSide; })

// ---- Connected contours ----
template <class Lib, int G, int S> THandler NewConnectedContour() { return H(&Ops::NewConnectedContour); }
LUMEN_SPL_CONTOUR(LargestDiameterContour, [](const TSetRef& set) { return Ops::Present(set).GetLargestContour(); })
LUMEN_SPL_CONTOUR(LargestAreaContour, [](const TSetRef& set) { return Ops::Present(set).GetLargestAreaContour(); })
LUMEN_SPL_CONTOUR(TopmostContour, [](const TSetRef& set) { return Ops::Present(set).GetTopContour(); })
LUMEN_SPL_CONTOUR(BottommostContour, [](const TSetRef& set) { return Ops::Present(set).GetBottomContour(); })
LUMEN_SPL_CONTOUR(LeftmostContour, [](const TSetRef& set) { return Ops::Present(set).GetLeftContour(); })
LUMEN_SPL_CONTOUR(RightmostContour, [](const TSetRef& set) { return Ops::Present(set).GetRightContour(); })
LUMEN_SPL_CONTOUR(PixelContour, [](const CContourPixel& p) {
    InterpreterCheck(p.contour != nullptr);
    return TContourRef(new CConnectedContour(p.contour));
})
// The context is read and not used.
LUMEN_SPL_CONTOUR(LargestInnerContour, [](TContext, const TContourRef& contour, const CImageRect& r) {
    return GetLargestInnerContour(Ops::Present(contour), r);
})

// ---- Sets of parts ----
LUMEN_SPL_CONTOUR(InnerContours,
                  [](const TContourRef& c) { return CMultipleContourParts::CreateFromList(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(ConnectedContourAsSet, [](const TContourRef& c) { return Ops::SetOf(Ops::Present(c), true); })
LUMEN_SPL_CONTOUR(SinglePartAsSet, [](const TSingleRef& p) { return Ops::SetOf(Ops::Present(p), false); })
LUMEN_SPL_CONTOUR(OtherContours, [](const TContourRef& c) { return GetOtherContours(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(ContoursWithoutPart, [](const TSingleRef& p) { return GetContoursWithoutPart(Ops::Present(p)); })
LUMEN_SPL_CONTOUR(ImageOuterContours, [](const TImageRef& image) { return Ops::ImageOf(image).GetContours(); })
LUMEN_SPL_CONTOUR(AllContoursWithInner, [](const TImageRef& image) { return Ops::ImageOf(image).GetAllContours(); })
LUMEN_SPL_CONTOUR(ContourContinuation, [](const TImageRef& image, const TSingleRef& part) {
    return GetContourContinuation(Ops::ImageOf(image), Ops::Present(part));
})

// ---- Truth values ----
LUMEN_SPL_CONTOUR(PixelHasContour, [](const CContourPixel& p) { return p.IsDefined(); })
LUMEN_SPL_CONTOUR(PartHasContour, [](const TPartRef& part) { return Ops::Present(part).IsDefined(); })
LUMEN_SPL_CONTOUR(PartContainsPixel,
                  [](const TPartRef& part, const CContourPixel& p) { return Ops::Present(part).Contains(p); })
LUMEN_SPL_CONTOUR(ContourInside, [](const TContourRef& a, const TContourRef& b) {
    return IsInsideContourOf(Ops::Present(a), Ops::Present(b));
})
LUMEN_SPL_CONTOUR(ContourHasChildren, [](const TContourRef& c) { return HasChildContours(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(ContourHasPositiveArea, [](const TContourRef& c) { return HasPositiveContourArea(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(ContourHasLargeChild,
                  [](const TContourRef& c, CFixedNumber s) { return HasLargeChildContour(Ops::Present(c), s); })

// ---- Lengths, numbers and counts ----
LUMEN_SPL_CONTOUR(PartStrokeWidth, [](const TPartRef& part) { return Ops::Present(part).GetStrokeWidth(); })
LUMEN_SPL_CONTOUR(PartExtent, [](const TPartRef& part, int32_t d) { return Ops::Present(part).GetExtent(d); })
LUMEN_SPL_CONTOUR(PartPathLength, [](const TPartRef& part) { return Ops::WholePixels(Ops::Present(part).GetLength()); })
LUMEN_SPL_CONTOUR(ProfileDipDepth,
                  [](const TSingleRef& part, int32_t d) { return GetProfileValleyDepth(Ops::Present(part), d); })
LUMEN_SPL_CONTOUR(HullDepth0, [](const TSingleRef& part) {
    return GetConcavityDepth(Ops::Present(part), false, CFixedNumber(-CFixedNumber::kOne));
})
LUMEN_SPL_CONTOUR(HullDepth1, [](const TSingleRef& part) {
    return GetConcavityDepth(Ops::Present(part), true, CFixedNumber(-CFixedNumber::kOne));
})
LUMEN_SPL_CONTOUR(HullDepthOver0, [](const TSingleRef& part, CFixedNumber limit) {
    return GetConcavityDepth(Ops::Present(part), false, limit);
})
LUMEN_SPL_CONTOUR(HullDepthOver1, [](const TSingleRef& part, CFixedNumber limit) {
    return GetConcavityDepth(Ops::Present(part), true, limit);
})
LUMEN_SPL_CONTOUR(ChordOffsetNegative, [](const TSingleRef& part) { return GetChordDeviationNegative(Ops::Present(part)); })
LUMEN_SPL_CONTOUR(ChordOffsetPositive, [](const TSingleRef& part) { return GetChordDeviationPositive(Ops::Present(part)); })
LUMEN_SPL_CONTOUR(ProfileDipWidth, [](const TSingleRef& part, int32_t d) {
    return Ops::WholePixels(GetValleyMouthWidth(Ops::Present(part), d));
})
LUMEN_SPL_CONTOUR(ProfileMeasure0,
                  [](const TSingleRef& part, int32_t d) { return GetPartProfileMeasureFixed(Ops::Present(part), d, false); })
LUMEN_SPL_CONTOUR(ProfileMeasure1,
                  [](const TSingleRef& part, int32_t d) { return GetPartProfileMeasureFixed(Ops::Present(part), d, true); })
LUMEN_SPL_CONTOUR(AxisProfile0, [](const TSingleRef& part, int32_t d) {
    return Ops::WholePixels(TestPartProfile(Ops::Present(part), d, false));
})
LUMEN_SPL_CONTOUR(AxisProfile1, [](const TSingleRef& part, int32_t d) {
    return Ops::WholePixels(TestPartProfile(Ops::Present(part), d, true));
})
LUMEN_SPL_CONTOUR(PartMeanX, [](const TSingleRef& part) { return GetCentroidX(Ops::Present(part)); })
LUMEN_SPL_CONTOUR(PartMeanY, [](const TSingleRef& part) { return GetCentroidY(Ops::Present(part)); })
LUMEN_SPL_CONTOUR(ContourHeight, [](const TContourRef& c) { return Ops::WholePixels(GetCheckedObjectHeight(&Ops::Present(c))); })
LUMEN_SPL_CONTOUR(ContourWidth, [](const TContourRef& c) { return Ops::WholePixels(GetCheckedObjectWidth(&Ops::Present(c))); })
LUMEN_SPL_CONTOUR(ContourHullDepth, [](const TContourRef& c) {
    return GetContourConcavityDepth(Ops::Present(c), CFixedNumber(-CFixedNumber::kOne));
})
LUMEN_SPL_CONTOUR(ContourHullDepthOver,
                  [](const TContourRef& c, CFixedNumber limit) { return GetContourConcavityDepth(Ops::Present(c), limit); })
LUMEN_SPL_CONTOUR(OneSidedRunMeasure, [](const TSingleRef& part) { return GetChordArea(Ops::Present(part)); })
LUMEN_SPL_CONTOUR(CountProfileDips0, [](const TSingleRef& part, int32_t d, CFixedNumber depth) {
    return CountPartProfileDips(Ops::Present(part), d, depth, false);
})
LUMEN_SPL_CONTOUR(CountProfileDips1, [](const TSingleRef& part, int32_t d, CFixedNumber depth) {
    return CountPartProfileDips(Ops::Present(part), d, depth, true);
})
LUMEN_SPL_CONTOUR(LineCrossings, [](const TContourRef& c, const CImageLine& line) {
    return CountLineCrossings(*Ops::CheckedContour(Ops::Present(c)), line);
})
LUMEN_SPL_CONTOUR(ChildContourCount, [](const TContourRef& c) { return GetCheckedChildCount(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(ContourArea, [](const TContourRef& c) { return GetContourArea(Ops::Present(c)); })
LUMEN_SPL_CONTOUR(LargeChildContourCount,
                  [](const TContourRef& c, CFixedNumber s) { return CountLargeChildContours(Ops::Present(c), s); })

#undef LUMEN_SPL_CONTOUR

}  // namespace Rows
