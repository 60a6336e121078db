// The centre of the black pixels of a recognizer image inside a window, as structural programs
// ask for it: the window is cut to the image's frame first, and one beside the frame still
// gives a point on the frame's one-pixel margin.
#pragma once

#include "lumen/VidOvide/contours/ImageTypes.h"

class CRecognizerImage;

// r is inclusive. Over the black pixels of r cut to the image's inclusive frame: their mean x
// and mean y, rounded half up, in frame coordinates; without black pixels there, the centre of
// that intersection. An r that misses the frame but meets the frame grown by one pixel on
// every side gives the centre of its intersection with the grown frame. Centres are the
// floors of the halved sums. A null image is the internal error "Object" line 266; an r that
// is empty or meets not even the grown frame (an empty image has none) is the interpreter
// check.
CImagePoint GetBlackCentroidInRect(const CRecognizerImage* image, const CImageRect& r);
