// The differential routines of assembly B that look at the contour carrying an extreme point
// of the character: whether it spans most of the character's height, how many holes it
// encloses, and for a hole-free character its inner width and right-hand valley.
//
// Each step calls what the interpreter's handler calls for the twin's statement:
//   frame, its sides and the point at a fraction   GetImageRectInflated, GetRectLeftSide,
//                                                  GetRectRightSide, GetSegmentPointAtFixed
//   extreme pixel of the context's image           FindExtremeContourPixel (ExtremePixelInContext)
//   contour of a pixel                             a connected contour of the pixel's contour (checked)
//   height of a contour                            GetCheckedObjectHeight, as a length
//   holes of a contour                             CountLargeChildContours (CContourImage::CountLargeContours)
//   first ink met along a ray                      SearchContextAlongLine (LineInkEntryPixelInContext)
//   part between two pixels                        MakeContourPart (PartBetweenPixels)
//   valley depth of a part                         GetProfileValleyDepth (ProfileDipDepth)
//   stroke width of the character                  CContourImage::GetStrokeWidth (ContextStrokeWidth)
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourProfile.h"

namespace SplNative::AssemblyB {

namespace {

using DiffBlock::EItem;
using DiffBlock::PixelX;
using DiffBlock::PixelY;
using TContour = Mrw::CPtr<CConnectedContour>;

// The holes of a contour whose larger side exceeds three pixels.
int32_t Holes(const TContour& c) { return int32_t(CountLargeChildContours(Present(c), Real(3.0))); }

// The frame's height and the extreme pixel towards a, after the holes of the pixel's contour
// (larger than three pixels) when it is taller than share of that height.
struct SExtreme {
    CFixedNumber h;
    CContourPixel p;
};
SExtreme AddHolesOfExtreme(TContext context, TVector out, int32_t a, CFixedNumber share) {
    const CFixedNumber h = DiffBlock::FrameHeight(DiffBlock::Frame(context));
    const CContourPixel p = DiffBlock::ExtremePixel(context, a);
    DiffBlock::AddHolesOfTall(out, DiffBlock::ContourOf(p), share, h, Real(3.0));
    return {h, p};
}

}  // namespace

// The holes of the contour of the topmost point, when it spans more than 0.75 of the frame's
// height.
bool Routine646(TContext context, TVector pair, TVector out) {
    AddHolesOfExtreme(context, out, -90, Real(0.75));
    DiffBlock::AddWeightBlock(context, pair, out);
    return true;
}

// The holes of the contour of the point at -80, when it spans more than 0.7 of the frame's
// height; how far the point at -10 lies below it, against the frame's height.
bool Routine652(TContext context, TVector pair, TVector out) {
    const SExtreme e = AddHolesOfExtreme(context, out, -80, Real(0.7));
    const CFixedNumber h = e.h;
    const CContourPixel q = DiffBlock::ExtremePixel(context, -10);
    const int32_t yq = PixelY(q), yp = PixelY(e.p);
    AddFixed(out, DivideToFixedChecked(FixedFromDifference(yq, yp), h));
    DiffBlock::AddRelationsAndWeights(context, pair, out);
    return true;
}

// For a character whose lower-right contour spans more than 0.7 of the frame's height and has
// no hole: the width between the first ink met from the middles of the two sides, the valley
// of the contour from the right one's ink to the lower-right point, and the stroke width, each
// against the frame's width; then the frame's aspect.
bool Routine670(TContext context, TVector pair, TVector out) {
    const CFixedNumber s = DiffBlock::StrokeWidth(context);
    const CImageRect f = DiffBlock::Frame(context);
    const CFixedNumber h = DiffBlock::FrameHeight(f), w = DiffBlock::FrameWidth(f);
    const CContourPixel p = DiffBlock::ExtremePixel(context, 45);
    const TContour c = DiffBlock::ContourOf(p);
    if (DiffBlock::Taller(c, Real(0.7), h) && Holes(c) == 0) {
        const CImagePoint l = GetSegmentPointAtFixed(GetRectLeftSide(f), Real(0.5));
        const CImagePoint r = GetSegmentPointAtFixed(GetRectRightSide(f), Real(0.5));
        const CContourPixel e1 = DiffBlock::RayEntryPixel(context, CImageLine(l, 0));
        const CContourPixel e2 = DiffBlock::RayEntryPixel(context, CImageLine(r, 180));
        if (e1.IsDefined() && e2.IsDefined()) {
            const int32_t x2 = PixelX(e2), x1 = PixelX(e1);
            AddFixed(out, DivideToFixedChecked(FixedFromDifference(x2, x1), w));
        } else {
            AddUndefined(out);
        }
        DiffBlock::AddOfPart(out, MakeContourPart(e2, p),
                             [&](const CSingleContourPart& b) { return DivideToFixedChecked(GetProfileValleyDepth(b, 180), w); });
        AddFixed(out, DivideToFixedChecked(s, w));
    } else {
        DiffBlock::AddUndefined(out, 3);
    }
    AddFixed(out, DivideToFixedChecked(h, w));
    DiffBlock::AddBlock(context, pair, out,
                        {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::rO, EItem::cR, EItem::rC});
    return true;
}

}  // namespace SplNative::AssemblyB
