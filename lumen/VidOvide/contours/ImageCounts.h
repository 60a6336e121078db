// Counts structural programs take of a recognizer image: its contours larger than a size,
// whether a rectangle's image holds no contour larger than a fifth of the rectangle, and the
// colour changes met walking a ray across the image.
#pragma once

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

// The top-level contours (inner contours are not looked at) whose larger crack-rectangle side
// times 1024 exceeds size (raw fixed point); every one when size is 0. 0 for an empty image,
// whose contour image is never built. Builds the contour image on first use.
int CountContoursLargerThan(CRecognizerImage& image, CFixedNumber size);

// Whether no top-level contour exceeds a fifth of r's larger side: the size is that side
// times 204.8, truncated toward zero. True for an empty image.
bool HasNoLargeContour(CRecognizerImage& image, const CImageRect& r);

// The colour changes along the ray from line's point in its direction, pixel by pixel with
// the image tools' raster walker (ChooseStep). The start's colour is its pixel when it lies
// inside the image's rectangle grown by one pixel, else white; each step that stays inside
// that rectangle reads its pixel (the one-pixel margin reads white) and counts a change when
// it differs from the colour before; the walk ends at the first step outside. An undefined
// start point is the interpreter check. The walk is bounded by the rectangle: at most its
// width plus its height steps.
int CountColourChangesAlongRay(CRecognizerImage& image, const CImageLine& line);
