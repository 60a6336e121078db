// Drawing of image objects (segments, polylines, contours, bilevel images) on a drawing context
// at a zoom: image coordinates map to device coordinates through an origin and the ratio d / m
// (d device pixels for m image pixels), each ratio an exact fraction rounded once, halves up.
// Every drawing function saves the context's state, selects its pen or brush, draws and
// restores the state; the caller keeps its pens and brushes.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/engine/MemoryDC.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rect.h"

class CContour;
class CContourImage;
class CRLEImage;

// False for the undefined point (x = -32768).
bool IsPointDefined(const CShortPair& point) noexcept;

// origin + round((2p + 1) d / (2m)) for x and for y: the device point at the pixel's centre. d
// below 1 or an undefined point is an internal error; m = 0 is the division-by-zero error.
SDevicePoint ImagePointToDeviceCentre(SDevicePoint origin, int d, int m, const CShortPair& point);
// origin + round(p d / m): the device point at the pixel's corner; d below 1 is an internal
// error, m = 0 the division-by-zero error.
SDevicePoint ImagePointToDevice(SDevicePoint origin, int d, int m, const Mrw::CPoint& point);

// In each function a missing context, pen, brush or contour is an internal error.
// A line between the centres of two pixels.
void DrawSegmentOnDC(SDevicePoint origin, int d, int m, const CShortPair& a, const CShortPair& b,
                     const CDrawPen* pen, CMemoryDC* dc);
// One polyline through the centres of the points' pixels.
void DrawPolylineCentres(CMemoryDC* dc, SDevicePoint origin, int d, int m, const Mrw::CArray<CShortPair>& points,
                         const CDrawPen* pen);
// One polyline through the pixel corners.
void DrawPolylineCorners(CMemoryDC* dc, SDevicePoint origin, int d, int m, const Mrw::CArray<Mrw::CPoint>& points,
                         const CDrawPen* pen);
// The black pixels of image, whose top left pixel stands at position, in the brush's colour
// over the destination (destination AND (brush OR source) in the black-keeping stretch mode:
// white pixels leave the destination as it is). A missing (null or empty) image draws nothing.
void DrawImageStretched(const Mrw::CPoint& position, const CRLEImage* image, CMemoryDC* dc, SDevicePoint origin,
                        int d, int m, const CDrawBrush* brush);
// The contour's chain as a polyline through pixel corners from its start point, one point a
// step; then its children the same way, in sibling order, depth first.
void DrawContour(CMemoryDC* dc, SDevicePoint origin, int d, int m, const CContour* contour, const CDrawPen* pen);
// DrawContour for each top-level contour of the tree.
void DrawObjectChain(const CContourImage* head, CMemoryDC* dc, SDevicePoint origin, int d, int m,
                     const CDrawPen* pen);

// The canvas of debug drawing over a drawing context: polylines through pixel centres and the
// black pixels of images, at args' scale (d = scale, m = 1) and offset, in args' pen colour.
class CMemoryDCDrawing : public IContourDrawing {
public:
    explicit CMemoryDCDrawing(CMemoryDC& dc) : m_dc(dc) {}
    void DrawPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count) override;
    void FillBlackPixels(const SContourDrawArgs& args, const CRecognizerImage& image) override;

private:
    CMemoryDC& m_dc;
};
