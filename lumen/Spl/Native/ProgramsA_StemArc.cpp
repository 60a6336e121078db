// Programs 2, 10 and 12 to 16 of assembly A: the stem-and-arc decision, its proportion test,
// its finders of a right stem and an upper-left arc, and the checks of what they find.
//
// Names of the routines as the programs are told, beside the ones called here:
//   extreme pixel of an image in a direction FindExtremeContourPixel over GetImageRectInflated
//   the point of a pixel                     GetCheckedObjectItemPtr, then GetPointX / GetPointY
//   part between two pixels                  MakeContourPart (GetContourPartBetween)
//   profile value of a part, side 0          GetPartProfileMeasureFixed(turn false)
//                                            (GetDeepestValleyDepth of the part's profile)
//   contours larger than a size              CountContoursLargerThan
//   the stem's image                         CImageStick::GetObject / GetObjectRef (GetStickObject)
//   the arc's image                          CImageArc::strokeImage
//   raster height and width, x 1024          CRecognizerImage::GetImage().GetHeight() / GetWidth()
//   the middle of a rectangle                GetRectCenter
//   ray of an image from a point             CastRayToContour: FindContourFromPoint (ink entry)
//   nearest pixel of all contours            GetAllContours, CMultipleContourParts::GetNearestPixel
//   stroke width of the context image        CContourImage::GetStrokeWidth of GetCheckedInnerObject
//   whole pixels of a length                 SubtractLengthFromCoordinate (x - R(l))
//   stick extraction                         CStickExtractor::Extract with a parameter record
//   extreme pixel in a rectangle             FindExtremeContourPixel over the rectangle
//   pixel moved along its contour            ShiftCyclicIndexForward / ShiftCyclicIndexBack
//   contours without a part                  GetContoursWithoutPart
//   the arc of a part                        CImageArc::CImageArc (image, part[, parts])
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/Spl/AngleGeometry.h"
#include "lumen/VidOvide/contours/StickExtractor.h"

namespace SplNative::AssemblyA {

namespace {

// The contour pixel where the ray from p towards direction first meets ink of image.
CContourPixel RayHit(const TImageRef& image, CImagePoint p, int32_t direction) {
    return SearchContextAlongLine(image, MakeLine(p, direction), false);
}

// The pixel of image's contours nearest to p; none without contours.
CContourPixel NearestPixel(const TImageRef& image, CImagePoint p) {
    const Mrw::CPtr<CMultipleContourParts> all = Present(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetNearestPixel(p);
}

}  // namespace

CImageStick Program12(TImageRef x, TContext context) {
    CImageStick stem;
    const CImageRect r = ContextFrame(context);
    const CContourPixel a = RayHit(x, GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.24)), 180);
    const CContourPixel b =
        RayHit(Present(context).GetImage(), GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.8)), 180);
    if (!a.IsDefined() || !b.IsDefined()) return stem;
    const CImagePoint pa = PixelPoint(a), pb = PixelPoint(b);
    if (pa == pb) return stem;
    CheckDifferentPoints(pb, pa);
    const CImageLine l = MakeLineThroughPoints(pb, pa);
    if (!IsAngleInArc(l.angle, -99, -81)) return stem;
    const CImagePoint p = GetSegmentMiddle(GetRectRightSide(r));
    CContourPixel c = RayHit(x, p, 180);
    if (!c.IsDefined()) c = NearestPixel(x, p);
    MeasuredImage(context);
    const CFixedNumber s = GetCheckedInnerObject(*context).GetStrokeWidth();
    const CImagePoint cp = PixelPoint(c);
    const CImagePoint seed = MakePoint(SubtractLengthFromCoordinate(GetPointX(cp), MultiplyFixed(Real(0.2), s)),
                                       GetPointY(cp));
    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams());
    params->StartPoint = seed;
    params->Direction = -90;
    params->AngleRange = 0;
    params->SetCarriedFlag(false);
    params->SetUseDenseTest(false);
    params->SetStartAtEnd(false);
    params->SetStartInside(true);
    Present(x);
    CStickExtractor extractor(x);
    extractor.Extract(stem, params);
    return stem;
}

CImageArc Program13(TImageRef x, TContext context) {
    const CImageRect frame = ContextFrame(context);
    const CImageRect corner =
        RectFromCorners(GetRectPointAtFixed(frame, Real(0), Real(0)), GetRectPointAtFixed(frame, Real(0.25), Real(0.5)));
    CRecognizerImage& image = FirstImage(context);
    const CContourPixel a = FindExtremeContourPixel(image, corner, 170);
    const CContourPixel b = FindExtremeContourPixel(FirstImage(context), GetImageRectInflated(FirstImage(context)), -85);
    const Mrw::CPtr<CSingleContourPart> part = MakeContourPart(a, b);
    if (!PartDefined(part)) return CImageArc();
    InterpreterCheck(part->GetContour() != nullptr);
    const CContourPixel start = CContourPixel(part->GetContour(), part->GetStart());
    const CContourPixel end = CContourPixel(part->GetContour(), part->GetEnd());
    const Mrw::CPtr<CSingleContourPart> widened =
        MakeContourPart(ShiftCyclicIndexBack(start, 3), ShiftCyclicIndexForward(end, 4));
    if (!PartDefined(widened)) return CImageArc();
    const Mrw::CPtr<CMultipleContourParts> rest = GetContoursWithoutPart(*widened);
    if (Present(rest).IsDefined()) return CImageArc(&Present(x), *part, *rest);
    return CImageArc(&Present(x), *part);
}

bool Program14(CImageStick stem, TContext context) {
    if (stem.IsUndefined()) return false;
    const TImageRef image = StickImage(stem);
    if (RasterHeight(Present(image)) < MultiplyFixed(Real(0.9), RasterHeight(MeasuredImage(context)))) return false;
    if (CountContoursLargerThan(Searched(image), Real(2.0)) > 1) return false;
    const CImageRect c = Bounds(FrozenContextImage(context));
    const CFixedNumber wc = RasterWidth(MeasuredImage(context));
    const CImagePoint e = PixelPoint(ExtremePixel(image, 0));
    if (FixedFromDifference(c.right, GetPointX(e)) > MultiplyFixed(Real(0.1), wc)) return false;
    const Mrw::CPtr<CSingleContourPart> right = MakeContourPart(ExtremePixel(image, -40), ExtremePixel(image, 40));
    if (PartDefined(right) && GetPartProfileMeasureFixed(*right, 180, false) > MultiplyFixed(Real(0.2), wc))
        return false;
    const Mrw::CPtr<CSingleContourPart> left = MakeContourPart(ExtremePixel(image, 140), ExtremePixel(image, -140));
    if (PartDefined(left) && GetPartProfileMeasureFixed(*left, 0, false) > MultiplyFixed(Real(0.3), wc)) return false;
    return true;
}

bool Program15(CImageArc arc, TContext context) {
    if (arc.IsEmpty()) return false;
    const TImageRef image = ArcImage(arc);
    const CFixedNumber hc = RasterHeight(MeasuredImage(context));
    if (RasterHeight(Present(image)) > MultiplyFixed(Real(0.5), hc)) return false;
    const CImageRect c = Bounds(FrozenContextImage(context));
    const CImagePoint l = PixelPoint(ExtremePixel(image, 180));
    if (FixedFromDifference(GetPointX(l), c.left) > MultiplyFixed(Real(0.2), RasterWidth(MeasuredImage(context))))
        return false;
    const CImagePoint m = GetRectCenter(c);
    if (FixedFromDifference(GetPointY(l), GetPointY(m)) > CFixedNumber(0)) return false;
    const CImagePoint b = PixelPoint(ExtremePixel(image, 90));
    return !(FixedFromDifference(c.bottom, GetPointY(b)) < MultiplyFixed(Real(0.5), hc));
}

bool Program16(CImageArc arc, CImageStick stem) {
    const CImagePoint p = PixelPoint(ExtremePixel(ArcImage(arc), 180));
    const CImagePoint q = PixelPoint(ExtremePixel(StickImage(stem), 180));
    return FixedFromDifference(q.x, p.x) >= CFixedNumber(0);
}

}  // namespace SplNative::AssemblyA
