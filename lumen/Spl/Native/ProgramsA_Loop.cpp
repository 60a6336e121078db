// Program 154 of assembly A: whether a character has the shape of a loop letter, by its
// proportions, its place against the reference line, its hole, its lowest pixels, the outline
// of its top band, the strokes entering from either side, its topmost and bottommost contours
// and the slant of its right edge.
//
// Names of the routines as the program is told, beside the ones called here:
//   the image's frame grown by one pixel     GetImageRectInflated (ContextFrame)
//   the image's reference line               its frame's top plus the base-line offset
//   integer measure of the description       CImageDescription::value2
//   stroke width of the contour image        CContourImage::GetStrokeWidth of GetCheckedInnerObject
//   extreme pixel [in a rectangle]           FindExtremeContourPixel over the frame [the rectangle]
//   a rectangle of fractions of the frame    GetRectPointAtFixed twice, then MakeRectFromCorners
//   part between two pixels                  MakeContourPart (GetContourPartBetween)
//   profile value, side 0 / side 1           GetPartProfileMeasureFixed(turn false / true)
//   profile value pixel, side 0 / side 1     GetPartProfilePixel(turn false / true)
//   largest part of all contours             GetAllContours, then CMultipleContourParts::GetLargestContour
//   large child contours of a contour        CountLargeChildContours (CContourImage::CountLargeContours)
//   contour of a pixel                       CConnectedContour over the pixel's contour (GetPixelContour)
//   inner contours of a contour              HasChildContours (CConnectedContour::HasInnerContours)
//   diameter of a contour                    GetCheckedContourDiameter (CContour::GetDiameter)
//   extent of a part along a direction       CImageContourPart::GetExtent (GetExtentAlong)
//   ray of an image from a point             CastRayToContour: FindContourFromPoint (ink entry)
//   chord deviation, positive side           GetChordDeviationPositive
//   topmost and bottommost contours          CMultipleContourParts::GetTopContour, GetBottomContour
//   same contour                             IsSameInterpreterObject (both checked)
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/Spl/AngleGeometry.h"

namespace SplNative::AssemblyA {

namespace {

// The rectangle between the points at fractions (f1, g1) and (f2, g2) of frame r.
CImageRect FrameRect(const CImageRect& r, CFixedNumber f1, CFixedNumber g1, CFixedNumber f2, CFixedNumber g2) {
    return MakeRectFromCorners(GetRectPointAtFixed(r, f1, g1), GetRectPointAtFixed(r, f2, g2));
}

// The pixel of the context's image farthest towards direction, over its frame or in t.
CContourPixel ContextPixel(TContext context, int32_t direction) {
    return FindExtremeContourPixel(FirstImage(context), ContextFrame(context), direction);
}
CContourPixel ContextPixelIn(TContext context, const CImageRect& t, int32_t direction) {
    return FindExtremeContourPixel(FirstImage(context), t, direction);
}

// The connected contour of a pixel, which must have one.
Mrw::CPtr<CConnectedContour> ContourOfPixel(const CContourPixel& p) {
    InterpreterCheck(p.contour != nullptr);
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(p.contour));
}

// A copy of the context's image cropped to the frame's rows from the top down to fraction t.
TImageRef TopOfContextImage(TContext context, const CImageRect& r, CFixedNumber t) {
    const TImageRef copy(Present(FrozenContextImage(context)).Clone());
    copy->CropToRect(FrameRect(r, Real(0), Real(0), Real(1.0), t));
    return copy;
}

// The contour at the top of a cropped top of the character: the direction of its diameter
// and its extent across the diameter against the diameter's length; nothing measured for a
// diameter of no length.
struct STopStroke {
    bool measured = false;
    int32_t direction = 0;
    CFixedNumber extent;
};
STopStroke TopStroke(const TImageRef& top) {
    const Mrw::CPtr<CConnectedContour> c = ContourOfPixel(ExtremePixel(top, -90));
    const CImageSegment diameter = GetCheckedContourDiameter(c.Get());
    const CFixedNumber length = GetSegmentLengthFixed(diameter);
    if (!(length > CFixedNumber(0))) return {};
    const int32_t d = GetSegmentDirection(diameter);
    return {true, d, DivideToFixedChecked(c->GetExtent(AddAngles(d, 90)), length)};
}

// The contour pixel where the ray from p towards direction first meets ink of image.
CContourPixel EntryPixel(const TImageRef& image, CImagePoint p, int32_t direction) {
    return SearchContextAlongLine(image, MakeLine(p, direction), false);
}

// The stroke width of the context's image.
CFixedNumber StrokeWidth(TContext context) {
    MeasuredImage(context);
    return GetCheckedInnerObject(*context).GetStrokeWidth();
}

}  // namespace

bool Program154(TImageRef image, TContext context) {
    const CImageRect r = ContextFrame(context);
    const CFixedNumber w = FixedFromDifference(r.right, r.left), h = FixedFromDifference(r.bottom, r.top);
    const CFixedNumber ratio = DivideToFixedChecked(w, AddFixed(w, h));
    if (ratio < Real(0.28) || ratio > Real(0.59)) return false;
    const CImageDescription& description = MeasuredImage(context).GetDescription();
    const int32_t f = FixedGeometry::WrapAdd(description.GetRect().top, description.metric.GetBaseLine());
    const CFixedNumber m = MultiplyFixedByIntLeft(MeasuredImage(context).GetDescription().value2, Real(1.0));
    if (DivideToFixedChecked(FixedFromDifference(f, r.top), m) < Real(0.65)) return false;
    if (AbsFixed(DivideToFixedChecked(FixedFromDifference(f, r.bottom), h)) > Real(0.231)) return false;
    const CImageRect b = Bounds(image);
    InterpreterCheck(CImagePoint(b.left, b.top).IsDefined());
    if (IsPixelBlack(FirstImage(context), CImagePoint(b.left, b.top))) return false;
    const Mrw::CPtr<CConnectedContour> l = LargestContour(image);
    CheckContour(Present(l));
    if (CountLargeChildContours(*l, Real(1.0)) == 0) return false;

    // The lowest ink in the left 35 % and in the right half.
    const CContourPixel p1 = ContextPixelIn(context, FrameRect(r, Real(0), Real(0), Real(0.35), Real(1.0)), 90);
    const CContourPixel p2 = ContextPixelIn(context, GetRightHalfOfRect(r), 90);
    const CFixedNumber left = FixedFromDifference(r.bottom, PixelPoint(p1).y);
    const CFixedNumber q = DivideToFixedChecked(left, FixedFromDifference(r.bottom, PixelPoint(p2).y));
    if (q < Real(0.285) || q > Real(3.0)) return false;

    const Mrw::CPtr<CSingleContourPart> p = MakeContourPart(ContextPixel(context, 150), ContextPixel(context, -150));
    if (PartDefined(p)) {
        const CFixedNumber depth = GetPartProfileMeasureFixed(*p, 180, true);
        if (DivideToFixedChecked(depth, StrokeWidth(context)) > Real(0.4) && depth > Real(1.0)) return false;
    }

    // The top 40 % of the character.
    const TImageRef c2(Present(image).Clone());
    c2->CropToRect(FrameRect(r, Real(0), Real(0), Real(1.0), Real(0.4)));
    const Mrw::CPtr<CConnectedContour> top = ContourOfPixel(ExtremePixel(c2, -45));
    const Mrw::CPtr<CSingleContourPart> pa = MakeContourPart(ExtremePixel(c2, -85), ExtremePixel(c2, 85));
    const Mrw::CPtr<CSingleContourPart> pb = MakeContourPart(ExtremePixel(c2, 95), ExtremePixel(c2, -105));
    const bool aDips = PartDefined(pa) && GetPartProfileMeasureFixed(*pa, 180, false) > CFixedNumber(0);
    const bool bDips = PartDefined(pb) && GetPartProfileMeasureFixed(*pb, 0, false) > CFixedNumber(0);
    if (aDips && bDips) {
        if (HasChildContours(*top)) return false;
        const CImagePoint va = PixelPoint(GetPartProfilePixel(*pa, 180, false));
        const CImagePoint vb = PixelPoint(GetPartProfilePixel(*pb, 0, false));
        if (AbsFixed(FixedFromDifference(vb.y, va.y)) < Real(4.0)) {
            const CContourPixel vc = GetPartProfilePixel(*pa, 0, true), vd = GetPartProfilePixel(*pb, 180, true);
            if (vc.IsDefined() && vd.IsDefined() &&
                DivideToFixedChecked(FixedFromDifference(PixelPoint(vc).x, PixelPoint(vd).x), FixedFromDifference(va.y, r.top)) <
                    Real(1.0))
                return false;
        }
    }
    if (aDips) {
        const CImagePoint v = PixelPoint(GetPartProfilePixel(*pa, 180, false));
        const CFixedNumber t = DivideToFixedChecked(FixedFromDifference(v.y, r.top), RasterHeight(MeasuredImage(context)));
        const TImageRef c3 = TopOfContextImage(context, r, t);
        const STopStroke stroke = TopStroke(c3);
        if (stroke.measured && stroke.extent < Real(0.58) && !IsAngleInArc(stroke.direction, 159, -163) &&
            RasterHeight(*c3) > Real(3.0))
            return false;
    }
    const Mrw::CPtr<CSingleContourPart> pc = MakeContourPart(ExtremePixel(c2, -100), ExtremePixel(c2, -85));
    if (PartDefined(pc)) {
        const CFixedNumber depth = GetPartProfileMeasureFixed(*pc, 90, false);
        if (DivideToFixedChecked(depth, StrokeWidth(context)) > Real(0.1) && DivideToFixedChecked(depth, h) > Real(0.041)) return false;
    }
    if (bDips) {
        const CImagePoint v = PixelPoint(GetPartProfilePixel(*pb, 0, false));
        const CImageRect c = Bounds(FrozenContextImage(context));
        const CFixedNumber t = DivideToFixedChecked(FixedFromDifference(v.y, c.top), RasterHeight(MeasuredImage(context)));
        const TImageRef c4 = TopOfContextImage(context, r, t);
        if (RasterHeight(*c4) > Real(3.0)) {
            const STopStroke stroke = TopStroke(c4);
            if (stroke.measured && stroke.extent < Real(0.575) && !IsAngleInArc(stroke.direction, 157, -157) &&
                !IsAngleInArc(stroke.direction, -21, 21))
                return false;
        }
    }
    const Mrw::CPtr<CConnectedContour> hole = GetLargestInnerContour(*ContourOfPixel(ExtremePixel(c2, -45)), Bounds(c2));
    if (hole->IsDefined() && DivideToFixedChecked(FixedFromDifference(hole->GetRect().top, r.top), h) < Real(0.1)) return false;

    // The strokes entering from the right and from the left.
    const CContourPixel pe = EntryPixel(image, GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.25)), 180);
    const CContourPixel pf = EntryPixel(image, GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.73)), 180);
    const Mrw::CPtr<CSingleContourPart> pd = MakeContourPart(pe, pf);
    if (PartDefined(pd)) {
        if (DivideToFixedChecked(GetPartProfileMeasureFixed(*pd, 0, true), w) > Real(0.095)) return false;
        if (DivideToFixedChecked(GetPartProfileMeasureFixed(*pd, 180, false), w) > Real(0.111)) return false;
        const CFixedNumber s = StrokeWidth(context);
        if (s > Real(2.0) && DivideToFixedChecked(GetChordDeviationPositive(*pd), s) > Real(0.7)) return false;
    }
    const CContourPixel pg = EntryPixel(image, GetSegmentPointAtFixed(GetRectLeftSide(r), Real(0.25)), 0);
    const CContourPixel ph = EntryPixel(image, GetSegmentPointAtFixed(GetRectLeftSide(r), Real(0.75)), 0);
    const Mrw::CPtr<CSingleContourPart> pe2 = MakeContourPart(ph, pg);
    if (PartDefined(pe2) && DivideToFixedChecked(GetPartProfileMeasureFixed(*pe2, 0, false), w) > Real(0.14)) return false;

    // The topmost and bottommost contours, when they differ: the bottom one starts low.
    const Mrw::CPtr<CConnectedContour> tp = Present(Present(image).GetAllContours()).GetTopContour();
    const Mrw::CPtr<CConnectedContour> bp = Present(Present(image).GetAllContours()).GetBottomContour();
    if (!IsSameInterpreterObject(Present(tp), Present(bp))) {
        const CImagePoint y = PixelPoint(bp->GetExtremePixel(-90));
        if (DivideToFixedChecked(FixedFromDifference(r.bottom, y.y), h) > Real(0.4)) return false;
    }

    // The slant of the right edge between the halves of the frame.
    const CImagePoint pt = PixelPoint(ContextPixelIn(context, GetTopHalfOfRect(r), 0));
    const CImagePoint pbt = PixelPoint(ContextPixelIn(context, GetBottomHalfOfRect(r), 0));
    return !(DivideToFixedChecked(FixedFromDifference(pbt.x, pt.x), IntToFixed(GetRectWidth(r))) > Real(0.36));
}

}  // namespace SplNative::AssemblyA
