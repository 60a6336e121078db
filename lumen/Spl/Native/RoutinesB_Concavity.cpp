// The differential routines of assembly B that find extreme contour points of the character,
// in the whole frame or in one half of it, take the contour parts between them and measure how
// deep, open or bulging they are against the stroke width or the frame; three of them settle
// the pair by the shape alone.
//
// Each step calls what the interpreter's handler calls for the twin's statement:
//   extreme pixel [in a rectangle]               FindExtremeContourPixel (DiffBlock::ExtremePixel[InRect])
//   first ink met / left along a ray             SearchContextAlongLine (DiffBlock::RayEntryPixel, RayExitPixel)
//   part between two pixels                      MakeContourPart (PartBetweenPixels)
//   valley depth / opening of a part             GetProfileValleyDepth / GetValleyMouthWidth
//   hull depth, side 1, no limit                 GetConcavityDepth(part, true, -1.0) (HullDepth1)
//   right bulge of a part                        GetChordDeviationPositive (ChordOffsetPositive)
//   same contour                                 IsSameCheckedObject (SameContour: both pixels checked)
//   colour changes along a ray                   CountColourChangesAlongRay (DiffBlock::ColourChanges)
//   frame of a contour / of a part               GetCheckedObjectFrameRect / CImageContourPart::GetRect
//   extreme pixel of a contour                   CImageContourPart::GetExtremePixel (PartExtremePixel)
//   closest pixels of two parts                  GetNearestPoints (ClosestPoints), GetSegmentLengthFixed
//   stroke width in a rectangle                  GetStrokeWidthInRect (ContextStrokeWidthInRect)
//   left bulge / length of a part                GetChordDeviationNegative / GetLength (PartPathLength)
//   valley depth with the shoulder flag, bottom  GetPartProfileMeasureFixed / GetPartProfilePixel
//   where a walk from a black point leaves ink   FindContourFromInside (InkExitPixelInContext)
//   direction, distance, middle                  GetSegmentDirection, GetPointDistanceFixed, GetSegmentMiddle
//   a variant's omnifont weight                  DiffBlock::OmnifontWeight (GetVariantOmnifontEstimate)
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ContourProfile.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"

namespace SplNative::AssemblyB {

namespace {

using DiffBlock::EItem;
using DiffBlock::kNoLimit;
using DiffBlock::SidePoint;
using DiffBlock::AddRelationsAndWeights;
using DiffBlock::PixelX;
using DiffBlock::PixelY;
using TPart = Mrw::CPtr<CSingleContourPart>;
using TContour = Mrw::CPtr<CConnectedContour>;

CFixedNumber Hull(const CSingleContourPart& part) { return GetConcavityDepth(part, true, kNoLimit); }

// The extreme pixel of a part towards a; an undefined direction fails the check.
CContourPixel PartExtreme(const CImageContourPart& part, int32_t a) {
    InterpreterCheck(a != kUndefinedDirection);
    return part.GetExtremePixel(a);
}
CContourPixel ContourExtreme(const TContour& c, int32_t a) { return PartExtreme(Present(c), a); }

// The y of the centre of a rectangle, read as a point.
int32_t CentreY(const CImageRect& r) { return GetPointY(GetRectCenter(r)); }
int32_t CentreX(const CImageRect& r) { return GetPointX(GetRectCenter(r)); }

// The direction of the segment from one contour point to another, both checked.
int32_t Direction(const CContourPixel& from, const CContourPixel& to) {
    return GetSegmentDirection(MakeSegment(PixelPoint(from), PixelPoint(to)));
}

// Where a walk from p in direction a leaves the ink p lies on; nothing from an undefined point.
CContourPixel InnerExit(TContext context, CImagePoint p, int32_t a) {
    CRecognizerImage& image = FirstImage(context);
    return p.IsDefined() ? FindContourFromInside(image, p, a) : CContourPixel();
}

// The height and width of a contour: less than 1.4 times each other.
bool RoughlySquare(CFixedNumber height, CFixedNumber width) {
    return height < MultiplyFixed(Real(1.4), width) && width < MultiplyFixed(Real(1.4), height);
}

}  // namespace

// The hull depths of the two arcs between the upper-right and lower-left points, against the
// stroke width, each only while its valley stays under a quarter of the width.
bool Routine618(TContext context, TVector pair, TVector out) {
    const CFixedNumber w = DiffBlock::FrameWidth(DiffBlock::Frame(context));
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p = DiffBlock::ExtremePixel(context, -45), q = DiffBlock::ExtremePixel(context, 135);
    const TPart a1 = MakeContourPart(p, q), a2 = MakeContourPart(q, p);
    const CFixedNumber quarter = MultiplyFixed(Real(0.25), w);
    for (const auto& [arc, seen] : {std::pair{&a1, -135}, std::pair{&a2, 45}}) {
        if (PartDefined(*arc) && GetProfileValleyDepth(**arc, seen) < quarter)
            AddFixed(out, DivideToFixedChecked(Hull(**arc), s));
        else
            SplNative::AddUndefined(out);
    }
    DiffBlock::AddBlock(context, pair, out, {EItem::rO, EItem::E, EItem::cR, EItem::rC});
    return true;
}

// The valley of the upper arc between the halves' upper points, against the height, and the
// colour changes across the middle row.
bool Routine717(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f);
    const CContourPixel p = DiffBlock::ExtremePixelInRect(context, DiffBlock::LeftHalf(f), 120);
    const CContourPixel q = DiffBlock::ExtremePixelInRect(context, DiffBlock::RightHalf(f), 60);
    DiffBlock::AddOfPart(out, MakeContourPart(q, p),
                         [&](const CSingleContourPart& a) { return DivideToFixedChecked(GetProfileValleyDepth(a, -90), h); });
    Add(out, DiffBlock::ColourChanges(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.5), 0)));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The right bulge of the left arc from the bottom half's point to the top half's, against the
// width, and the contours larger than three pixels.
bool Routine741(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f);
    const CContourPixel p = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), -170);
    const CContourPixel q = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 170);
    DiffBlock::AddOfPart(out, MakeContourPart(q, p), [&](const CSingleContourPart& a) {
        return DivideToFixedChecked(GetChordDeviationPositive(a), w);
    });
    Add(out, DiffBlock::LargeContours(context, Real(3.0)));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The lean of the top arc's valleys seen from either side, against the width; for "Normal"
// text the hull depth of the lower right arc, the second variant when it is deeper than the
// stroke.
bool Routine768(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f);
    const CContourPixel p = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), 80);
    const CContourPixel q = DiffBlock::ExtremePixelInRect(context, DiffBlock::TopHalf(f), 100);
    DiffBlock::AddOfPart(out, MakeContourPart(q, p), [&](const CSingleContourPart& a) {
        return DivideToFixedChecked(SubtractFixed(GetProfileValleyDepth(a, 180), GetProfileValleyDepth(a, 0)), w);
    });
    if (IsNormalName(Present(context))) {
        const CContourPixel r = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), 45);
        const CContourPixel s = DiffBlock::ExtremePixelInRect(context, DiffBlock::BottomHalf(f), -120);
        const TPart b = MakeContourPart(r, s);
        if (PartDefined(b)) {
            const CFixedNumber stroke = DiffBlock::StrokeWidth(context);
            if (stroke < Hull(*b)) return DecideSecond(pair);
            AddFixed(out, DivideToFixedChecked(Hull(*b), w));
        } else {
            SplNative::AddUndefined(out);
        }
    }
    AddRelationsAndWeights(context, pair, out);
    return true;
}

// The valley and opening of the right arc from the lower-right point to the lower-left one
// (not for "Bold" text); the black run met upwards from the bottom middle, the first variant
// when it is short and ends at or below the lower-left point over a flat arc; the valley of
// the arc from the point at -30 to the lower-right one.
bool Routine807(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p = DiffBlock::ExtremePixel(context, 45), q = DiffBlock::ExtremePixel(context, 120);
    const TPart a = MakeContourPart(p, q);
    const bool bold = IsBoldStyleName(Present(context));
    if (PartDefined(a)) {
        if (!bold) {
            AddFixed(out, DivideToFixedChecked(GetProfileValleyDepth(*a, -90), w));
            AddFixed(out, DivideToFixedChecked(WholePixels(GetValleyMouthWidth(*a, -90)), w));
        }
        const CImagePoint m = SidePoint(GetRectBottomSide(f), 0.5);
        const CContourPixel x = DiffBlock::RayExitPixel(context, CImageLine(m, -90));
        const CContourPixel n = DiffBlock::RayEntryPixel(context, CImageLine(m, -90));
        if (x.IsDefined() && n.IsDefined() && !IsSameCheckedObject(x, n)) {
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(PixelY(q), PixelY(x)), s));
            if (FixedFromDifference(PixelY(q), PixelY(n)) <= CFixedNumber(0) &&
                FixedFromDifference(PixelY(n), PixelY(x)) < MultiplyFixed(Real(1.25), s) &&
                GetProfileValleyDepth(*a, -90) <= Whole(1))
                return DecideFirst(pair);
            const CImageRect cx = GetCheckedObjectFrameRect(Present(DiffBlock::ContourOf(x)));
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(CentreY(cx), CentreY(f)), h));
        } else {
            DiffBlock::AddUndefined(out, 2);
        }
    } else {
        DiffBlock::AddUndefined(out, bold ? 2 : 4);
    }
    const CContourPixel c = DiffBlock::ExtremePixel(context, -30);
    DiffBlock::AddOfPart(out, MakeContourPart(c, p),
                         [&](const CSingleContourPart& b) { return DivideToFixedChecked(GetProfileValleyDepth(b, 180), s); });
    DiffBlock::AddBlock(context, pair, out, {EItem::E, EItem::dO, EItem::dR});
    return true;
}

// A small contour above a tall one with a gap between: the second variant; else whether the
// lower-left and bottom points share a contour, and the valley of the arc from the lower-left
// point to the point at -60, against the stroke width.
bool Routine836(TContext context, TVector pair, TVector out) {
    const CFixedNumber h = DiffBlock::FrameHeight(DiffBlock::Frame(context));
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p = DiffBlock::ExtremePixel(context, -120), q = DiffBlock::ExtremePixel(context, 90);
    if (DiffBlock::LargeContours(context, Real(2.0)) == 2 && !IsSameCheckedObject(p, q)) {
        const TContour cp = DiffBlock::ContourOf(p), cq = DiffBlock::ContourOf(q);
        if (ContourHeight(cp) < MultiplyFixed(Real(0.3), h) && ContourHeight(cq) > MultiplyFixed(Real(0.6), h)) {
            const CContourPixel t = ContourExtreme(cq, -90), u = ContourExtreme(cp, 90);
            if (FixedFromDifference(PixelY(t), PixelY(u)) > Whole(1)) return DecideSecond(pair);
        }
    }
    Add(out, IsSameCheckedObject(p, q));
    const CContourPixel c = DiffBlock::ExtremePixel(context, -60);
    DiffBlock::AddOfPart(out, MakeContourPart(p, c),
                         [&](const CSingleContourPart& a) { return DivideToFixedChecked(GetProfileValleyDepth(a, 90), s); });
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// Whether the lower-left and bottom points share a contour; the valley of the arc from the
// lower-left point to the point at -60 and how far its frame's centre lies right of the
// character's, against the stroke width.
bool Routine838(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel p = DiffBlock::ExtremePixel(context, -120), q = DiffBlock::ExtremePixel(context, 90);
    Add(out, IsSameCheckedObject(p, q));
    const CContourPixel c = DiffBlock::ExtremePixel(context, -60);
    const TPart a = MakeContourPart(p, c);
    if (PartDefined(a)) {
        AddFixed(out, DivideToFixedChecked(GetProfileValleyDepth(*a, 90), s));
        AddFixed(out, DivideToFixedChecked(FixedFromDifference(CentreX(a->GetRect()), CentreX(f)), s));
    } else {
        DiffBlock::AddUndefined(out, 2);
    }
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The halves' side points: the width between the right and left ones; for an upper left and
// right point on one contour the gap between the left arcs against the left half's stroke
// width and the valley of the top arc against its height; which points share contours; the
// classifiers; the contours larger than 0.15 of the height; the aspect against the stroke; and
// the gap between the top corners' points against the width across the middle.
bool Routine710(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CImageRect left = DiffBlock::LeftHalf(f), right = DiffBlock::RightHalf(f);
    const CContourPixel a = DiffBlock::ExtremePixelInRect(context, left, -60);
    const CContourPixel b = DiffBlock::ExtremePixelInRect(context, right, -95);
    const CContourPixel c = DiffBlock::ExtremePixelInRect(context, right, 45);
    const CContourPixel d = DiffBlock::ExtremePixelInRect(context, left, 135);
    const int32_t xc = PixelX(c), xd = PixelX(d);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(xc, xd), SubtractFixed(w, Whole(1))));
    const bool ok = !(PixelPoint(a) == PixelPoint(b)) && IsSameCheckedObject(a, b);
    if (ok) {
        const CContourPixel e = DiffBlock::ExtremePixelInRect(context, left, -120);
        const CContourPixel g = DiffBlock::RayExitPixel(context, CImageLine(PixelPoint(d), -45));
        const TPart k1 = MakeContourPart(d, e), k2 = MakeContourPart(a, g);
        if (PartDefined(k1) && PartDefined(k2)) {
            const CFixedNumber gap = GetSegmentLengthFixed(GetNearestPoints(*k1, *k2));
            AddFixed(out, DivideToFixedChecked(gap, GetStrokeWidthInRect(MeasuredImage(context), left)));
        } else {
            SplNative::AddUndefined(out);
        }
        const TPart k3 = MakeContourPart(a, b);
        const CImageRect r = Present(k3).GetRect();
        const CFixedNumber g3 = FixedFromDifference(r.bottom, r.top);
        AddFixed(out, DivideToFixedChecked(GetProfileValleyDepth(*k3, 90), ::AddFixed(g3, Whole(1))));
    } else {
        DiffBlock::AddUndefined(out, 2);
    }
    Add(out, IsSameCheckedObject(a, b));
    Add(out, IsSameCheckedObject(a, d));
    Add(out, IsSameCheckedObject(b, c));
    AddRelationsAndWeights(context, pair, out);
    Add(out, DiffBlock::LargeContours(context, MultiplyFixed(Real(0.15), h)));
    AddFixed(out, DivideToFixedChecked(w, DiffBlock::StrokeWidth(context)));
    const CContourPixel g1 = DiffBlock::ExtremePixelInRect(
        context, RectFromCorners(GetRectPointAtFixed(f, Real(0.0), Real(0.0)), GetRectPointAtFixed(f, Real(0.5), Real(0.4))), -30);
    const CContourPixel g2 = DiffBlock::ExtremePixelInRect(
        context, RectFromCorners(GetRectPointAtFixed(f, Real(0.5), Real(0.0)), GetRectPointAtFixed(f, Real(1.0), Real(0.4))), -150);
    const CContourPixel x1 = DiffBlock::RayExitPixel(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.55), 0));
    const CContourPixel x2 = DiffBlock::RayExitPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.55), -180));
    if (g1.IsDefined() && g2.IsDefined() && x1.IsDefined() && x2.IsDefined()) {
        const CFixedNumber top = GetSegmentWidthFixed(CImageSegment{PixelPoint(g1), PixelPoint(g2)});
        const CFixedNumber middle = GetSegmentWidthFixed(CImageSegment{PixelPoint(x1), PixelPoint(x2)});
        AddFixed(out, DivideToFixedChecked(top, MaxOf(middle, Whole(1))));
    } else {
        SplNative::AddUndefined(out);
    }
    return true;
}

// The left side: the arcs between the first ink met from the left side's middle, the lower-left
// point and the upper-left extreme of that arc, their bulges, length and direction (a long
// straight stroke rising to the right is the second variant); the valleys of the sides' lower
// arcs; the right arc from the top (the second variant when deep, open and upright); the
// classifiers; a small contour near the top (the first variant when nothing lies right of it),
// a dot at the upper left with ink to its right (the second); where the left and right arcs
// come closest; and a wide top over a tall contour (the second).
bool Routine861(TContext context, TVector pair, TVector out) {
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber w = DiffBlock::FrameWidth(f), h = DiffBlock::FrameHeight(f);
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CContourPixel s0 = InnerExit(context, GetRectPointAtFixed(f, Real(0.0), Real(0.0)), -130);
    const CContourPixel e = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.5), 0));
    const CContourPixel p = DiffBlock::ExtremePixel(context, -100);
    const TPart a1 = MakeContourPart(e, p);
    CContourPixel t1 = s0;
    if (PartDefined(a1)) t1 = PartExtreme(*a1, -175);
    const TPart a2 = MakeContourPart(t1, p);
    CContourPixel t2 = s0;
    if (PartDefined(a2)) t2 = PartExtreme(*a2, SubtractAngles(Direction(p, t1), 75));
    const TPart a3 = MakeContourPart(e, t1);

    if (MultiplyFixed(Real(0.45), h) < w && PartDefined(a2) && PartDefined(a3) && t2.IsDefined() &&
        FixedFromDifference(PixelY(t2), f.top) < MultiplyFixed(Real(0.25), h) &&
        GetPartProfileMeasureFixed(*a3, -87, false) > Whole(1))
        Add(out, FixedFromDifference(PixelX(GetPartProfilePixel(*a3, -87, false)), f.left) > MultiplyFixed(Real(0.2), w));
    else
        SplNative::AddUndefined(out);

    if (PartDefined(a2)) {
        const CFixedNumber right = GetChordDeviationPositive(*a2), left = GetChordDeviationNegative(*a2);
        const CFixedNumber length = WholePixels(a2->GetLength());
        AddFixed(out, DivideToFixedChecked(right, h));
        AddFixed(out, DivideToFixedChecked(left, h));
        AddFixed(out, DivideToFixedChecked(length, h));
        const int32_t rise = Direction(t1, p);
        Add(out, rise);
        if (::AddFixed(left, right) < MultiplyFixed(Real(0.065), h) && length > MultiplyFixed(Real(0.35), h) &&
            IsAngleInArc(rise, -65, -35))
            return DecideSecond(pair);
    } else {
        DiffBlock::AddUndefined(out, 4);
    }

    const CContourPixel e2 = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectLeftSide(f), 0.75), 0));
    const CContourPixel r1 = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.5), 180));
    const CContourPixel r2 = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.77), 180));
    const TPart a4 = MakeContourPart(e2, e), a5 = MakeContourPart(r1, r2);
    if (PartDefined(a4) && PartDefined(a5)) {
        AddFixed(out, DivideToFixedChecked(GetPartProfileMeasureFixed(*a4, -177, true), Whole(1)));
        AddFixed(out, DivideToFixedChecked(GetPartProfileMeasureFixed(*a5, -177, false), Whole(1)));
    } else {
        DiffBlock::AddUndefined(out, 2);
    }

    const CContourPixel r3 = DiffBlock::RayEntryPixel(context, CImageLine(SidePoint(GetRectRightSide(f), 0.5), 177));
    const CContourPixel q = DiffBlock::ExtremePixel(context, -87);
    const TPart a6 = MakeContourPart(q, r3);
    const bool gate = PartDefined(a2) && PartDefined(a6) && !(PixelPoint(t1) == PixelPoint(p)) &&
                      ::AddFixed(GetChordDeviationNegative(*a2), GetChordDeviationPositive(*a2)) <
                          MultiplyFixed(Real(0.2), GetPointDistanceFixed(PixelPoint(t1), PixelPoint(p))) &&
                      WholePixels(a2->GetLength()) > MultiplyFixed(Real(0.3), h) &&
                      IsAngleInArc(Direction(t1, p), -65, -35) && GetChordDeviationPositive(*a2) < Whole(2);
    if (gate) {
        if (MultiplyFixed(Real(0.24), s) < GetPartProfileMeasureFixed(*a6, -177, false) &&
            WholePixels(GetValleyMouthWidth(*a6, 180)) > MultiplyFixed(Real(0.85), s) &&
            FixedFromDifference(PixelX(PartExtreme(*a6, -40)), PixelX(PartExtreme(*a6, 35))) < Whole(2))
            return DecideSecond(pair);
        AddFixed(out, DivideToFixedChecked(GetPartProfileMeasureFixed(*a6, 177, false), s));
        AddFixed(out, DivideToFixedChecked(WholePixels(GetValleyMouthWidth(*a6, 180)), s));
    } else {
        DiffBlock::AddUndefined(out, 2);
    }

    const CDiffFeaturesVector& compared = Compared(pair);
    Add(out, DiffBlock::OmnifontWeight(context, compared.firstVariant));
    Add(out, DiffBlock::OmnifontWeight(context, compared.secondVariant));
    DiffBlock::AddBlock(context, pair, out, {EItem::E, EItem::dC});

    CContourPixel t3 = s0;
    const TContour k = DiffBlock::ContourOf(q);
    const CFixedNumber hk = ContourHeight(k), wk = ContourWidth(k);
    if (hk < MultiplyFixed(Real(0.27), h) && wk <= MaxOf(MultiplyFixed(Real(0.25), h), Whole(4)) && RoughlySquare(hk, wk))
        t3 = DiffBlock::RayEntryPixel(context, CImageLine(PixelPoint(ContourExtreme(k, 91)), 91));
    if (t3.IsDefined()) {
        const TContour ct = DiffBlock::ContourOf(t3);
        const CImageRect fk = Present(k).GetRect(), fc = Present(ct).GetRect();
        const CContourPixel u1 =
            DiffBlock::RayEntryPixel(context, CImageLine(MakePoint(f.right, AddLengthToCoordinate(fk.bottom, Whole(1))), 180));
        const CContourPixel u2 =
            DiffBlock::RayEntryPixel(context, CImageLine(MakePoint(f.right, SubtractLengthFromCoordinate(fc.top, Whole(1))), 180));
        const CContourPixel u3 =
            DiffBlock::RayEntryPixel(context, CImageLine(MakePoint(SubtractLengthFromCoordinate(fk.left, Whole(3)), f.top), 90));
        const CFixedNumber z = FixedFromDifference(PixelY(ContourExtreme(ct, -87)), f.top);
        if (MultiplyFixed(Real(0.25), h) < z && z < MultiplyFixed(Real(0.5), h) &&
            (!u3.IsDefined() || FixedFromDifference(PixelY(u3), fk.bottom) > Whole(1)) && !u1.IsDefined() && !u2.IsDefined())
            return DecideFirst(pair);
        AddFixed(out, DivideToFixedChecked(z, h));
    } else {
        SplNative::AddUndefined(out);
    }

    const TContour c = DiffBlock::ContourOf(DiffBlock::ExtremePixel(context, -130));
    const CFixedNumber hc = ContourHeight(c), wc = ContourWidth(c);
    if (FixedFromDifference(PixelY(ContourExtreme(c, -87)), f.top) < MultiplyFixed(Real(0.2), h) &&
        hc < MultiplyFixed(Real(0.3), h) && RoughlySquare(hc, wc) &&
        DiffBlock::RayEntryPixel(context, CImageLine(PixelPoint(ContourExtreme(c, 3)), 0)).IsDefined())
        return DecideSecond(pair);

    CImagePoint m = MakePoint(f.left, f.top);
    if (PartDefined(a1) && PartDefined(a6)) m = GetSegmentMiddle(GetNearestPoints(*a1, *a6));
    if (m.IsDefined() && FixedFromDifference(GetPointY(m), f.top) > s)
        AddFixed(out, DivideToFixedChecked(FixedFromDifference(GetPointX(m), f.left), w));
    else
        SplNative::AddUndefined(out);

    const CContourPixel p75 = DiffBlock::ExtremePixel(context, -75);
    const CImageRect fq = Present(k).GetRect();
    if (GetSegmentWidthFixed(MakeSegment(PixelPoint(p75), PixelPoint(p))) > MultiplyFixed(Real(1.5), s) &&
        FixedFromDifference(fq.bottom, fq.top) > MultiplyFixed(Real(0.43), h))
        return DecideSecond(pair);
    return true;
}

}  // namespace SplNative::AssemblyB
