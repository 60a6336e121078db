// The differential routines of assembly B that settle a pair by the classifiers and the
// shape of the character. Each appends its features in a fixed order through the shared
// block and probes (DiffBlock.h), or ends with a verdict.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ContourProfile.h"

namespace SplNative::AssemblyB {

using DiffBlock::EItem;
using DiffBlock::kNoLimit;
using DiffBlock::LessOne;
using DiffBlock::AddRelationsAndWeights;

// Names of the routines as the programs are told, beside the ones called here:
//   extreme point [in a half frame]          FindExtremeContourPixel (DiffBlock::ExtremePixel[InRect])
//   ray entry / exit                         SearchContextAlongLine (DiffBlock::RayEntryPixel, RayExitPixel)
//   part between two points                  MakeContourPart (GetContourPartBetween)
//   same contour                             IsSameCheckedObject
//   contour of a point                       DiffBlock::ContourOf (GetContourOfPoint)
//   valley depth [with the shoulder flag]    GetProfileValleyDepth [GetPartProfileMeasureFixed]
//   valley opening                           GetValleyMouthWidth
//   hull depth, side 1, no limit             GetConcavityDepth(part, true, -1.0)
//   hull depth of a whole contour            GetContourConcavityDepth
//   right / left bulge                       GetChordDeviationPositive / GetChordDeviationNegative
//   holes larger than a size / holes         CountLargeChildContours / GetCheckedChildCount
//   large contours of the image              DiffBlock::LargeContours (CountContoursLargerThan)

namespace {

// The x or y distance of two contour points, as a whole number of pixels in fixed point.
CFixedNumber XOffset(const CContourPixel& to, const CContourPixel& from) {
    return FixedFromDifference(PixelPoint(to).x, PixelPoint(from).x);
}
CFixedNumber YOffset(const CContourPixel& to, const CContourPixel& from) {
    return FixedFromDifference(PixelPoint(to).y, PixelPoint(from).y);
}

// The point at fraction t of a side of the frame, from its top end, and the ray from it.
CImageLine SideRay(const CImageSegment& side, double t, int32_t direction) {
    return CImageLine(GetSegmentPointAtFixed(side, Real(t)), direction);
}

// A guarded feature: its value when the guard holds, the undefined feature otherwise.
template <class F>
void AddFixedOrUndefined(TVector out, bool guard, F value) {
    if (guard)
        AddFixed(out, value());
    else
        SplNative::AddUndefined(out);
}

}  // namespace

// Settles a short contour over a tall one (the second variant) or a tall one over a short one
// (the first) when the top and bottom points lie on two contours; else the classifiers alone.
bool Routine29(TContext context, TVector pair, TVector out) {
    const CFixedNumber h = DiffBlock::FrameHeight(DiffBlock::Frame(context));
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90), b = DiffBlock::ExtremePixel(context, 90);
    if (!IsSameCheckedObject(t, b)) {
        const Mrw::CPtr<CConnectedContour> ct = DiffBlock::ContourOf(t), cb = DiffBlock::ContourOf(b);
        const CFixedNumber low = MultiplyFixed(Real(0.3), h), high = MultiplyFixed(Real(0.6), h);
        if (ContourHeight(ct) < low && ContourHeight(cb) > high) return DecideSecond(pair);
        if (ContourHeight(cb) < low && ContourHeight(ct) > high) return DecideFirst(pair);
    }
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// The contours larger than 2 pixels, and the holes larger than 3 pixels of the bottom point's
// contour when that contour is taller than half the frame.
bool Routine59(TContext context, TVector pair, TVector out) {
    const CFixedNumber h = DiffBlock::FrameHeight(DiffBlock::Frame(context));
    Add(out, DiffBlock::LargeContours(context, Real(2.0)));
    const Mrw::CPtr<CConnectedContour> c = DiffBlock::ContourOf(DiffBlock::ExtremePixel(context, 90));
    if (ContourHeight(c) > MultiplyFixed(Real(0.5), h))
        Add(out, int32_t(CountLargeChildContours(Present(c), Real(3.0))));
    else
        SplNative::AddUndefined(out);
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The hull depth of the right side between a quarter and 0.7 of the height, against the width,
// when that stretch has no valley seen upwards.
bool Routine65(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f);
    const CContourPixel a = DiffBlock::RayEntryPixel(context, SideRay(GetRectRightSide(f), 0.25, 180));
    const CContourPixel b = DiffBlock::RayEntryPixel(context, SideRay(GetRectRightSide(f), 0.7, 180));
    const Mrw::CPtr<CSingleContourPart> p = MakeContourPart(a, b);
    AddFixedOrUndefined(out, PartDefined(p) && GetPartProfileMeasureFixed(*p, -90, false).value == 0,
                        [&] { return DivideToFixedChecked(GetConcavityDepth(*p, true, kNoLimit), LessOne(w)); });
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The upper and lower right points' offset, the opening and hull depth of the right side's
// stretches, against the stroke width; then the classifiers and the raster difference.
bool Routine114(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -30);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 30);
    AddFixed(out, DivideToFixedChecked(XOffset(p2, p1), s));
    const CContourPixel a = DiffBlock::RayExitPixel(context, SideRay(GetRectRightSide(f), 0.15, 180));
    const CContourPixel b = DiffBlock::RayExitPixel(context, SideRay(GetRectRightSide(f), 0.85, 180));
    const Mrw::CPtr<CSingleContourPart> q = MakeContourPart(b, a);
    AddFixedOrUndefined(out, PartDefined(q),
                        [&] { return DivideToFixedChecked(WholePixels(GetValleyMouthWidth(*q, 180)), s); });
    const CContourPixel c = DiffBlock::RayEntryPixel(context, SideRay(GetRectRightSide(f), 0.85, 180));
    const Mrw::CPtr<CSingleContourPart> r = MakeContourPart(c, b);
    AddFixedOrUndefined(out, PartDefined(r),
                        [&] { return DivideToFixedChecked(GetConcavityDepth(*r, true, kNoLimit), s); });
    AddRelationsAndWeights(context, pair, out);
    DiffBlock::AddRasterDifference(pair, out);
    return true;
}

// The offset of the top right point from the upper rightmost point, down and across, against
// the height.
bool Routine121(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), -80);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -10);
    AddFixed(out, DivideToFixedChecked(YOffset(p1, p2), h));
    AddFixed(out, DivideToFixedChecked(XOffset(p1, p2), h));
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// The left bulge from top to bottom against the width, and the height between the upper and
// lower rightmost points.
bool Routine122(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -85), b = DiffBlock::ExtremePixel(context, 85);
    const Mrw::CPtr<CSingleContourPart> p = MakeContourPart(t, b);
    AddFixedOrUndefined(out, PartDefined(p), [&] { return DivideToFixedChecked(GetChordDeviationNegative(*p), w); });
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -10);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 10);
    AddFixed(out, DivideToFixedChecked(YOffset(p2, p1), h));
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// Two contours of close heights at the upper left and lower right settle for the second
// variant; one contour gives its hull depth beyond 0.9 of the height.
bool Routine174(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), -135);
    const Mrw::CPtr<CConnectedContour> c1 = DiffBlock::ContourOf(p1);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), 45);
    const bool same = IsSameCheckedObject(p1, p2);
    if (!same) {
        const Mrw::CPtr<CConnectedContour> c2 = DiffBlock::ContourOf(p2);
        const CFixedNumber h1 = ContourHeight(c1), h2 = ContourHeight(c2);
        if (AbsFixed(SubtractFixed(h1, h2)) < MinOf(h1, h2)) return DecideSecond(pair);
    }
    AddFixedOrUndefined(out, same, [&] {
        return DivideToFixedChecked(GetContourConcavityDepth(Present(c1), MultiplyFixed(Real(0.9), h)), h);
    });
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The spread of the top points, and the right bulges of the arcs from the left point to the
// top and along the top, against the stroke width.
bool Routine179(TContext context, TVector pair, TVector out) {
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p1 = DiffBlock::ExtremePixel(context, -110), p2 = DiffBlock::ExtremePixel(context, -60);
    AddFixed(out, DivideToFixedChecked(XOffset(p2, p1), s));
    const CContourPixel p3 = DiffBlock::ExtremePixel(context, 170);
    const Mrw::CPtr<CSingleContourPart> a = MakeContourPart(p3, p1), b = MakeContourPart(p1, p2);
    AddFixedOrUndefined(out, PartDefined(a), [&] { return DivideToFixedChecked(GetChordDeviationPositive(*a), s); });
    AddFixedOrUndefined(out, PartDefined(b), [&] { return DivideToFixedChecked(GetChordDeviationPositive(*b), s); });
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// Two contours, a tall one without holes at the lower left and a short one at the top, settle
// for the second variant; else the offsets of the lower left, right and lower right points
// against the width.
bool Routine197(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixel(context, 135), p2 = DiffBlock::ExtremePixel(context, -80);
    if (!IsSameCheckedObject(p1, p2) && DiffBlock::LargeContours(context, Real(1.0)) == 2) {
        const Mrw::CPtr<CConnectedContour> c1 = DiffBlock::ContourOf(p1), c2 = DiffBlock::ContourOf(p2);
        if (ContourHeight(c1) > MultiplyFixed(Real(0.6), h) && ContourHeight(c2) < MultiplyFixed(Real(0.3), h) &&
            GetCheckedChildCount(Present(c1)) == 0)
            return DecideSecond(pair);
    }
    const CContourPixel p3 = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), 80);
    const CContourPixel p4 = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 10);
    AddFixed(out, DivideToFixedChecked(YOffset(p1, p3), LessOne(w)));
    AddFixed(out, DivideToFixedChecked(YOffset(p3, p4), LessOne(w)));
    AddFixed(out, DivideToFixedChecked(XOffset(p4, p3), LessOne(w)));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// ---- Concavities and contour heights of the character's halves and band ----

using TContour = Mrw::CPtr<CConnectedContour>;
using DiffBlock::PixelX;
using DiffBlock::PixelY;

// The valley seen from the left of the contour from the upper-right to the lower-right point,
// and how far the upper-right point lies below the top.
bool Routine216(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -45);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 30);
    DiffBlock::AddOfPart(out, MakeContourPart(p1, p2),
                         [&](const CSingleContourPart& p) { return DivideToFixedChecked(GetProfileValleyDepth(p, 180), w); });
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90);
    const int32_t y1 = PixelY(p1), yt = PixelY(t);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(y1, yt), h));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The valley seen from the left of the contour between the upper-right and the lower-right
// points of the middle band (0.2 to 0.8 of the height), against the stroke width.
bool Routine282(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CImagePoint a = GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.2));
    const CImagePoint b = GetSegmentPointAtFixed(GetRectRightSide(f), Real(0.8));
    const CImageRect band = MakeRectFromCorners(a, b);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, band, -45);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, band, 45);
    DiffBlock::AddOfPart(out, MakeContourPart(p1, p2), [&](const CSingleContourPart& p) {
        return DivideToFixedChecked(GetProfileValleyDepth(p, 180), DiffBlock::StrokeWidth(context));
    });
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The hull depth of the contour from the lower point of the upper half to the upper point of
// the right half, against the frame's height less one.
bool Routine287(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), 100);
    const CContourPixel p2 = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), -60);
    DiffBlock::AddOfPart(out, MakeContourPart(p1, p2), [&](const CSingleContourPart& p) {
        return DivideToFixedChecked(GetConcavityDepth(p, true, Real(-1.0)), SubtractFixed(h, Whole(1)));
    });
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The holes of the upper-left contour when it spans more than 0.8 of the height, and the
// width between the first ink met from the two sides at 0.6 of the height.
bool Routine297(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel p1 = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -135);
    const TContour c = DiffBlock::ContourOf(p1);
    DiffBlock::AddHolesOfTall(out, c, Real(0.8), h, Real(2.0));
    const CImagePoint l = GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.6));
    const CImagePoint r = GetSegmentPointAtFixed(GetRectRightSide(f), Real(0.6));
    const CContourPixel a = DiffBlock::RayEntryPixel(context, CImageLine(l, 0));
    const CContourPixel b = DiffBlock::RayEntryPixel(context, CImageLine(r, 180));
    if (a.IsDefined() && b.IsDefined()) {
        const int32_t xb = PixelX(b), xa = PixelX(a);
        AddFixed(out, DivideToFixedChecked(FixedFromDifference(xb, xa), SubtractFixed(w, Whole(1))));
    } else {
        AddUndefined(out);
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// A top and a bottom on two contours: their heights' ratio, and the verdicts for two small
// contours of about one height stacked on the bottom one (first) and for a short contour over
// a tall one (second). A top and a bottom on one contour: where the first ink met from the
// left side's middle lies against the top.
bool Routine328(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90);
    const CContourPixel b = DiffBlock::ExtremePixel(context, 90);
    const CContourPixel p3 = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), -90);
    if (!IsSameCheckedObject(t, b)) {
        const TContour ct = DiffBlock::ContourOf(t), cb = DiffBlock::ContourOf(b);
        const CFixedNumber ht = ContourHeight(ct), hb = ContourHeight(cb);
        AddFixed(out, DivideToFixedChecked(::AddFixed(ht, Whole(1)), ::AddFixed(hb, Whole(1))));
        const auto large = [](const TContour& c) {
            const CImageRect r = GetCheckedObjectFrameRect(Present(c));
            return CFixedNumber::FromInt(GetVectorLength(r.right - r.left, r.bottom - r.top)) > Real(3.0);
        };
        if (large(ct) && large(cb)) {
            if (ht < MultiplyFixed(Real(0.5), h) && hb < MultiplyFixed(Real(0.5), h) &&
                AbsFixed(SubtractFixed(ht, hb)) < MultiplyFixed(Real(0.2), h) && IsSameCheckedObject(p3, b))
                return DecideFirst(pair);
            if (ht < MultiplyFixed(Real(0.3), h) && hb > MultiplyFixed(Real(0.6), h)) return DecideSecond(pair);
        }
        AddUndefined(out);
    } else {
        AddUndefined(out);
        const CImagePoint l = GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.5));
        const CContourPixel e = DiffBlock::RayEntryPixel(context, CImageLine(l, 0));
        if (e.IsDefined()) {
            const int32_t xe = PixelX(e), xt = PixelX(t);
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(xe, xt), w));
        } else {
            AddUndefined(out);
        }
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The classifiers' relations of the pair alone: raster, contour, omnifont. One body for the
// routines 331, 393, 453, 475 and 491.
bool Routine331(TContext context, TVector pair, TVector out) {
    DiffBlock::AddBlock(context, pair, out, {EItem::cR, EItem::rC, EItem::rO});
    return true;
}

}  // namespace SplNative::AssemblyB
