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

// Names of the routines as the program is told, beside the ones called here:
//   stroke width of the context image        GetStrokeWidth of GetCheckedInnerObject
//   integer measure of the description       its letter height, x 1024
//   clone of the context's image             MarkContextImage, then CRecognizerImage::Clone
//   contour of a pixel                       CConnectedContour of the pixel's contour (checked)
//   large contours of a contour              CountLargeChildContours
//   entry and exit pixels of a line          SearchContextAlongLine (ink entry / exit)
//   closest points of two parts              GetNearestPoints (a connected contour taken whole)
//   length of a segment, precise             GetSegmentLengthFixed
//   bounding rectangle of a contour object   CImageContourPart::GetRect
//   distance of a point to a contour object  GetPointPartDistanceFixed
//   profile value, side 0 / side 1           GetPartProfileMeasureFixed(turn false / true)
//   profile pixel, side 0                    GetPartProfilePixel(turn false)
//   profile dip measure, x 1024              TestPartProfile x 1024
//   side measure with a length               GetConcavityDepth(side true, length)
//   measure of a connected contour           GetContourConcavityDepth(-1.0)
//   vertical line of a part                  GetDominantColumnLine
//   colour changes along a line              CountColourChangesAlongRay over GetSegmentLine
//   probable grapheme of the decision        SetProbability
namespace TwoHoles {

using TPart = Mrw::CPtr<CSingleContourPart>;
using TContour = Mrw::CPtr<CConnectedContour>;

// The extreme pixels of a contour object, the direction checked as its value handlers do.
CContourPixel Extreme(const CImageContourPart& part, int32_t direction) {
    InterpreterCheck(direction != kUndefinedDirection);
    return part.GetExtremePixel(direction);
}
CContourPixel ExtremeIn(const CImageContourPart& part, int32_t direction, const CImageRect& r) {
    InterpreterCheck(direction != kUndefinedDirection);
    return part.GetExtremePixelInRect(direction, r);
}
int32_t X(const CContourPixel& p) {
    return GetPointX(PixelPoint(p));
}
int32_t Y(const CContourPixel& p) {
    return GetPointY(PixelPoint(p));
}
CFixedNumber Height(const CImageRect& r) {
    return FixedFromDifference(r.bottom, r.top);
}
CFixedNumber Width(const CImageRect& r) {
    return FixedFromDifference(r.right, r.left);
}
int32_t CenterX(const CImageRect& r) {
    return GetPointX(GetRectCenter(r));
}
CImageRect Box(const CImageContourPart& part) {
    return part.GetRect();
}
// The rectangle from the point of q at (x1, y1) to the one at (x2, y2).
CImageRect Band(const CImageRect& q, double x1, double y1, double x2, double y2) {
    return MakeRectFromCorners(GetRectPointAtFixed(q, Real(x1), Real(y1)),
                               GetRectPointAtFixed(q, Real(x2), Real(y2)));
}
CFixedNumber Times(double k, CFixedNumber v) {
    return MultiplyFixed(Real(k), v);
}
CFixedNumber Distance(CImagePoint p, const CImageContourPart& part) {
    return GetPointPartDistanceFixed(p, part);
}
CFixedNumber Profile(const TPart& part, int32_t direction, bool side) {
    return GetPartProfileMeasureFixed(Present(part), direction, side);
}
CFixedNumber DipMeasure(const TPart& part, int32_t direction, bool side) {
    return WholePixels(TestPartProfile(Present(part), direction, side));
}
TContour ContourOfPixel(const CContourPixel& p) {
    InterpreterCheck(p.contour != nullptr);
    return TContour(new CConnectedContour(p.contour));
}
bool IsBold(TContext context) {
    const std::u16string_view type = Present(context).GetTextTypeName().View();
    return type.substr(0, type.find(u'\0')) == u"Bold";
}
// The shortest link between a part and a contour taken whole, in precise length.
CFixedNumber LinkToContour(const TPart& part, const TContour& contour) {
    const CSingleContourPart& a = Present(part);
    return GetSegmentLengthFixed(
        GetNearestPoints(a, CSingleContourPart(Present(contour).GetContour())));
}

}  // namespace TwoHoles

// The hole painted alone into a cleared copy of the character, and the measure of the contour
// of its topmost pixel.
CFixedNumber HoleShape(Mrw::CPtr<CConnectedContour> hole, TContext context) {
    using namespace TwoHoles;
    const TImageRef y(Present(FrozenContextImage(context)).Clone());
    Present(y).EraseRect(Bounds(y));
    if (const CContour* c = Present(hole).GetContour()) y->FillContourInterior(*c);
    const TContour top = ContourOfPixel(ExtremePixel(y, -90));
    return GetContourConcavityDepth(Present(top), CFixedNumber(-CFixedNumber::kOne));
}

// Every stop keeps the first decision at "Don't know"; only the character that passes every
// test is approved, and only the one whose halves or holes are missing ends with no verdict.
bool Program97(TContext context, TDecision first, TDecision) {
    using namespace TwoHoles;
    const auto stop = [first] { return KeepVerdictOne(first); };
    const CFixedNumber s =
        (MeasuredImage(context), GetCheckedInnerObject(*context).GetStrokeWidth());
    const CImageRect fr = ContextFrame(context);
    const CFixedNumber w = Width(fr), h = Height(fr);
    const bool bold = IsBold(context);

    // The size gate.
    if (h < MultiplyFixed(bold ? Real(0.61) : Real(0.79), w)) return stop();
    if (w < Times(0.21, h)) return stop();
    const CImageDescription& description = MeasuredImage(context).GetDescription();
    const int32_t base =
        FixedGeometry::WrapAdd(description.GetRect().top, description.metric.GetBaseLine());
    const CFixedNumber m =
        WholePixels(MeasuredImage(context).GetDescription().metric.GetLetterHeight());
    const int32_t last = SubtractLengthFromCoordinate(fr.bottom, Real(1.0));
    if (FixedFromDifference(base, last) > Times(0.3, h)) return stop();
    if (FixedFromDifference(last, base) > Times(0.3, h)) return stop();
    if (FixedFromDifference(base, fr.top) < Times(0.77, m)) return stop();
    if (h < Times(0.87, m)) return stop();
    if (h > Times(2.5, m)) return stop();
    if (s > MultiplyFixed(bold ? Real(0.5) : Real(0.43), w)) return stop();

    // The working copy and its outer contour.
    const TImageRef x(Present(FrozenContextImage(context)).Clone());
    const TContour c = ContourOfPixel(ExtremePixel(x, 150));
    const CFixedNumber t = MaxOf(Real(1.0), MaxOf(Times(0.1, ContourHeight(c)), Times(0.5, s)));
    if (CountLargeChildContours(Present(c), t) >= 3) return stop();

    // A narrow gap at 65 % of the height, low in the image, is closed in the copy.
    const CImagePoint pl = GetSegmentPointAtFixed(GetRectLeftSide(fr), Real(0.65));
    const CImagePoint pr = GetSegmentPointAtFixed(GetRectRightSide(fr), Real(0.65));
    const CContourPixel aEntry = SearchContextAlongLine(x, CImageLine(pl, 0), false);
    const CContourPixel aExit = SearchContextAlongLine(x, CImageLine(pl, 0), true);
    const CContourPixel bEntry = SearchContextAlongLine(x, CImageLine(pr, 180), false);
    const CContourPixel bExit = SearchContextAlongLine(x, CImageLine(pr, 180), true);
    const TPart pa = MakeContourPart(aExit, aEntry);
    const TPart pb = MakeContourPart(bEntry, bExit);
    // Our rule: the bounds of the copy are read once, before the gap may be closed.
    const CImageRect g = Bounds(x);
    if (PartDefined(pa) && PartDefined(pb) && !Present(pa).Overlaps(Present(pb))) {
        const CImageSegment link = GetNearestPoints(*pa, *pb);
        if (GetSegmentLengthFixed(link) < Times(0.21, ContourWidth(c)) &&
            FixedFromDifference(g.bottom, NormalizeRect(CImageRect(link.first.x, link.first.y,
                                                                   link.second.x, link.second.y))
                                              .top) < s)
            Present(x).DrawLine(link.first, link.second, Times(0.3, s));
    }

    // One contour, two holes.
    if (CountContoursLargerThan(Searched(x), Real(1.0)) > 1) return stop();
    const TContour d = ContourOfPixel(ExtremePixel(x, -70));
    const CImageRect q = Box(Present(d));
    if (CFixedNumber::FromInt(GetVectorLength(q.right - q.left, q.bottom - q.top)) < Height(g))
        return stop();
    const CFixedNumber hd = ContourHeight(d), wd = ContourWidth(d);
    const CFixedNumber k3 = s < Times(0.21, hd) ? Real(0.13) : Real(0.07);
    if (CountLargeChildContours(*d, MultiplyFixed(k3, hd)) != 2) return stop();
    if (CountContoursLargerThan(Searched(x), Real(1.0)) > 1) return stop();

    // The flanks, their waists, the halves between the waists and the holes inside them.
    const CContourPixel a = ExtremeIn(*d, -150, Band(q, 0, 0, 1.0, 0.3));
    const CContourPixel b = ExtremeIn(*d, 150, Band(q, 0, 0.5, 1.0, 0.7));
    const TPart left = MakeContourPart(b, a);
    const CContourPixel cp = ExtremeIn(*d, 30, Band(q, 0, 0.5, 1.0, 1.0));
    const CContourPixel dp = ExtremeIn(*d, -30, Band(q, 0, 0.21, 1.0, 0.3));
    const TPart right = MakeContourPart(dp, cp);
    if (!PartDefined(left) || !PartDefined(right)) return stop();
    const CContourPixel wl = GetPartProfilePixel(*left, 0, false);
    const CContourPixel wr = GetPartProfilePixel(*right, 180, false);
    if (!wl.IsDefined() || !wr.IsDefined()) return stop();
    const TPart upper = MakeContourPart(wl, wr);
    const TPart lower = MakeContourPart(wr, wl);
    const CImageRect uf = Box(Present(upper));
    const TContour uh = GetLargestInnerContour(
        *d,
        MakeRectFromCorners(GetRectPointAtFixed(uf, Real(0), Real(0)),
                            MakePoint(uf.right, AddLengthToCoordinate(uf.bottom, Times(0.1, hd)))));
    const CImageRect lf = Box(Present(lower));
    const TContour lh = GetLargestInnerContour(
        *d, MakeRectFromCorners(
                MakePoint(lf.left, SubtractLengthFromCoordinate(lf.top, Times(0.1, hd))),
                GetRectPointAtFixed(lf, Real(1.0), Real(1.0))));
    if (!upper->IsDefined() || !lower->IsDefined() || !Present(uh).IsDefined() ||
        !Present(lh).IsDefined())
        return true;
    const CImageRect uhf = Box(*uh), lhf = Box(*lh);

    // The tests of the holes and flanks.
    if (AbsFixed(FixedFromReverseDifference(Y(wl), Y(wr))) > Times(0.15, hd)) return stop();
    if (GetConcavityDepth(*upper, true, Times(0.043, hd)) > Times(0.07, hd)) return stop();
    if (GetConcavityDepth(*lower, true, Times(0.043, hd)) > Times(0.07, hd)) return stop();
    if (IsSameInterpreterObject(*uh, *lh)) return stop();
    if (ContourHeight(lh) > MultiplyFixedByIntLeft(3, ContourHeight(uh))) return stop();
    const CFixedNumber cdx = AbsFixed(FixedFromDifference(CenterX(uhf), CenterX(lhf)));
    if (cdx > MaxOf(Real(2.0), Times(0.75, ContourWidth(uh)))) return stop();
    if (cdx > MaxOf(Real(2.0), Times(0.5, ContourWidth(lh)))) return stop();
    if (IntToFixed(GetContourArea(*lh)) < MultiplyFixedByInt(Real(3.7), GetContourArea(*uh)) &&
        Height(lf) > Times(1.3, Height(uf)) && Width(lf) > Times(1.5, Width(uf)))
        return stop();
    const CFixedNumber dll = Distance(GetRectPointAtFixed(lf, Real(0), Real(1.0)), *lower);
    const CFixedNumber dlr = Distance(GetRectPointAtFixed(lf, Real(1.0), Real(1.0)), *lower);
    const CFixedNumber dul = Distance(GetRectPointAtFixed(uf, Real(0), Real(0)), *upper);
    const CFixedNumber dur = Distance(GetRectPointAtFixed(uf, Real(1.0), Real(0)), *upper);
    const CFixedNumber cl = Profile(left, 0, false);
    if (dll < Times(0.087, wd) && dlr > Times(0.1, wd) && cl < Times(0.1, wd)) return stop();
    const CContourPixel lowerRight = Extreme(*lower, -5);
    const TPart rightMid = MakeContourPart(Extreme(*upper, 5), lowerRight);
    const CFixedNumber cr = Profile(rightMid, 180, false);
    if (cr > Times(0.37, wd) && cr > Times(1.7, cl)) return stop();
    if (!bold && FixedFromDifference(lhf.top, uhf.bottom) > Times(0.21, hd) &&
        cr > Times(1.7, cl) && ContourWidth(lh) > Times(1.1, ContourHeight(lh)))
        return stop();
    if (bold && FixedFromDifference(lhf.top, uhf.bottom) > Times(0.3, hd) && cr > Times(1.7, cl) &&
        ContourWidth(lh) > Times(1.1, ContourHeight(lh)))
        return stop();
    if (ContourHeight(lh) > Times(1.5, ContourHeight(uh)) && Height(lf) > Times(1.7, Height(uf)) &&
        FixedFromDifference(Y(Extreme(*upper, -15)), uf.top) > Times(0.5, Height(uf)))
        return stop();
    if (dll < Real(2.0) && dlr > Times(1.7, dll) &&
        FixedFromDifference(X(Extreme(*lh, -110)), lhf.left) <= Real(1.0) &&
        FixedFromDifference(uhf.right, X(Extreme(*uh, 70))) <= Real(1.0))
        return stop();
    const CImageLine v = GetDominantColumnLine(Present(right), Real(0.15));
    if (Distance(GetRectPointAtFixed(lhf, Real(1.0), Real(0)), *lh) <= Real(1.0) &&
        v.point.IsDefined() &&
        FixedFromDifference(GetPointX(v.point), X(Extreme(*d, 65))) <
            Times(0.05, RasterWidth(Present(x))) &&
        FixedFromDifference(SubtractLengthFromCoordinate(fr.bottom, Real(1.0)),
                            Y(Extreme(*d, 30))) < Times(0.1, RasterHeight(Present(x))) &&
        Profile(right, 180, false) < Times(0.1, RasterWidth(Present(x))))
        return stop();
    {
        const CContourPixel p = SearchContextAlongLine(
            x, CImageLine(GetRectPointAtFixed(lhf, Real(0.65), Real(0.55)), 0), true);
        const TPart z1 = MakeContourPart(p, Extreme(*lower, 110));
        if (z1->IsDefined() && wd < MultiplyFixedByIntLeft(7, s) &&
            Profile(z1, 0, true) > Times(0.1, wd) && DipMeasure(z1, 0, true) > Times(0.1, hd) &&
            FixedFromDifference(lf.bottom, Y(Extreme(*z1, 15))) < Times(0.15, hd))
            return stop();
    }
    {
        const CContourPixel p = SearchContextAlongLine(
            x, CImageLine(GetRectPointAtFixed(uhf, Real(0.55), Real(0.55)), 0), true);
        const TPart z2 = MakeContourPart(Extreme(*upper, -110), p);
        if (z2->IsDefined() && wd < MultiplyFixedByIntLeft(7, s) &&
            Profile(z2, 0, true) > Times(0.1, wd) && DipMeasure(z2, 0, true) > Real(1.0))
            return stop();
    }
    if (GetCountPerRectArea(MeasuredImage(context)) > Real(0.65) && s > Real(3.0) &&
        Distance(PixelPoint(Extreme(*uh, 45)), *right) < Times(0.5, s) &&
        Distance(PixelPoint(Extreme(*lh, -135)), *left) < Times(0.5, s) &&
        Distance(PixelPoint(Extreme(*uh, 120)), *left) > Times(0.65, s) &&
        Distance(PixelPoint(Extreme(*lh, -30)), *right) > Times(0.65, s)) {
        const int32_t n = RoundFixed(DivideToFixedChecked(MultiplyFixedByIntLeft(1, s), Real(1.0)));
        const CContourPixel u = GetPartProfilePixel(*right, -165, false);
        const CContourPixel uv = GetPartProfilePixel(*left, 15, false);
        // Our rule: the pixels are moved along their contours only once both are known to have
        // one; a pixel without contour cannot be moved and ends the test, not the program.
        if (u.IsDefined() && uv.IsDefined()) {
            const CContourPixel u2 = ShiftCyclicIndexBack(u, n), v2 = ShiftCyclicIndexBack(uv, n);
            if (FixedFromDifference(Y(ShiftCyclicIndexBack(u, 1)), Y(u2)) < Times(0.5, s) &&
                FixedFromDifference(Y(v2), Y(ShiftCyclicIndexBack(uv, 1))) < Times(0.5, s)) {
                // The name is the start-up constant of compiled programs.
                SetGraphemeProbability(first, GraphemeNameS(), Real(75.0));
                return stop();
            }
        }
    }
    if (HoleShape(lh, context) > MaxOf(Times(0.07, hd), Times(0.21, ContourHeight(lh))))
        return stop();
    if (Distance(GetRectPointAtFixed(lf, Real(1.0), Real(0)), *lower) > Times(0.21, wd) &&
        dlr < Real(2.0) && dll > Times(1.7, dlr) &&
        FixedFromDifference(Y(Extreme(*lower, 21)), lhf.bottom) > Real(1.0))
        return stop();
    if (FixedFromDifference(MinOf(int32_t(uhf.left), int32_t(lhf.left)),
                            GetPointX(CImagePoint(*GetCheckedStartPoint(&Present(upper))))) >
        Times(0.33, s)) {
        const CImagePoint pwr = PixelPoint(wr), pwl = PixelPoint(wl);
        if (!(pwr == pwl) &&
            CountColourChangesAlongRay(Searched(x), GetSegmentLine(MakeSegment(pwr, pwl))) > 2)
            return stop();
        if (DipMeasure(upper, 0, true) < Times(0.13, hd)) return stop();
        if (DipMeasure(upper, 180, true) < Times(0.13, hd)) return stop();
    }
    {
        const CContourPixel p30 = Extreme(*uh, 30);
        const TPart z3 = MakeContourPart(Extreme(*uh, 150), p30);
        if (z3->IsDefined() && s > Times(0.1, hd)) {
            const CFixedNumber link = LinkToContour(z3, d);
            if (!bold && AddFixed(link, Real(1.0)) < Times(0.33, s)) return stop();
        }
    }
    {
        const CContourPixel p150 = Extreme(*lh, -150);
        const TPart z4 = MakeContourPart(Extreme(*lh, -30), p150);
        if (z4->IsDefined() && s > Times(0.1, hd) && ContourHeight(lh) < Times(1.7, s) &&
            AddFixed(LinkToContour(z4, d), Real(1.0)) < Times(0.33, s))
            return stop();
    }
    if (FixedFromDifference(Y(Extreme(*upper, 170)), uf.top) <
            MinOf(Times(0.17, hd), Times(1.21, s)) &&
        FixedFromDifference(lf.bottom, Y(Extreme(*lower, -170))) < Times(0.27, hd))
        return stop();
    if (dur > Times(2.1, dul) && dlr > Times(1.5, dll)) return stop();
    {
        const CFixedNumber mid = Profile(rightMid, 180, false);
        if (SubtractFixed(Profile(left, 0, false), mid) > Times(0.21, wd)) return stop();
    }
    {
        const CContourPixel p = Extreme(*d, -130);
        const TPart z5 = MakeContourPart(Extreme(*d, 130), p);
        if (z5->IsDefined()) {
            const int32_t u110 = X(Extreme(*upper, -110));
            if (FixedFromDifference(X(Extreme(*upper, -70)), u110) > Times(0.7, wd)) {
                const int32_t l110 = X(Extreme(*lower, 110));
                if (FixedFromDifference(X(Extreme(*lower, 70)), l110) > Times(0.7, wd) &&
                    DipMeasure(z5, 0, false) > Times(0.37, hd))
                    return stop();
            }
        }
    }
    if (dul < Times(0.03, hd) || dur < Times(0.03, hd) || dll < Times(0.03, hd) ||
        dlr < Times(0.03, hd))
        return stop();
    if (bold) {
        if (Height(uf) > Times(1.21, Height(lf))) return stop();
        const CFixedNumber dr = Distance(PixelPoint(wr), *lh);
        if (Distance(PixelPoint(wl), *lh) < Times(0.5, dr) &&
            FixedFromDifference(X(Extreme(*lh, -95)), lhf.left) > Times(0.7, ContourWidth(lh)))
            return stop();
        const CFixedNumber gr = Distance(PixelPoint(wr), *uh);
        if (s > Times(0.23, hd) && gr > Times(0.7, s) && cr < Times(0.1, wd) &&
            Distance(PixelPoint(wl), *uh) < MinOf(Times(0.65, gr), Times(0.87, s)))
            return stop();
        if (Width(uf) > Times(1.13, Width(lf))) return stop();
    }
    {
        const CFixedNumber t58 = MaxOf(Real(1.0), Times(0.07, w));
        const auto reaches = [&](int32_t direction) {
            const CContourPixel pl2 = ExtremeIn(*lower, direction, GetBottomHalfOfRect(lf));
            const CContourPixel pu2 = ExtremeIn(*upper, direction, GetTopHalfOfRect(uf));
            return FixedFromDifference(X(pu2), X(pl2)) > t58;
        };
        if (upper->IsDefined() && lower->IsDefined() && uh->IsDefined() && lh->IsDefined() &&
            reaches(0) && reaches(180) &&
            FixedFromDifference(CenterX(uhf), CenterX(lhf)) > Times(0.05, w))
            return stop();
    }
    return SetVerdictTwo(first);
}

}  // namespace SplNative::AssemblyA
