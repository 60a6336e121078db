// The differential routines of assembly B that read arcs and side points, holes, contours and
// point offsets, and the two bowls of a character.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyB {

// ---- arc concavity and side-point routines ----

// ---- end of the arc routines ----


// ---- hole, contour and point-offset routines ----

// ---- end of the hole routines ----


// ---- the two-bowl routine ----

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

// ---- end of the two-bowl routine ----

}  // namespace SplNative::AssemblyB
