// The differential routines of assembly B that read arcs and side points, holes, contours and
// point offsets, and the two bowls of a character.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"

#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourProfile.h"

namespace SplNative::AssemblyB {

// ---- Arc concavity and side-point routines ----

// Each step calls what the interpreter's handler calls for the twin's statement:
//   extreme pixel, in the frame or a half of it   FindExtremeContourPixel (ExtremePixel[InRect]InContext)
//   first ink met or left along a ray             SearchContextAlongLine (LineInk{Entry,Exit}PixelInContext)
//   part between two pixels; its frame            MakeContourPart (PartBetweenPixels); GetRect (ContourPartFrame)
//   valley seen from a direction                  GetProfileValleyDepth (ProfileDipDepth)
//   deepest valley by its bottom's turn           GetPartProfileMeasureFixed (ProfileMeasure0/1)
//   valleys deeper than a depth                   CountPartProfileDips (CountProfileDips0)
//   left and right bulge                          GetChordDeviationNegative/Positive (ChordOffset...)
//   hull depth of a part, of a whole contour      GetConcavityDepth (HullDepthOver1), GetContourConcavityDepth
//                                                 (ContourHullDepth)
//   extreme pixel of a contour                    CImageContourPart::GetExtremePixel (PartExtremePixel)
//   largest hole inside a rectangle               GetLargestInnerContour (LargestInnerContour)
//   closest approach of a part to a contour       GetNearestPoints, GetSegmentLengthFixed (ClosestPoints,
//                                                 SegmentLengthPrecise)
//   the pair's raster difference, a raster weight CompareRasterOnImage, the cached raster estimate
//   text type                                     the context's text-type name, up to its first zero

namespace {

using DiffBlock::EItem;
using DiffBlock::SidePoint;
using DiffBlock::PixelX;
using DiffBlock::PixelY;
using TPart = Mrw::CPtr<CSingleContourPart>;
using TArcContour = Mrw::CPtr<CConnectedContour>;

// The frame height of a part, plus one pixel: the divisor of its valleys and bulges.
CFixedNumber HeightPlusOne(const TPart& arc) {
    const CImageRect r = Present(arc).GetRect();
    return ::AddFixed(FixedFromDifference(r.bottom, r.top), Whole(1));
}
// The frame width of a part or contour, plus one pixel.
CFixedNumber WidthPlusOne(const CImageContourPart& part) {
    const CImageRect r = part.GetRect();
    return ::AddFixed(FixedFromDifference(r.right, r.left), Whole(1));
}
// The frame's width less one pixel.
CFixedNumber WidthLessOne(const CImageRect& f) { return SubtractFixed(DiffBlock::FrameWidth(f), Whole(1)); }

}  // namespace

// The right-hand arc from the top half's point at -60 to the bottom half's point at 60: its
// valley seen from the right against the stroke width, its right bulge against its height.
bool Routine402(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -60);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 60);
    const TPart arc = MakeContourPart(a, b);
    const CFixedNumber w = DiffBlock::StrokeWidth(context);
    if (PartDefined(arc)) {
        AddFixed(out, DivideToFixedChecked(GetProfileValleyDepth(*arc, 180), w));
        AddFixed(out, DivideToFixedChecked(GetChordDeviationPositive(*arc), HeightPlusOne(arc)));
    } else {
        DiffBlock::AddUndefined(out, 2);
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The valleys deeper than two pixels of the right-hand arc from the point at -60 to the point
// at 60; where the bottom half's point at 170 lies from the left half's point at 100, against
// the frame's width less one.
bool Routine486(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixel(context, -60);
    const CContourPixel b = DiffBlock::ExtremePixel(context, 60);
    const TPart arc = MakeContourPart(a, b);
    if (PartDefined(arc))
        Add(out, int32_t(CountPartProfileDips(*arc, 180, Real(2.0), false)));
    else
        AddUndefined(out);
    const CContourPixel c = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 170);
    const CContourPixel d = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), 100);
    const int32_t yd = PixelY(d), yc = PixelY(c);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(yd, yc), WidthLessOne(f)));
    const int32_t xd = PixelX(d), xc = PixelX(c);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(xd, xc), WidthLessOne(f)));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The right-hand arc between the first ink met from the right side at 0.1 and 0.9 of its
// height, and the left-hand one from the left side likewise: their valleys' difference
// against the frame's width less one; a right arc without a valley of two pixels whose lower
// end lies more than two pixels right of its upper end settles the pair for the first.
bool Routine488(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.1), 180));
    const CContourPixel b = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.9), 180));
    const CContourPixel c = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.1), 0));
    const CContourPixel d = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.9), 0));
    const TPart right = MakeContourPart(a, b), left = MakeContourPart(d, c);
    if (PartDefined(right) && PartDefined(left)) {
        const CFixedNumber vr = GetPartProfileMeasureFixed(*right, 180, false);
        const CFixedNumber vl = GetPartProfileMeasureFixed(*left, 0, false);
        AddFixed(out, DivideToFixedChecked(SubtractFixed(vr, vl), WidthLessOne(f)));
        if (vr < Real(2.0)) {
            const int32_t xb = PixelX(b), xa = PixelX(a);
            if (FixedFromDifference(xb, xa) > Real(2.0)) return DecideFirst(pair);
        }
    } else {
        AddUndefined(out);
    }
    DiffBlock::AddBlock(context, pair, out, {EItem::cR, EItem::rC, EItem::E, EItem::dO, EItem::dR, EItem::dC});
    return true;
}

// How far the top half's point at -170 lies below the topmost point, and the valley seen from
// the right of the arc from the topmost point to the top half's point at 80, each against the
// stroke width; the valley is not measured on italic text.
bool Routine521(TContext context, TVector pair, TVector out) {
    const CFixedNumber w = DiffBlock::StrokeWidth(context);
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -170);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90);
    const int32_t ya = PixelY(a), yt = PixelY(t);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(ya, yt), w));
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), 80);
    const TPart arc = MakeContourPart(t, b);
    if (!IsItalicName(Present(context)) && PartDefined(arc))
        AddFixed(out, DivideToFixedChecked(GetPartProfileMeasureFixed(*arc, 180, false), w));
    else
        AddUndefined(out);
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// How far the left half's point at 120 lies below the right half's point at 60, against the
// frame's height; the valley seen from the right of the right half's arc from its point at
// -60 to its point at 60, against the stroke width; the relations only on italic text.
bool Routine572(TContext context, TVector pair, TVector out) {
    const CFixedNumber w = DiffBlock::StrokeWidth(context);
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), 120);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), 60);
    const int32_t ya = PixelY(a), yb = PixelY(b);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(ya, yb), DiffBlock::FrameHeight(f)));
    const CContourPixel c = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), -60);
    DiffBlock::AddOfPart(out, MakeContourPart(c, b),
                         [&](const CSingleContourPart& arc) { return DivideToFixedChecked(GetProfileValleyDepth(arc, 180), w); });
    if (IsItalicName(Present(context))) DiffBlock::AddBlock(context, pair, out, {EItem::rO, EItem::cR, EItem::rC});
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The valley seen from above of the top arc from the left half's point at -110 to the right
// half's point at -70, against the arc's height; the weight differences only on italic and
// bold text.
bool Routine576(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), -110);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), -70);
    const TPart arc = MakeContourPart(a, b);
    if (PartDefined(arc))
        AddFixed(out, DivideToFixedChecked(GetPartProfileMeasureFixed(*arc, -90, true), HeightPlusOne(arc)));
    else
        AddUndefined(out);
    DiffBlock::AddBlock(context, pair, out, {EItem::rO, EItem::cR, EItem::rC, EItem::E});
    const CCalligraphAnalyzerContext& c = Present(context);
    if (IsItalicName(c) || IsBoldStyleName(c)) DiffBlock::AddBlock(context, pair, out, {EItem::dO, EItem::dR, EItem::dC});
    return true;
}

// The left bulge of the right-hand arc from the point at -80 to the point at 80, against the
// frame's width; the left bulge of the left-hand arc from the point at 100 to the point at
// -100 against the right one's, each plus one pixel.
bool Routine599(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixel(context, -80);
    const CContourPixel b = DiffBlock::ExtremePixel(context, 80);
    const TPart right = MakeContourPart(a, b);
    DiffBlock::AddOfPart(out, right, [&](const CSingleContourPart& arc) {
        return DivideToFixedChecked(GetChordDeviationNegative(arc), DiffBlock::FrameWidth(f));
    });
    const CContourPixel c = DiffBlock::ExtremePixel(context, -100);
    const CContourPixel d = DiffBlock::ExtremePixel(context, 100);
    const TPart left = MakeContourPart(d, c);
    if (PartDefined(right) && PartDefined(left))
        AddFixed(out, DivideToFixedChecked(::AddFixed(GetChordDeviationNegative(*left), Whole(1)),
                                           ::AddFixed(GetChordDeviationNegative(*right), Whole(1))));
    else
        AddUndefined(out);
    DiffBlock::AddBlock(context, pair, out,
                        {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::rO, EItem::cR, EItem::rC});
    return true;
}

// ---- Hole, contour and point-offset routines ----

namespace {

// The vertical ray from the middle of a frame side: first ink met and first ink left.
struct SCrossings {
    CContourPixel entry, exit;
};
SCrossings CrossingsFrom(TContext context, const CImageSegment& side, int32_t a) {
    const CImagePoint m = SidePoint(side, 0.5);
    const CContourPixel e = DiffBlock::RayEntryPixel(context, CImageLine(m, a));
    const CContourPixel x = DiffBlock::RayExitPixel(context, CImageLine(m, a));
    return {e, x};
}

}  // namespace

// Whether the topmost point and the top half's point at 135 share a contour: then the hull
// depth of the arc between them against the frame's width less one; else, when the second
// contour starts below the end of the first and the first is not tiny, the image's contours
// larger than three pixels.
bool Routine438(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), 135);
    const bool same = IsSameCheckedObject(t, a);
    if (same) {
        DiffBlock::AddOfPart(out, MakeContourPart(a, t), [&](const CSingleContourPart& arc) {
            const CFixedNumber depth = GetConcavityDepth(arc, true, WidthLessOne(f));
            return DivideToFixedChecked(depth, WidthLessOne(f));
        });
        AddUndefined(out);
    } else {
        AddUndefined(out);
        const TArcContour ct = DiffBlock::ContourOf(t), ca = DiffBlock::ContourOf(a);
        const CContourPixel u = ca->GetExtremePixel(-90);
        const CContourPixel v = ct->GetExtremePixel(90);
        const int32_t yu = PixelY(u), yv = PixelY(v);
        bool counted = FixedFromDifference(yu, yv) > CFixedNumber(0);
        if (counted) {
            const CImageRect r = GetCheckedObjectFrameRect(*ct);
            counted = CFixedNumber::FromInt(GetVectorLength(r.right - r.left, r.bottom - r.top)) > Real(2.0);
        }
        if (counted)
            Add(out, DiffBlock::LargeContours(context, Real(3.0)));
        else
            AddUndefined(out);
    }
    DiffBlock::AddBlock(context, pair, out, {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::cR});
    DiffBlock::AddRasterDifference(pair, out);
    DiffBlock::AddBlock(context, pair, out, {EItem::rO});
    return true;
}

// The valley seen from the left of the left-hand arc from the point at 135 to the point at
// -135, against the frame's width less one; how close that arc comes to the inner contour met
// going up from the bottom's middle, against the stroke width. A central hole reaching more
// than half a stroke above and below the centre settles the pair for the first.
bool Routine480(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CContourPixel a = DiffBlock::ExtremePixel(context, -135);
    const CContourPixel b = DiffBlock::ExtremePixel(context, 135);
    const TPart arc = MakeContourPart(b, a);
    DiffBlock::AddOfPart(out, arc, [&](const CSingleContourPart& p) {
        return DivideToFixedChecked(GetProfileValleyDepth(p, 0), WidthLessOne(f));
    });
    const CFixedNumber w = DiffBlock::StrokeWidth(context);
    const SCrossings up = CrossingsFrom(context, GetRectBottomSide(f), -90);
    if (up.entry.IsDefined() && up.exit.IsDefined() && !IsSameCheckedObject(up.entry, up.exit) && PartDefined(arc)) {
        const TArcContour k = DiffBlock::ContourOf(up.exit);
        const CImageSegment link = GetNearestPoints(CSingleContourPart(*arc), CSingleContourPart(k->GetContour()));
        AddFixed(out, DivideToFixedChecked(GetSegmentLengthFixed(link), w));
    } else {
        AddUndefined(out);
    }
    const SCrossings down = CrossingsFrom(context, GetRectTopSide(f), 90);
    if (up.entry.IsDefined() && up.exit.IsDefined() && down.entry.IsDefined() && down.exit.IsDefined() &&
        !IsSameCheckedObject(down.entry, down.exit) && !IsSameCheckedObject(up.entry, up.exit) &&
        IsSameCheckedObject(up.exit, down.exit)) {
        const int32_t yc = GetRectCenter(f).y;
        const CFixedNumber half = MultiplyFixed(Real(0.5), w);
        if (FixedFromDifference(yc, PixelY(down.exit)) > half && FixedFromDifference(PixelY(up.exit), yc) > half)
            return DecideFirst(pair);
    }
    DiffBlock::AddBlock(context, pair, out, {EItem::rO, EItem::cR, EItem::rC, EItem::E, EItem::dO});
    const CDiffFeaturesVector& p = Compared(pair);
    Add(out, DiffBlock::RasterWeight(context, p.firstVariant));
    Add(out, DiffBlock::RasterWeight(context, p.secondVariant));
    DiffBlock::AddBlock(context, pair, out, {EItem::dC});
    return true;
}

// Where the top half's point at -170 lies from the left half's point at -100, and the bottom
// half's point at 10 from the right half's point at 80, against the frame's height less one;
// whether the contour of the latter encloses a single largest hole inside the right half.
bool Routine556(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h1 = SubtractFixed(DiffBlock::FrameHeight(f), Whole(1));
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), -100);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -170);
    const int32_t yb = PixelY(b), ya = PixelY(a);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(yb, ya), h1));
    const int32_t xa = PixelX(a), xb = PixelX(b);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(xa, xb), h1));
    const CContourPixel c = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), 80);
    const CContourPixel d = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 10);
    const TArcContour k = DiffBlock::ContourOf(c);
    const TArcContour hole = GetLargestInnerContour(Present(k), DiffBlock::RightHalf(f));
    Add(out, int32_t(Present(hole).IsDefined() ? 1 : 0));
    const int32_t yc = PixelY(c), yd = PixelY(d);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(yc, yd), h1));
    const int32_t xd = PixelX(d), xc = PixelX(c);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(xd, xc), h1));
    DiffBlock::AddBlock(context, pair, out,
                        {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::rO, EItem::cR, EItem::rC});
    return true;
}

// The holes larger than two pixels of the topmost point's contour; the frame's aspect.
bool Routine597(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const TArcContour k = DiffBlock::ContourOf(DiffBlock::ExtremePixel(context, -90));
    CheckContour(*k);
    Add(out, int32_t(CountLargeChildContours(*k, Real(2.0))));
    AddFixed(out, DivideToFixedChecked(DiffBlock::FrameWidth(f), DiffBlock::FrameHeight(f)));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The top contour's aspect; for a character whose top and bottom share one contour the hull
// depth of that contour when the ray down from the top's middle leaves the ink onto another
// contour, and the valley or the left bulge of its upper arc; for two contours the flatness
// and the bulges of the upper arc; the spread of the points at -100 and -80; how far a narrow
// contour at the right starts below the frame's top. A ray down from the top's middle that
// leaves the ink below the centre settles the pair for the first.
bool Routine612(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber wf = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CContourPixel t = DiffBlock::ExtremePixel(context, -90);
    const CContourPixel b = DiffBlock::ExtremePixel(context, 90);
    const TArcContour k = DiffBlock::ContourOf(t);
    const CFixedNumber hk = ContourHeight(k);
    AddFixed(out, DivideToFixedChecked(::AddFixed(hk, Whole(1)), ::AddFixed(ContourWidth(k), Whole(1))));
    const bool same = IsSameCheckedObject(t, b);
    const auto upperArc = [&] {
        const CContourPixel u = k->GetExtremePixel(-170);
        const CContourPixel v = k->GetExtremePixel(-10);
        return MakeContourPart(u, v);
    };
    if (same) {
        const CContourPixel x = DiffBlock::RayExitPixel(context, CImageLine(SidePoint(GetRectTopSide(f), 0.5), 90));
        if (!x.IsDefined()) {
            AddUndefined(out);
        } else {
            const int32_t yx = PixelY(x);
            if (FixedFromDifference(yx, GetRectCenter(f).y) > CFixedNumber(0)) return DecideFirst(pair);
            if (!IsSameCheckedObject(t, x))
                AddFixed(out, DivideToFixedChecked(GetContourConcavityDepth(*k, CFixedNumber(-CFixedNumber::kOne)), wf));
            else
                AddUndefined(out);
        }
        const TPart arc = upperArc();
        if (PartDefined(arc)) {
            const CFixedNumber valley = GetProfileValleyDepth(*arc, 90);
            if (valley < MultiplyFixed(Real(0.2), h))
                AddFixed(out, DivideToFixedChecked(GetChordDeviationNegative(*arc), WidthPlusOne(*arc)));
            else
                AddFixed(out, DivideToFixedChecked(valley, h));
        } else {
            AddUndefined(out);
        }
        DiffBlock::AddUndefined(out, 2);
    } else {
        DiffBlock::AddUndefined(out, 2);
        const TPart arc = upperArc();
        if (PartDefined(arc)) {
            if (ContourWidth(k) > MultiplyFixed(Real(0.4), wf) && ContourHeight(k) < MultiplyFixed(Real(0.25), h) &&
                GetChordDeviationNegative(*arc) <= Real(1.0))
                Add(out, int32_t(GetChordDeviationPositive(*arc) <= Real(1.0) ? 1 : 0));
            else
                AddUndefined(out);
            AddFixed(out, DivideToFixedChecked(GetChordDeviationNegative(*arc), WidthPlusOne(*arc)));
        } else {
            DiffBlock::AddUndefined(out, 2);
        }
    }
    const CContourPixel p = DiffBlock::ExtremePixel(context, -100);
    const CContourPixel q = DiffBlock::ExtremePixel(context, -80);
    const int32_t xq = PixelX(q), xp = PixelX(p);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(xq, xp), wf));
    const TArcContour kr = DiffBlock::ContourOf(DiffBlock::ExtremePixel(context, -10));
    if (ContourWidth(kr) < MultiplyFixed(Real(0.35), wf)) {
        const CContourPixel s = kr->GetExtremePixel(-90);
        const int32_t ys = PixelY(s);
        const CFixedNumber drop = FixedFromDifference(ys, AddLengthToCoordinate(f.top, Whole(1)));
        AddFixed(out, DivideToFixedChecked(drop, DiffBlock::StrokeWidth(context)));
    } else {
        AddUndefined(out);
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// ---- The two-bowl routine ----

namespace {

// The valley depth of an arc seen towards a.
CFixedNumber ArcValley(const Mrw::CPtr<CSingleContourPart>& arc, int32_t a) { return GetProfileValleyDepth(Present(arc), a); }

// The rows and columns of the extreme points of an arc, each read after the point check.
int32_t ArcExtremeY(const Mrw::CPtr<CSingleContourPart>& arc, int32_t a) {
    return DiffBlock::PixelY(Present(arc).GetExtremePixel(a));
}
int32_t ArcExtremeX(const Mrw::CPtr<CSingleContourPart>& arc, int32_t a) {
    return DiffBlock::PixelX(Present(arc).GetExtremePixel(a));
}

// The point of a contour farthest towards a within the top half of the contour's own frame.
CContourPixel TopExtreme(const Mrw::CPtr<CConnectedContour>& c, int32_t a) {
    const CConnectedContour& contour = Present(c);
    return contour.GetExtremePixelInRect(a, GetTopHalfOfRect(contour.GetRect()));
}

}  // namespace

// Whether the character is made of two stacked closed bowls (the first variant), else the
// inner white region between the two left rays at a quarter and three quarters of the height:
// the ink of the halves, the top arc, and the inner region's valleys and width. A frame lower
// than 8 rows drops every feature and gives no verdict.
bool Routine502(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f);
    if (h < Whole(8)) return RejectFeatures(out);
    const CFixedNumber w = DiffBlock::StrokeWidth(context);
    const int32_t top = DiffBlock::BlackPixels(context, DiffBlock::TopHalf(f)), bottom = DiffBlock::BlackPixels(context, DiffBlock::BottomHalf(f));
    AddFixed(out, DivideFixedByIntChecked(IntToFixed(FixedGeometry::WrapSub(top, bottom)), bottom));
    // The top arc.
    const CContourPixel p = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -135);
    const CContourPixel q = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -45);
    const Mrw::CPtr<CSingleContourPart> ap = MakeContourPart(p, q);
    const Mrw::CPtr<CConnectedContour> kp = DiffBlock::ContourOf(p);
    const bool topArc = PartDefined(ap);
    if (topArc) {
        if (ArcValley(ap, 90) > w && ArcValley(ap, 0).value > 0 && ArcValley(ap, 180).value > 0) return DecideFirst(pair);
        AddFixed(out, DivideToFixedChecked(ArcValley(ap, 90), h));
    } else {
        AddUndefined(out);
    }
    // The left rays: where the upper one enters and leaves the ink, where the lower one leaves it.
    const CImageLine l1(GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.25)), 0);
    const CImageLine l2(GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.75)), 0);
    const CContourPixel e = DiffBlock::RayEntryPixel(context, l1), x = DiffBlock::RayExitPixel(context, l1);
    const CContourPixel y = DiffBlock::RayExitPixel(context, l2);
    const int32_t cx = GetPointX(GetRectCenter(f));
    const bool leftOfCentre = x.IsDefined() && y.IsDefined() && FixedFromDifference(cx, DiffBlock::PixelX(x)).value > 0 &&
                              FixedFromDifference(cx, DiffBlock::PixelX(y)).value > 0;
    if (!leftOfCentre) {
        DiffBlock::AddUndefined(out, 2);
    } else {
        const Mrw::CPtr<CConnectedContour> cxC = DiffBlock::ContourOf(x), cyC = DiffBlock::ContourOf(y);
        const CContourPixel ex = DiffBlock::RayEntryPixel(context, CImageLine(PixelPoint(x), 0));
        const CContourPixel ey = DiffBlock::RayEntryPixel(context, CImageLine(PixelPoint(y), 0));
        const Mrw::CPtr<CSingleContourPart> a1 = MakeContourPart(x, y), a2 = MakeContourPart(ey, ex);
        const Mrw::CPtr<CSingleContourPart> a3 = MakeContourPart(x, ex), a4 = MakeContourPart(ey, y);
        const int32_t yx = DiffBlock::PixelY(x);
        const auto bowls = [&] {
            if (!(PartDefined(a1) && PartDefined(a2) && PartDefined(a3) && PartDefined(a4) && e.IsDefined())) return false;
            if (!(ArcExtremeY(a4, -90) > yx)) return false;
            if (!(DiffBlock::PixelY(y) > ArcExtremeY(a3, 90))) return false;
            if (!topArc) return false;
            if (!(ArcExtremeY(ap, 90) > yx ||
                  (!IsSameCheckedObject(p, x) && IsSameCheckedObject(p, e) && !IsSameCheckedObject(y, x) &&
                   CountLargeChildContours(Present(kp), Real(4.0)) == 2 &&
                   CountLargeChildContours(Present(kp), Real(1.0)) == 2)))
                return false;
            const CFixedNumber hx = ContourHeight(cxC), hy = ContourHeight(cyC);
            return AbsFixed(SubtractFixed(hx, hy)) < MultiplyFixed(Real(0.6), MaxOf(hx, hy));
        };
        if (bowls()) return DecideFirst(pair);
        const bool inner = PartDefined(a1) && PartDefined(a2) && ex.IsDefined() && ey.IsDefined() &&
                           ArcExtremeY(a1, -90) == yx && ArcExtremeY(a1, 90) == DiffBlock::PixelY(y) &&
                           ArcExtremeY(a2, -90) == DiffBlock::PixelY(ex) && ArcExtremeY(a2, 90) == DiffBlock::PixelY(ey) &&
                           DiffBlock::PixelX(ex) > DiffBlock::PixelX(x);
        if (!inner) {
            DiffBlock::AddUndefined(out, 2);
        } else {
            // The waist: the deepest points of the left and right inner arcs close in height and
            // no farther apart than the tops of the two contours.
            const CContourPixel b1 = GetPartProfilePixel(*a1, 0, true), b2 = GetPartProfilePixel(*a2, 180, true);
            if (!IsSameCheckedObject(p, q) && b1.IsDefined() && b2.IsDefined()) {
                const Mrw::CPtr<CConnectedContour> kq = DiffBlock::ContourOf(q);
                const CContourPixel sp = TopExtreme(kp, -45), sq = TopExtreme(kq, -135);
                const bool runs = !DiffBlock::TextTypeIs(context, u"Italic") ||
                                  (DiffBlock::LargeContours(context, Real(1.0)) == 2 &&
                                   ::AddFixed(ArcValley(a2, 180), ArcValley(a1, 0)) > Real(2.0));
                if (runs) {
                    const CFixedNumber m = MaxOf(MultiplyFixed(Real(0.5), w), Real(2.0));
                    const int32_t y2 = DiffBlock::PixelY(b2), y1 = DiffBlock::PixelY(b1);
                    const int32_t x2 = DiffBlock::PixelX(b2), x1 = DiffBlock::PixelX(b1);
                    const int32_t xq = DiffBlock::PixelX(sq), xp = DiffBlock::PixelX(sp);
                    if (AbsFixed(FixedFromDifference(y2, y1)) <= m &&
                        FixedFromDifference(x2, x1) <= ::AddFixed(FixedFromDifference(xq, xp), Whole(1)))
                        return DecideFirst(pair);
                }
            }
            const CFixedNumber dx = FixedFromDifference(DiffBlock::PixelX(ex), DiffBlock::PixelX(x));
            AddFixed(out, DivideToFixedChecked(::AddFixed(ArcValley(a2, 180), ArcValley(a1, 0)), dx));
            const int32_t right = ArcExtremeX(a2, 180), left = ArcExtremeX(a1, 0);
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(right, left), dx));
        }
    }
    DiffBlock::AddBlock(context, pair, out, {DiffBlock::EItem::rO, DiffBlock::EItem::cR, DiffBlock::EItem::rC, DiffBlock::EItem::E,
                                                DiffBlock::EItem::dO, DiffBlock::EItem::dR, DiffBlock::EItem::dC});
    return true;
}

}  // namespace SplNative::AssemblyB
