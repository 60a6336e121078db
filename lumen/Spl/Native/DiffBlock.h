// What the compiled differential programs share: the frame of the character and its halves,
// the probes they call on the context's image, the guard rule, and the block of features that
// compares the classifiers' opinions of the pair.
//
// Each probe is the routine the interpreter's handler calls for the same statement of the
// twin, behind the same guards, so that a native and its twin give the same values and
// errors. Every feature goes through the feature statements of NativeCode.h.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::DiffBlock {

// ---- The frame ----

// The context image's frame, grown by one pixel (the empty rectangle for an image without ink).
inline CImageRect Frame(TContext c) { return ContextFrame(c); }
// Its width and height: right - left and bottom - top, as whole pixels.
inline CFixedNumber FrameWidth(const CImageRect& f) { return WholePixels(f.right - f.left); }
inline CFixedNumber FrameHeight(const CImageRect& f) { return WholePixels(f.bottom - f.top); }
// The halves, cut at the middle with truncating divisions: the left and top halves end at
// the middle, the right and bottom halves start past it when the extent is odd.
inline CImageRect LeftHalf(const CImageRect& f) { return GetLeftHalfOfRect(f); }
inline CImageRect RightHalf(const CImageRect& f) { return GetRightHalfOfRect(f); }
inline CImageRect TopHalf(const CImageRect& f) { return GetTopHalfOfRect(f); }
inline CImageRect BottomHalf(const CImageRect& f) { return GetBottomHalfOfRect(f); }
// The point at fraction t of a side of the frame, from its first end.
inline CImagePoint SidePoint(const CImageSegment& side, double t) { return GetSegmentPointAtFixed(side, Real(t)); }
// An extent less one pixel, in fixed point.
inline CFixedNumber LessOne(CFixedNumber extent) { return SubtractFixed(extent, Whole(1)); }
// The hull depth's limit that admits every depth.
inline constexpr CFixedNumber kNoLimit{-1024};

// ---- Probes of the context's image ----

// The contour pixel farthest towards direction a within the frame, or within r.
CContourPixel ExtremePixel(TContext c, int32_t a);
CContourPixel ExtremePixelInRect(TContext c, const CImageRect& r, int32_t a);
// Where a ray first meets ink (entry) or leaves it (exit); from an undefined point nothing.
CContourPixel RayEntryPixel(TContext c, const CImageLine& ray);
CContourPixel RayExitPixel(TContext c, const CImageLine& ray);
// Colour changes along a ray before it leaves the frame; an undefined start fails the check.
int32_t ColourChanges(TContext c, const CImageLine& ray);
// Contours of the image whose larger frame side exceeds size.
int32_t LargeContours(TContext c, CFixedNumber size);
// The character's average stroke width.
CFixedNumber StrokeWidth(TContext c);
// The connected contour a pixel lies on; a pixel without contour fails the check.
Mrw::CPtr<CConnectedContour> ContourOf(const CContourPixel& p);

// ---- The guard rule ----

// A guarded group whose test failed: one undefined feature for each of its count features, so
// that the count and order of a program's features never depend on the image.
inline void AddUndefined(TVector v, int count) {
    for (int i = 0; i < count; ++i) SplNative::AddUndefined(v);
}

// ---- The classifiers' block ----

// The items: the omnifont estimate of the pair (E), the differences first less second of the
// omnifont, raster and contour weights (dO, dR, dC: the second variant's weight asked first),
// the omnifont relation (rO), the raster relation (cR) and the contour relation (rC). An
// absent base gives 0, never an undefined feature.
enum class EItem { E, dO, dR, dC, rO, cR, rC };

// One variant's weight of a classifier, computed on first use and kept in the variant; never
// negative, 0 when the base is absent.
int32_t OmnifontWeight(TContext c, CRecVariant* v);
int32_t RasterWeight(TContext c, CRecVariant* v);
int32_t ContourWeight(TContext c, CRecVariant* v);

// Appends the items in the order given: the pair and its variants are read from pair, the
// features go to out.
void AddBlock(TContext c, TVector pair, TVector out, std::initializer_list<EItem> items);

// The block the most programs close with: E, dO, dR, dC.
inline void AddWeightBlock(TContext c, TVector pair, TVector out) {
    AddBlock(c, pair, out, {EItem::E, EItem::dO, EItem::dR, EItem::dC});
}
// The whole block, the relations first: rO, cR, rC, E, dO, dR, dC.
inline void AddRelationsAndWeights(TContext c, TVector pair, TVector out) {
    AddBlock(c, pair, out, {EItem::rO, EItem::cR, EItem::rC, EItem::E, EItem::dO, EItem::dR, EItem::dC});
}

// The pair's raster difference on the character's image (D): 0 unless both variants' raster
// weights are high enough.
void AddRasterDifference(TVector pair, TVector out);

}  // namespace SplNative::DiffBlock

namespace SplNative::DiffBlock {

// ---- Guarded features of points, parts and contours ----

// The coordinates of a contour pixel, each read after the point check.
inline int32_t PixelX(const CContourPixel& p) { return GetPointX(PixelPoint(p)); }
inline int32_t PixelY(const CContourPixel& p) { return GetPointY(PixelPoint(p)); }

// A fixed feature measured on a part, or an undefined feature for a part that is not defined
// (the measure then does not run).
template <class F>
void AddOfPart(TVector out, const Mrw::CPtr<CSingleContourPart>& part, F measure) {
    if (PartDefined(part))
        AddFixed(out, measure(*part));
    else
        SplNative::AddUndefined(out);
}

// Whether contour c is taller than share of the frame's height h: the product truncated and
// the test strict, so a contour exactly at the limit is not.
bool Taller(const Mrw::CPtr<CConnectedContour>& c, CFixedNumber share, CFixedNumber h);
// The holes of c whose larger side exceeds size, when c is taller than share of h; otherwise an
// undefined feature. A contour without its contour object fails the check.
void AddHolesOfTall(TVector out, const Mrw::CPtr<CConnectedContour>& c, CFixedNumber share, CFixedNumber h,
                    CFixedNumber size);

}  // namespace SplNative::DiffBlock

namespace SplNative::DiffBlock {

// ---- Probes of the shape-verdict routines ----

// The black pixels of the context's image within a rectangle of the frame.
int32_t BlackPixels(TContext c, const CImageRect& r);
// Whether the context's text type is named exactly name (up to a terminating zero).
bool TextTypeIs(TContext c, std::u16string_view name);

}  // namespace SplNative::DiffBlock
