// Edits of a recognizer image that structural programs ask for through a connected contour or
// a line with a band: keeping only the pixels inside a contour, and cutting the image along a
// line while sparing a band beside it.
#pragma once

#include "lumen/VidOvide/contours/ImageTypes.h"

class CRecognizerImage;
class CConnectedContour;

// Crops image to the contour's pixel rectangle, then clears every pixel whose centre lies
// outside the contour. A connected contour without contour changes nothing (the image is not
// even checked for edits then); an image the crop left empty stays so. Raises the image's
// internal error when it is frozen.
void KeepPixelsInsideContour(CRecognizerImage& image, const CConnectedContour& contour);

// Clears the pixels on the side of the line through point in direction angle that
// CRecognizerImage::CutByLine clears (reference chooses the side), except those whose centre
// lies within width pixels of the line. A width of 0 or less, or one that is not a number, is
// CutByLine itself.
void CutByLineBesideBand(CRecognizerImage& image, CImagePoint point, int angle, int reference, double width);
