// Queries of structural programs on a recognizer image: pixel tests, steps and sides of
// directions, walks from a point to the contour, extreme contour pixels, local stroke width
// and direction, centres of mass and the stroke width inside a rectangle.
//
// Points are page (frame) coordinates unless a name says otherwise; angles are whole degrees,
// 0 right, 90 down, and are brought into -179..180 before use. Sides of a pixel: 0 right,
// 1 bottom, 2 left, 3 top. Nothing here allocates once the image's raster and contour image
// (with its raster-to-contour map) exist.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourPixel.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

class CRLEImage;

struct SUnitStep {
    int dx = 0;
    int dy = 0;
    friend bool operator==(SUnitStep, SUnitStep) = default;
};

// The image rectangle grown by one pixel, inclusive; (32767, 32767, -32768, -32768) for an
// empty image.
CImageRect GetImageRectInflated(const CRecognizerImage& image);
bool IsPointOutsideRect(const CRecognizerImage& image, CImagePoint p);
CImagePoint SubtractImageOrigin(const CRecognizerImage& image, CImagePoint p);
CImageRect SubtractImageOriginRect(const CRecognizerImage& image, const CImageRect& r);
// p must be defined (internal error otherwise); false outside the inflated rectangle.
bool IsPixelBlack(CRecognizerImage& image, CImagePoint p);
// p in image coordinates, inside the inflated rectangle; no range check.
bool IsPixelWhite(CRecognizerImage& image, CImagePoint p);

inline CImagePoint GetBottomLeftPoint(const CImageRect& r) { return CImagePoint(r.left, r.bottom); }
inline CImagePoint GetTopRight(const CImageRect& r) { return CImagePoint(r.right, r.top); }
inline CImagePoint GetBottomRight(const CImageRect& r) { return CImagePoint(r.right, r.bottom); }

SUnitStep AngleToStep(int angle);
// One pixel in direction code 0..3 (right, down, left, up); another code is an internal error.
CImagePoint MovePoint(CImagePoint p, int code);
int OppositeSide(int side);
int AngleToSide(int angle);
int AngleToSecondSide(int angle);

// Black pixels inside the inclusive rectangle; 0 when it misses the image.
int CountBlackInRect(const CRecognizerImage& image, const CImageRect& r);
// Pixels that differ between consecutive rows, with an empty row above the first and below
// the last.
int CountHorizontalEdges(const CRLEImage& image);

// The start point of a walk: moved onto the inflated rectangle's border when it lies outside
// and the direction points into the image, else undefined.
CImagePoint ClipPointToImage(const CRecognizerImage& image, CImagePoint p, int angle);
// The direction code of the next move of a ray from start at angle, now at current.
int ChooseStep(CImagePoint start, CImagePoint current, SUnitStep step, int angle);

// The contour position of the last black pixel reached from the black point p along angle;
// empty from a white point or one outside the image.
CContourPixel FindContourFromInside(CRecognizerImage& image, CImagePoint p, int angle);
// From any point: coming from outside (fromInside false) the first black pixel met, on the
// side crossed; from inside the last black pixel before white, on the side of the move.
CContourPixel FindContourFromPoint(CRecognizerImage& image, CImagePoint p, int angle, bool fromInside);
// The contour pixel nearest to p within the sector [from, to] (angles 0..359; from > to
// wraps through 0), found from the hit in the sector's middle direction.
CContourPixel FindContourInSector(CRecognizerImage& image, CImagePoint p, int from, int to);
// The boundary pixel of a top-level contour inside the inclusive rectangle that lies farthest
// towards angle; a pixel on two contours is decided by the side facing the direction.
CContourPixel FindExtremeContourPixel(CRecognizerImage& image, const CImageRect& r, int angle);

// Local stroke width in fixed point at a contour position (1.0 on a one-pixel contour).
CFixedNumber GetStrokeWidthAt(CRecognizerImage& image, const CContourPixel& position);
// The direction towards the black side at a contour position, whole degrees.
int GetContourDirectionAt(CRecognizerImage& image, const CContourPixel& position);

// Centre of mass of the black pixels inside an inclusive rectangle, fixed point (X, Y) or
// as a point rounded half away from zero.
CFixedNumber GetBlackCentreX(const CRecognizerImage& image, const CImageRect& r);
CFixedNumber GetBlackCentreY(const CRecognizerImage& image, const CImageRect& r);
CImagePoint GetBlackCentre(const CRecognizerImage& image, const CImageRect& r);

// Stroke width of the pixels inside an inclusive rectangle, fixed point: from the crack
// perimeter shortened at the contours' corners and the area, (P + 4)^2 - 16A; 0 when the
// rectangle misses the image or holds no black pixel.
CFixedNumber GetStrokeWidthInRect(CRecognizerImage& image, const CImageRect& r);
