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
