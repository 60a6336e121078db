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
//   stick extraction                         CStickExtractor::ExtractSticksWithParams (ExtractStick)
//   extreme pixel in a rectangle             FindExtremeContourPixel over the rectangle
//   pixel moved along its contour            ShiftCyclicIndexForward / ShiftCyclicIndexBack
//   contours without a part                  GetContoursWithoutPart
//   the arc of a part                        CImageArc::CImageArc (image, part[, parts])
//   pixel test of the context image          IsPixelBlack (the point checked first)
//   the image's reference line               its frame's top plus the base-line offset
//   integer measure of the description       CImageDescription::value2
//   contour of a pixel, large child          CConnectedContour of the pixel's contour, HasLargeChildContour
//   clone and crop                           CRecognizerImage::Clone, CropToRect
//   same contour                             IsSameCheckedObject (both pixels checked)
//   profile pixel, side 0 / side 1           GetPartProfilePixel(turn false / true)
//   ray hit over all contours                GetAllContours, CMultipleContourParts::GetPixelOnRay
//   vertical edge line of a part             GetDominantColumnLine (GetPartVerticalEdgeLine)
//   direction of a part                      GetMainDirection
//   length of a segment, distance of points  GetVectorLength x 1024, GetPointDistanceFixed
//   difference of two directions             SubtractAngles (into -179 .. 180)
//   frame of a connected contour             GetCheckedObjectFrameRect
//   extreme pixel of a part [in a rectangle] CImageContourPart::GetExtremePixel[InRect]
//   ray hit of a part                        CImageContourPart::GetPixelOnRay (GetRayHitPixel)
//   profile dip measure, side 0              TestPartProfile(turn false) x 1024 (GetProfileDipMeasure)
//   profile dip depth                        GetProfileValleyDepth (GetProfileDipDepth)
//   side measure, side 1, no length          GetConcavityDepth(side true, -1.0) (GetSideMeasure)
//   verdicts one and two                     SetDontKnow (line 47), SetApproved (line 63)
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

// Whether the context's image is black at p; p must be defined.
bool ContextPixelBlack(TContext context, CImagePoint p) {
    InterpreterCheck(p.IsDefined());
    return IsPixelBlack(FirstImage(context), p);
}

// The pixel of all contours of image first met by the ray from p towards direction.
CContourPixel RayHitOfContours(const TImageRef& image, CImagePoint p, int32_t direction) {
    const Mrw::CPtr<CMultipleContourParts> all = Present(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetPixelOnRay(p, direction);
}

// The length of a segment in whole pixels, x 1024.
CFixedNumber SegmentLength(CImagePoint a, CImagePoint b) { return CFixedNumber::FromInt(GetVectorLength(b.x - a.x, b.y - a.y)); }

// The steps of program 10 from the part between p and q on: its dips, the angle at the top
// right, the corner of its vertical edge with the top, and the depth of its lowest dip.
bool LeftPartIsPlain(const TImageRef& x, TContext context, const Mrw::CPtr<CSingleContourPart>& pa,
                     const CImageRect& r, const CImageRect& b, CFixedNumber stroke) {
    const CFixedNumber w = FixedFromDifference(r.right, r.left), h = FixedFromDifference(r.bottom, r.top);
    if (DivideToFixedChecked(GetPartProfileMeasureFixed(Present(pa), 90, false), h) > Real(0.12)) return false;
    if (DivideToFixedChecked(GetPartProfileMeasureFixed(Present(pa), 0, true), w) > Real(0.25)) return false;
    const CContourPixel u = RayHitOfContours(x, GetSegmentPointAtFixed(GetRectTopSide(b), Real(0.4)), 90);
    const CContourPixel v = NearestPixel(x, GetSegmentPointAtFixed(GetRectRightSide(b), Real(0.4)));
    const CContourPixel c = NearestPixel(x, CImagePoint(r.right, r.top));
    if (u.IsDefined() && v.IsDefined()) {
        const CImagePoint pu = PixelPoint(u), pc = PixelPoint(c), pv = PixelPoint(v);
        const CImageSegment s1 = MakeSegment(pu, pc), s2 = MakeSegment(pv, pc);
        if (SegmentLength(s1.first, s1.second) > Real(2.0) && SegmentLength(s2.first, s2.second) > Real(2.0)) {
            const int32_t a = SubtractAngles(GetSegmentDirection(s1), GetSegmentDirection(s2));
            const CFixedNumber k = DivideAnglesToFixed(a, 180);
            if (k > Real(0.6) || k < Real(0.12)) return false;
        }
    }
    const CImageLine q = GetDominantColumnLine(Present(pa), Real(0.4));
    const CImagePoint t = PixelPoint(FindExtremeContourPixel(FirstImage(context), GetImageRectInflated(FirstImage(context)), -90));
    if (q.point.IsDefined()) {
        const CFixedNumber wx = RasterWidth(Present(x));
        if (DivideToFixedChecked(FixedFromDifference(b.right, GetPointX(q.point)), wx) > Real(0.16)) return false;
        const CImagePoint k = IntersectLines(q.point, q.angle, t, 0, context);
        if (k.IsDefined()) {
            const CFixedNumber delta = GetPointDistanceFixed(k, PixelPoint(NearestPixel(x, k)));
            if (delta > Real(2.0)) return false;
            const CContourPixel k1 = RayHit(x, k, 180), k2 = RayHit(x, k, 90);
            if (k1.IsDefined() && k2.IsDefined()) {
                const CFixedNumber left = FixedFromDifference(GetPointX(k), GetPointX(PixelPoint(k1)));
                if (left > delta && DivideToFixedChecked(left, wx) > Real(0.17) &&
                    FixedFromDifference(GetPointY(PixelPoint(k2)), GetPointY(k)) > delta &&
                    stroke < MultiplyFixed(Real(3.5), Real(1.0)))
                    return false;
            }
        }
    }
    const CContourPixel dip = GetPartProfilePixel(Present(pa), 90, false);
    if (dip.IsDefined() &&
        DivideToFixedChecked(FixedFromDifference(GetPointY(PixelPoint(dip)), b.top), RasterHeight(Present(x))) > Real(0.27))
        return false;
    return true;
}

// An extreme pixel of a part, as its value handlers find it: the direction must be defined.
CContourPixel ExtremeOfPart(const CImageContourPart& part, int32_t direction) {
    InterpreterCheck(direction != kUndefinedDirection);
    return part.GetExtremePixel(direction);
}
CContourPixel ExtremeOfPartIn(const CImageContourPart& part, int32_t direction, const CImageRect& r) {
    InterpreterCheck(direction != kUndefinedDirection);
    return part.GetExtremePixelInRect(direction, r);
}

// Program 2's pre-test on the largest contour of the character: both flanks found, the right
// one with a deep dip, and the stem-like columns and the left part in the places that mark
// the shape that is decided at once.
bool PreTestHolds(TContext context) {
    const Mrw::CPtr<CConnectedContour> l = LargestContour(FrozenContextImage(context));
    const CImageRect rl = GetCheckedObjectFrameRect(Present(l));
    const CImageRect fr = ContextFrame(context);
    const CContourPixel a = ExtremeOfPartIn(*l, 30, GetBottomHalfOfRect(rl));
    const CContourPixel b = ExtremeOfPartIn(
        *l, -30, MakeRectFromCorners(GetRectPointAtFixed(rl, Real(0), Real(0.13)), GetRectPointAtFixed(rl, Real(1.0), Real(0.75))));
    const Mrw::CPtr<CSingleContourPart> p1 = MakeContourPart(b, a);
    const CContourPixel c = ExtremeOfPartIn(*l, -150, GetTopHalfOfRect(rl));
    const CContourPixel d = ExtremeOfPartIn(*l, 150, GetBottomHalfOfRect(rl));
    const Mrw::CPtr<CSingleContourPart> p2 = MakeContourPart(d, c);
    if (!PartDefined(p2) || !PartDefined(p1)) return false;
    if (!(WholePixels(TestPartProfile(*p1, 180, false)) > MultiplyFixed(Real(0.3), ContourHeight(l)))) return false;
    const CImageLine q1 = GetDominantColumnLine(*p2, Real(0.1));
    const CImageLine q2 = GetDominantColumnLine(*p1, Real(0.1));
    const CContourPixel e = l->GetPixelOnRay(GetSegmentPointAtFixed(GetRectLeftSide(fr), Real(0.7)), 0);
    const CContourPixel f = l->GetPixelOnRay(GetSegmentPointAtFixed(GetRectRightSide(fr), Real(0.7)), 180);
    const Mrw::CPtr<CSingleContourPart> p3 = MakeContourPart(f, e);
    const CContourPixel g = ExtremeOfPart(*l, -110);
    const CContourPixel k = ExtremeOfPart(*l, -170);
    const Mrw::CPtr<CSingleContourPart> p4 = MakeContourPart(k, g);
    if (!PartDefined(p3) || !PartDefined(p4) || GetProfileValleyDepth(*p3, 0) < Real(1.0) || !q1.point.IsDefined() ||
        !q2.point.IsDefined())
        return false;
    const CFixedNumber dx = MaxOf(CFixedNumber(0), FixedFromDifference(GetPointX(q2.point), GetPointX(q1.point)));
    const CFixedNumber t = MaxOf(Real(1.0), MultiplyFixed(Real(0.3), dx));
    const CContourPixel j = ExtremeOfPart(*l, 115);
    if (!(FixedFromDifference(GetPointX(PixelPoint(j)), GetPointX(q1.point)) >= t)) return false;
    const CImagePoint m = PixelPoint(ExtremeOfPart(*p3, 30));
    if (!(FixedFromDifference(GetPointX(m), GetPointX(q2.point)) >= Real(1.0))) return false;
    return GetConcavityDepth(*p4, true, CFixedNumber(-CFixedNumber::kOne)) > MultiplyFixed(Real(0.35), AddFixed(dx, Real(1.0)));
}

}  // namespace

// A verdict statement ends the program: its false joins the statement flag, which is returned.
bool Program2(TContext context, TDecision first, TDecision) {
    bool flag = true;
    const auto verdict = [&flag](bool stored) { return flag = flag && stored; };
    if (PreTestHolds(context)) return verdict(KeepVerdictOne(first));
    TImageRef x(Present(FrozenContextImage(context)).Clone());
    if (!Program10(x, context)) return verdict(KeepVerdictOne(first));
    const CImageStick stem = Program12(x, context);
    if (!Program14(stem, context)) return verdict(KeepVerdictOne(first));
    const CImageArc arc = Program13(x, context);
    if (!Program15(arc, context)) return verdict(KeepVerdictOne(first));
    if (!Program16(arc, stem)) return verdict(KeepVerdictOne(first));
    x = Subtract(x, StickImage(stem));
    if (Program11(x, context)) return verdict(KeepVerdictOne(first));
    x = Subtract(x, ArcImage(arc));
    if (Program11(x, context)) return verdict(SetVerdictTwo(first));
    return verdict(KeepVerdictOne(first));
}

// Our rule for the crossing: with the cosine table's unit directions da and db, the crossing is
// p + t da where t = ((q - p) x db) / (da x db) in fixed point, each coordinate rounded to whole
// pixels; equal or opposite directions give a zero denominator.
CImagePoint IntersectLines(CImagePoint p, int32_t a, CImagePoint q, int32_t b, TContext) {
    const CFixedNumber ca = CosineOfAngle(AddAngles(a, 0)), sa = SineOfAngle(AddAngles(a, 0));
    const CFixedNumber cb = CosineOfAngle(AddAngles(b, 0)), sb = SineOfAngle(AddAngles(b, 0));
    if (p == q) return p;
    const CFixedNumber cross = SubtractFixed(MultiplyFixed(ca, sb), MultiplyFixed(sa, cb));
    if (cross == CFixedNumber(0)) return CImagePoint();
    const CFixedNumber dx = FixedFromDifference(q.x, p.x), dy = FixedFromDifference(q.y, p.y);
    const CFixedNumber t = DivideToFixedChecked(SubtractFixed(MultiplyFixed(dx, sb), MultiplyFixed(dy, cb)), cross);
    return MakePoint(AddLengthToCoordinate(p.x, MultiplyFixed(t, ca)), AddLengthToCoordinate(p.y, MultiplyFixed(t, sa)));
}

bool Program10(TImageRef x, TContext context) {
    const CFixedNumber stroke = (MeasuredImage(context), GetCheckedInnerObject(*context).GetStrokeWidth());
    const CImageRect r = ContextFrame(context);
    const CImageRect b = Bounds(x);
    const CFixedNumber w = FixedFromDifference(r.right, r.left), h = FixedFromDifference(r.bottom, r.top);
    const CFixedNumber ratio = DivideToFixedChecked(w, AddFixed(w, h));
    if (ratio < Real(0.11) || ratio > Real(0.48)) return false;
    if (ContextPixelBlack(context, CImagePoint(b.left, b.top))) return false;
    const CImageDescription& description = Present(x).GetDescription();
    const int32_t reference = FixedGeometry::WrapAdd(description.GetRect().top, description.metric.GetBaseLine());
    const CFixedNumber d = FixedFromDifference(reference, b.bottom);
    const CFixedNumber m = MultiplyFixedByIntLeft(MeasuredImage(context).GetDescription().value2, Real(1.0));
    if (AbsFixed(d) > MultiplyFixed(Real(0.3), m)) return false;
    if (AddFixed(FixedFromDifference(b.bottom, b.top), d) < MultiplyFixed(Real(0.6), m)) return false;
    const CContourPixel corner = FindExtremeContourPixel(FirstImage(context), GetImageRectInflated(FirstImage(context)), 45);
    InterpreterCheck(corner.contour != nullptr);
    const Mrw::CPtr<CConnectedContour> contour(new CConnectedContour(corner.contour));
    if (CountContoursLargerThan(Searched(x), Real(1.0)) > 1) return false;
    if (HasLargeChildContour(*contour, Real(1.0))) return false;
    const TImageRef y(Present(FrozenContextImage(context)).Clone());
    const CImageRect by = Bounds(y);
    y->CropToRect(MakeRectFromCorners(GetRectPointAtFixed(by, Real(0), Real(0.7)), GetRectPointAtFixed(by, Real(1.0), Real(1.0))));
    const CFixedNumber top = FixedFromDifference(GetPointX(PixelPoint(ExtremePixel(y, -40))), GetPointX(PixelPoint(ExtremePixel(y, -140))));
    const CFixedNumber bottom = FixedFromDifference(GetPointX(PixelPoint(ExtremePixel(y, 40))), GetPointX(PixelPoint(ExtremePixel(y, 140))));
    if (SubtractFixed(bottom, top) > Real(1.0)) return false;
    if (ContextPixelBlack(context, CImagePoint(b.left, b.bottom))) return false;
    const CContourPixel p = ExtremePixel(x, -170), q = ExtremePixel(x, 40);
    if (!IsSameCheckedObject(p, q)) return false;
    const Mrw::CPtr<CSingleContourPart> pa = MakeContourPart(p, q);
    if (PartDefined(pa) && !LeftPartIsPlain(x, context, pa, r, b, stroke)) return false;
    const Mrw::CPtr<CSingleContourPart> pb = MakeContourPart(p, ExtremePixel(x, -70));
    if (!PartDefined(pb)) return false;
    if (IsAngleInArc(GetMainDirection(*pb), -10, 90)) return false;
    const CContourPixel ra = RayHit(x, GetSegmentPointAtFixed(GetRectLeftSide(r), Real(0.48)), 0);
    const CContourPixel rb = RayHit(x, GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.48)), 180);
    if (ra.IsDefined() && rb.IsDefined()) {
        const Mrw::CPtr<CSingleContourPart> pc = MakeContourPart(ra, rb);
        if (PartDefined(pc)) {
            const CContourPixel c1 = GetPartProfilePixel(*pc, 0, true), c2 = GetPartProfilePixel(*pc, 180, true);
            if (c1.IsDefined() && c2.IsDefined() &&
                FixedFromDifference(GetPointY(PixelPoint(c2)), GetPointY(PixelPoint(c1))) < Real(2.0) &&
                GetPartProfileMeasureFixed(*pc, 0, true) > Real(1.0))
                return false;
        }
    }
    return true;
}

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
    // The extraction of a plain stick search: from inside the ink, no fixed width or length.
    Present(x);
    CStickExtractor extractor(x);
    extractor.ExtractSticksWithParams(stem, -90, 0, seed, true, false, false, 0.0, false, 0.0, false, false);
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
