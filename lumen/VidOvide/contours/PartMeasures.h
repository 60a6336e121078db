// Measures of a recognizer image that structural programs read as fixed-point numbers: the
// share of black pixels in the image's rectangle and the centre of the black pixels inside a
// window, measured from the image's own top-left corner.
#pragma once

#include "lumen/VidOvide/contours/ImageTypes.h"

class CRecognizerImage;

// Our rule for the image's count per area: its black pixels over the pixels of its rectangle,
// times 1024 truncated (1.0 for a rectangle all black); 0 for an image without raster.
CFixedNumber GetCountPerRectArea(const CRecognizerImage& image);

// r is inclusive, in frame coordinates. The mean x (y) of the black pixels of r that lie in the
// image, times 1024 truncated, measured from the image rectangle's left (top); without black
// pixels there, the middle of r measured the same way ((left + right) / 2 of r, so that a
// window all black gives the same value either way). An r that is empty or does not even
// touch the image's rectangle (meet it grown by one pixel on every side; an image without
// raster has none) fails the interpreter check.
CFixedNumber GetBlackCentroidXInRect(const CRecognizerImage& image, const CImageRect& r);
CFixedNumber GetBlackCentroidYInRect(const CRecognizerImage& image, const CImageRect& r);
