// Programs 142 and 97 of assembly A: tests of a character's holes.
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyA {

// ---- Program 142: a single hole, answered three ways. ----
//
// Names of the routines as the program is told, beside the ones called here:
//   largest part of all contours             GetAllContours, then CMultipleContourParts::GetLargestContour
//   stroke width of the contour image        CContourImage::GetStrokeWidth of GetCheckedInnerObject
//   extreme pixel [in a rectangle]           FindExtremeContourPixel over the frame [the rectangle]
//   part between two pixels                  MakeContourPart (GetContourPartBetween)
//   profile value of a part, side 0          GetPartProfileMeasureFixed(turn false)
//   the image's reference line               its frame's top plus the base-line offset
//   contours larger than a size              CountContoursLargerThan
//   large child contours of a contour        CountLargeChildContours (CContourImage::CountLargeContours)
//   largest hole inside a rectangle          GetLargestInnerContour
//   chord deviation, negative side           GetChordDeviationNegative
//   raster height, x 1024                    CRecognizerImage::GetImage().GetHeight()
//   ("Selected", "True") and the number      AppendObjectPair, SetContextNumber

namespace {

// The y of a hole's pixel farthest towards direction, against the frame's top, as a share of
// the frame's height h.
CFixedNumber HoleDepth(const Mrw::CPtr<CConnectedContour>& hole, int32_t direction, const CImageRect& r, CFixedNumber h) {
    const CImagePoint p = PixelPoint(hole->GetExtremePixel(direction));
    return DivideToFixedChecked(FixedFromDifference(p.y, r.top), h);
}

}  // namespace

int32_t Program142(TContext context) {
    const Mrw::CPtr<CConnectedContour> l = LargestContour(FrozenContextImage(context));
    const CFixedNumber s = (MeasuredImage(context), GetCheckedInnerObject(*context).GetStrokeWidth());
    const CImageRect r = ContextFrame(context);
    const CFixedNumber w = FixedFromDifference(r.right, r.left), h = FixedFromDifference(r.bottom, r.top);
    const CContourPixel a = FindExtremeContourPixel(FirstImage(context), GetTopHalfOfRect(r), -160);
    const CContourPixel b = FindExtremeContourPixel(FirstImage(context), ContextFrame(context), 145);
    const CContourPixel c = FindExtremeContourPixel(FirstImage(context), ContextFrame(context), 20);
    const CContourPixel d = FindExtremeContourPixel(FirstImage(context), ContextFrame(context), -70);
    const Mrw::CPtr<CSingleContourPart> dc = MakeContourPart(d, c), ba = MakeContourPart(b, a);
    const Mrw::CPtr<CSingleContourPart> cb = MakeContourPart(c, b), ad = MakeContourPart(a, d);
    if (!PartDefined(dc) && !PartDefined(ba) && !PartDefined(cb) && !PartDefined(ad)) return 2;
    if (!PartDefined(dc) || !PartDefined(ba) || !PartDefined(cb) || !PartDefined(ad)) return 1;
    const CFixedNumber r1 = DivideToFixedChecked(GetPartProfileMeasureFixed(*dc, 180, false), w);
    if (r1 > Real(0.25)) return 2;
    const CImageDescription& description = MeasuredImage(context).GetDescription();
    const int32_t reference = FixedGeometry::WrapAdd(description.GetRect().top, description.metric.GetBaseLine());
    const CImageRect g = Bounds(FrozenContextImage(context));
    if (DivideToFixedChecked(FixedFromDifference(reference, g.bottom), h) < Real(-0.1)) return 1;
    if (CountContoursLargerThan(FirstImage(context), Real(1.0)) > 1) return 1;
    CheckContour(Present(l));
    if (CountLargeChildContours(*l, Real(2.0)) != 1) return 1;
    const Mrw::CPtr<CConnectedContour> hole = GetLargestInnerContour(*l, r);
    if (!Present(hole).IsDefined()) return 1;
    if (HoleDepth(hole, -90, r, h) > Real(0.5)) return 1;
    const CFixedNumber bottom = HoleDepth(hole, 90, r, h);
    if (bottom < Real(0.35) || bottom > Real(0.65)) return 1;
    if (DivideToFixedChecked(GetPartProfileMeasureFixed(*ba, 0, false), w) > Real(0.3)) return 1;
    if (r1 > Real(0.14)) return 1;
    const CImagePoint pc = PixelPoint(c);
    if (DivideToFixedChecked(FixedFromDifference(r.right, pc.x), w) > Real(0.3)) return 1;
    if (DivideToFixedChecked(FixedFromDifference(r.bottom, pc.y), h) > Real(0.4)) return 1;
    if (DivideToFixedChecked(GetChordDeviationNegative(*ba), s) > Real(0.25)) return 1;
    const CImagePoint pb = PixelPoint(b), pd = PixelPoint(d), pa = PixelPoint(a);
    const CFixedNumber spread = SubtractFixed(FixedFromDifference(pc.x, pb.x), FixedFromDifference(pd.x, pa.x));
    if (DivideToFixedChecked(spread, w) < Real(0.4)) return 1;
    const CFixedNumber v = DivideToFixedChecked(GetPartProfileMeasureFixed(*dc, 90, false), RasterHeight(MeasuredImage(context)));
    SetContextNumber(Present(context), v);
    if (!(v > Real(0.05))) return 0;
    AppendObjectPair(Present(context), Mrw::CUnicodeString(u"Selected"), Mrw::CUnicodeString(u"True"));
    return 1;
}



// ---- Program 97: two holes, and the shape function of a hole. ----



}  // namespace SplNative::AssemblyA
