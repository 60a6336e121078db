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
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyA {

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
