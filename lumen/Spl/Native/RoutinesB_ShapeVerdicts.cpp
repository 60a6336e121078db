// The differential routines of assembly B that measure the arcs of the character's contour
// between ray points and extreme points, and may settle the comparison by a verdict before or
// between their features. Two of them branch on the line's text type.
//
// Each step calls what the interpreter's handler calls for the twin's statement:
//   extreme point of the character / of a part    FindExtremeContourPixel / GetExtremePixel
//   extreme point of a part within a rectangle    GetExtremePixelInRect
//   valley bottom [with the shoulder flag]        GetPartProfilePixel(part, a, false [true])
//   the point after a point                       ShiftCyclicIndexForward(p, 1)
//   hull depth with a minimum depth               GetConcavityDepth(part, side, limit)
//   chord of a contour                            GetCheckedContourDiameter
//   extent across a direction                     GetExtent
//   black pixels in a rectangle                   CountBlackInRect
//   black share of the frame                      GetCountPerRectArea
//
// The description's values these routines read (ours, as the measure programs read them):
// the reference row is the image's top plus its base-line offset, the letter scale is the
// letter height of the line, and the unit scale is the description's integer measure.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ContourProfile.h"
#include "lumen/VidOvide/contours/PartMeasures.h"

namespace SplNative::AssemblyB {

namespace {

using DiffBlock::EItem;
using DiffBlock::kNoLimit;
using DiffBlock::LessOne;
using DiffBlock::AddRelationsAndWeights;
using DiffBlock::PixelX;
using DiffBlock::PixelY;
using TContour = Mrw::CPtr<CConnectedContour>;
using TPart = Mrw::CPtr<CSingleContourPart>;

// The point at fraction t of a side of the frame, from its top end, and the ray from it.
CImageLine SideRay(const CImageSegment& side, double t, int32_t direction) {
    return CImageLine(GetSegmentPointAtFixed(side, Real(t)), direction);
}

// The valley depth with the shoulder flag clear, and the valley's opening in whole pixels.
CFixedNumber ValleyEx(const TPart& p, int32_t a) { return GetPartProfileMeasureFixed(Present(p), a, false); }
CFixedNumber Opening(const TPart& p, int32_t a) { return WholePixels(GetValleyMouthWidth(Present(p), a)); }
CFixedNumber Valley(const TPart& p, int32_t a) { return GetProfileValleyDepth(Present(p), a); }
CFixedNumber Hull(const TPart& p, bool side, CFixedNumber limit) { return GetConcavityDepth(Present(p), side, limit); }

// The extreme point of a part or a whole contour towards a.
template <class T>
CContourPixel ExtremeOf(const Mrw::CPtr<T>& part, int32_t a) {
    return Present(part).GetExtremePixel(a);
}

// The description's values of the context's second image.
int32_t UnitScale(TContext context) { return MeasuredImage(context).GetDescription().value2; }
CFixedNumber LetterScale(TContext context) {
    return WholePixels(MeasuredImage(context).GetDescription().metric.GetLetterHeight());
}
int32_t ReferenceRow(TContext context) {
    const CImageDescription& d = MeasuredImage(context).GetDescription();
    return FixedGeometry::WrapAdd(d.GetRect().top, d.metric.GetBaseLine());
}

int32_t CentreY(const CImageRect& r) { return GetPointY(GetRectCenter(r)); }
int32_t CentreX(const CImageRect& r) { return GetPointX(GetRectCenter(r)); }

}  // namespace

// ---- shape-verdict routines ----

// The hull of the upper-left contour, the side valleys of its whole round, the hulls of the
// left and right arcs (a single-sided valley on one side and a plain bulge on the other settle
// for the first variant), and the valley of the lower-right arc seen from below.
bool Routine34(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixel(context, 130), p2 = DiffBlock::ExtremePixel(context, -130);
    const TContour c1 = DiffBlock::ContourOf(p1);
    AddFixed(out, DivideToFixedChecked(GetContourConcavityDepth(Present(c1), Real(0.8)), LessOne(h)));
    const TPart a = MakeContourPart(ShiftCyclicIndexForward(p1, 1), p1);
    if (PartDefined(a))
        AddFixed(out, DivideToFixedChecked(::AddFixed(ValleyEx(a, 180), ValleyEx(a, 0)), w));
    else
        AddUndefined(out);
    const TPart b = MakeContourPart(p1, p2);
    const CContourPixel p3 = DiffBlock::ExtremePixel(context, -50), p4 = DiffBlock::ExtremePixel(context, 50);
    const TPart c = MakeContourPart(p3, p4);
    if (PartDefined(b) && PartDefined(c)) {
        AddFixed(out, DivideToFixedChecked(::AddFixed(Hull(c, true, Real(1.0)), Hull(b, true, Real(1.0))), w));
        if (ValleyEx(b, 0) >= Real(2.0) && Opening(b, 0) >= Real(2.0) && ValleyEx(c, 180).value == 0 &&
            Hull(c, true, kNoLimit) < Real(1.0) && GetChordDeviationNegative(*c).value > 0)
            return DecideFirst(pair);
        if (ValleyEx(b, 0).value == 0 && ValleyEx(c, 180) >= Real(2.0) && Opening(c, 180) >= Real(2.0) &&
            Hull(b, true, kNoLimit) < Real(1.0) && GetChordDeviationNegative(*b).value > 0)
            return DecideFirst(pair);
    } else {
        AddUndefined(out);
    }
    const TPart d = MakeContourPart(p4, p1);
    if (PartDefined(d))
        AddFixed(out, DivideToFixedChecked(Valley(d, 90), h));
    else
        AddUndefined(out);
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// Not bold: where the contours met by the left ray at 0.4 and the right ray at 0.6 lie, one
// above the other (a verdict) or offset. Bold: the hulls of the right and left arcs of the
// middle band.
bool Routine57(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    if (!DiffBlock::TextTypeIs(context, u"Bold")) {
        const CImageLine left = SideRay(GetRectLeftSide(f), 0.4, 0), right = SideRay(GetRectRightSide(f), 0.6, 180);
        const CContourPixel a1 = DiffBlock::RayEntryPixel(context, left), a2 = DiffBlock::RayExitPixel(context, left);
        const CContourPixel b1 = DiffBlock::RayEntryPixel(context, right), b2 = DiffBlock::RayExitPixel(context, right);
        if (a1.IsDefined() && a2.IsDefined() && b1.IsDefined() && b2.IsDefined() && !IsSameCheckedObject(a1, a2) &&
            !IsSameCheckedObject(b1, b2)) {
            const TContour ca = DiffBlock::ContourOf(a2), cb = DiffBlock::ContourOf(b2);
            const int32_t ma = CentreY(GetCheckedObjectFrameRect(Present(ca)));
            const int32_t mb = CentreY(GetCheckedObjectFrameRect(Present(cb)));
            if (PixelY(ExtremeOf(cb, -90)) <= ma) return DecideSecond(pair);
            if (PixelY(ExtremeOf(cb, -90)) >= PixelY(ExtremeOf(ca, 90))) return DecideFirst(pair);
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(mb, ma), h));
        } else {
            AddUndefined(out);
        }
    } else {
        const CImageRect band = MakeRectFromCorners(GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.3)),
                                                    GetSegmentPointAtFixed(GetRectRightSide(f), Real(0.7)));
        const TPart r = MakeContourPart(DiffBlock::ExtremePixelInRect(context, band, -45),
                                        DiffBlock::ExtremePixelInRect(context, band, 45));
        const TPart l = MakeContourPart(DiffBlock::ExtremePixelInRect(context, band, 135),
                                        DiffBlock::ExtremePixelInRect(context, band, -135));
        DiffBlock::AddOfPart(out, r, [&](const CSingleContourPart& p) {
            return DivideToFixedChecked(GetConcavityDepth(p, true, kNoLimit), w);
        });
        DiffBlock::AddOfPart(out, l, [&](const CSingleContourPart& p) {
            return DivideToFixedChecked(GetConcavityDepth(p, true, kNoLimit), w);
        });
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The left arc between the rays at 0.3 and 0.7: its hull, valley and valley bottom (an arc
// without a bottom settles for the first variant); the inner arc's valley bottom; the tilt of
// the left arc's ends against the stroke width (a flat, valley-free pair settles for the first).
bool Routine110(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const int32_t cy = CentreY(f);
    const CImageLine upper = SideRay(GetRectLeftSide(f), 0.3, 0), lower = SideRay(GetRectLeftSide(f), 0.7, 0);
    const CContourPixel a = DiffBlock::RayEntryPixel(context, upper), b = DiffBlock::RayEntryPixel(context, lower);
    const TPart p = MakeContourPart(b, a);
    if (PartDefined(p)) {
        AddFixed(out, DivideToFixedChecked(Hull(p, true, kNoLimit), LessOne(w)));
        AddFixed(out, DivideToFixedChecked(Valley(p, 180), LessOne(w)));
        const CContourPixel v = GetPartProfilePixel(*p, 180, true);
        if (!v.IsDefined()) {
            AddUndefined(out);
            return DecideFirst(pair);
        }
        AddFixed(out, DivideToFixedChecked(AbsFixed(FixedFromDifference(PixelY(v), cy)), LessOne(w)));
    } else {
        DiffBlock::AddUndefined(out, 3);
    }
    const CContourPixel c = DiffBlock::RayExitPixel(context, upper), d = DiffBlock::RayExitPixel(context, lower);
    const TPart q = MakeContourPart(c, d);
    CContourPixel v2;
    if (PartDefined(q)) v2 = GetPartProfilePixel(*q, 180, false);
    if (PartDefined(q) && v2.IsDefined())
        AddFixed(out, DivideToFixedChecked(AbsFixed(FixedFromDifference(PixelY(v2), cy)), LessOne(w)));
    else
        AddUndefined(out);
    if (PartDefined(p) && PartDefined(q)) {
        const CContourPixel ea = ExtremeOf(p, -175), eb = ExtremeOf(p, 175);
        const int32_t yb = PixelY(eb), ya = PixelY(ea);
        const CFixedNumber tilt = FixedFromDifference(yb, ya);
        if (Hull(q, false, kNoLimit).value == 0 && ValleyEx(p, 0).value == 0 &&
            ::AddFixed(tilt, Whole(1)) > MultiplyFixed(Real(2.0), s))
            return DecideFirst(pair);
        AddFixed(out, DivideToFixedChecked(tilt, s));
    } else {
        AddUndefined(out);
    }
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// The upper contour against the lower one: their black pixels, a lower contour of about the
// upper one's size below it (the first variant), the right arc's bulge and valley; for a
// single contour or a small lower one, the contour's proportions against the line's scales
// (verdicts on the way), its chord and hull, and the right arc's shape.
bool Routine152(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const int32_t upper = DiffBlock::BlackPixels(context, DiffBlock::TopHalf(f));
    const int32_t lower = DiffBlock::BlackPixels(context, DiffBlock::BottomHalf(f));
    if (upper > 0)
        AddFixed(out, DivideFixedByIntChecked(IntToFixed(lower), upper));
    else
        AddUndefined(out);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -120), b = DiffBlock::ExtremePixel(context, 120);
    const TContour ct = DiffBlock::ContourOf(t), cb = DiffBlock::ContourOf(b);
    const bool same = IsSameCheckedObject(t, b);
    if (!same) {
        const auto size = [](const TContour& c) {
            const CImageRect r = GetCheckedObjectFrameRect(Present(c));
            return CFixedNumber::FromInt(GetVectorLength(r.right - r.left, r.bottom - r.top));
        };
        if (size(cb) >= MultiplyFixed(Real(0.5), size(ct)) && PixelY(ExtremeOf(cb, -90)) >= PixelY(ExtremeOf(ct, 90)))
            return DecideFirst(pair);
    }
    const TPart p = MakeContourPart(b, t);
    DiffBlock::AddOfPart(out, p, [&](const CSingleContourPart& a) {
        return DivideToFixedChecked(GetChordDeviationPositive(a), LessOne(w));
    });
    DiffBlock::AddOfPart(out, p, [&](const CSingleContourPart& a) {
        return DivideToFixedChecked(GetPartProfileMeasureFixed(a, 0, false), LessOne(w));
    });
    const bool bold = DiffBlock::TextTypeIs(context, u"Bold"), italic = DiffBlock::TextTypeIs(context, u"Italic");
    const CFixedNumber ht = ContourHeight(ct), wt = ContourWidth(ct);
    if (same || ContourHeight(cb) < MaxOf(Real(2.0), MultiplyFixed(Real(0.2), ht))) {
        const CFixedNumber f3 = LetterScale(context);
        const CFixedNumber f11 = IntToFixed(UnitScale(context));
        const CFixedNumber m = DiffBlock::TextTypeIs(context, u"Normal") ? Real(12.0) : MinOf(MultiplyFixed(Real(0.5), f3), Real(12.0));
        const CFixedNumber r1 = DivideToFixedChecked(ht, f11), r2 = DivideToFixedChecked(wt, f11);
        if (r1 <= Real(2.0)) return DecideSecond(pair);
        if (r1 >= MultiplyFixed(Real(1.5), r2) && r1 >= m) return DecideFirst(pair);
        if (r1 > MultiplyFixed(Real(2.0), r2)) return DecideFirst(pair);
        if (r1 >= Real(3.0) && r2 == Real(1.0)) return DecideFirst(pair);
        if (r1 == Real(3.0) && (r2 == Real(2.0) || r2 == Real(3.0))) {
            const CFixedNumber share = GetCountPerRectArea(MeasuredImage(context));
            if (share <= Real(0.5)) return DecideFirst(pair);
            if (share > Real(0.7)) return DecideSecond(pair);
        }
        AddFixed(out, GetCountPerRectArea(MeasuredImage(context)));
        AddFixed(out, DivideToFixedChecked(GetContourConcavityDepth(Present(ct), kNoLimit), h));
        // The chord of the upper contour and its width across it.
        const CImageSegment chord = GetCheckedContourDiameter(&Present(ct));
        const CFixedNumber len = GetSegmentLengthFixed(chord);
        const int32_t across = AddAngles(GetSegmentDirection(chord), 90);
        const CFixedNumber e = Present(ct).GetExtent(across);
        if (len.value > 0) {
            const CFixedNumber len1 = ::AddFixed(len, Whole(1)), e1 = ::AddFixed(e, Whole(1));
            if (GetSegmentHeightFixed(chord) > GetSegmentWidthFixed(chord) &&
                (len1 > MultiplyFixed(Real(2.0), e1) || (r1 > Real(12.0) && len1 > MultiplyFixed(Real(1.7), e1))))
                return DecideFirst(pair);
            if (r2 > MultiplyFixed(Real(0.9), r1) &&
                (e >= MultiplyFixed(Real(0.9), len) || (e >= MultiplyFixed(Real(0.8), len) && r2 > r1)) &&
                PartDefined(p) && DivideToFixedChecked(GetChordDeviationPositive(*p), f11) <= Real(1.0) &&
                (!DiffBlock::TextTypeIs(context, u"Printer") || DivideToFixedChecked(Hull(p, true, kNoLimit), f11) <= Real(1.5)))
                return DecideSecond(pair);
        }
        AddFixed(out, DivideToFixedChecked(::AddFixed(ht, Whole(1)), ::AddFixed(wt, Whole(1))));
        if (!bold) AddFixed(out, DivideToFixedChecked(LessOne(h), f3));
        if (PartDefined(p)) {
            const CImageRect pr = p->GetRect();
            const CFixedNumber hp = ::AddFixed(FixedFromDifference(pr.bottom, pr.top), Whole(1));
            AddFixed(out, DivideToFixedChecked(Hull(p, true, kNoLimit), hp));
            if (!italic) AddFixed(out, DivideToFixedChecked(GetChordDeviationPositive(*p), hp));
            const CContourPixel v = GetPartProfilePixel(*p, 180, true);
            if (v.IsDefined()) {
                const int32_t cy = CentreY(f), yv = PixelY(v);
                AddFixed(out, DivideToFixedChecked(FixedFromDifference(cy, yv), hp));
            } else {
                AddUndefined(out);
            }
        } else {
            DiffBlock::AddUndefined(out, italic ? 2 : 3);
        }
    } else {
        DiffBlock::AddUndefined(out, 5 + (italic ? 0 : 1) + (bold ? 0 : 1));
    }
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// For a top-right and a bottom-right point on one contour: the valleys of the right and left
// arcs (one deeper than a quarter of the width settles for the first variant); the bottom
// against the reference row; the contours larger than 3 pixels.
bool Routine346(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixel(context, -60), p2 = DiffBlock::ExtremePixel(context, 60);
    if (IsSameCheckedObject(p1, p2)) {
        const CContourPixel p3 = DiffBlock::ExtremePixel(context, -120), p4 = DiffBlock::ExtremePixel(context, 120);
        const TPart l = MakeContourPart(p4, p3), r = MakeContourPart(p1, p2);
        if (PartDefined(l) && PartDefined(r)) {
            const CFixedNumber quarter = MultiplyFixed(Real(0.25), w);
            if (Valley(r, 180) > quarter) return DecideFirst(pair);
            if (Valley(l, 0) > quarter) return DecideFirst(pair);
            AddFixed(out, DivideToFixedChecked(::AddFixed(Valley(r, 180), Valley(l, 0)), w));
        } else {
            AddUndefined(out);
        }
    } else {
        AddUndefined(out);
    }
    const CContourPixel bottom = DiffBlock::ExtremePixel(context, 90);
    const int32_t yb = PixelY(bottom);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(yb, ReferenceRow(context)), LessOne(h)));
    Add(out, DiffBlock::LargeContours(context, Real(3.0)));
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// The hull of the right arc between the rays at 0.2 and 0.8 when it reaches past the centre
// column, and the valley of the bottom arc seen from above, against the stroke width.
bool Routine376(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel a = DiffBlock::RayEntryPixel(context, SideRay(GetRectRightSide(f), 0.2, 180));
    const CContourPixel b = DiffBlock::RayEntryPixel(context, SideRay(GetRectRightSide(f), 0.8, 180));
    const TPart p = MakeContourPart(a, b);
    if (PartDefined(p) && PixelX(ExtremeOf(p, 180)) > CentreX(f))
        AddFixed(out, DivideToFixedChecked(Hull(p, true, kNoLimit), s));
    else
        AddUndefined(out);
    const TPart q = MakeContourPart(DiffBlock::ExtremePixel(context, 45), DiffBlock::ExtremePixel(context, 135));
    DiffBlock::AddOfPart(out, q, [&](const CSingleContourPart& x) { return DivideToFixedChecked(GetProfileValleyDepth(x, -90), s); });
    DiffBlock::AddBlock(context, pair, out, {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::rO, EItem::cR, EItem::rC});
    return true;
}

// ---- end of the shape-verdict routines ----

}  // namespace SplNative::AssemblyB
