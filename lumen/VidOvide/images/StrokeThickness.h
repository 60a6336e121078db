// The mean stroke width of a bilevel image, estimated from its ink area and its boundary alone.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"

// Treats the ink as one stroke of constant width T: T is the width of the rectangle whose area
// is the image's black pixel count and whose perimeter is the boundary length with every
// concave corner counted as a diagonal step. area receives the black pixel count. An image
// without ink, or the empty holder, gives 0. A negative result, which consistent counts
// cannot give, is an internal error. Reads the square root of 2 built at start-up.
double CalculateStrokeThickness(const CRLEImage& image, int& area);
