// The stroke thickness of a bilevel image from its ink area and boundary length alone, as if
// the ink were one long stroke of constant width.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"

// The estimated stroke width in pixels; area receives the ink area. T is the smaller root of
// 2T^2 - (P + 4)T + 2A = 0, P the boundary length with each concave corner counted as a
// diagonal step: min(W, H) for a solid W x H rectangle, 0 for an empty image. Needs the
// module's start-up numbers (sqrt 2).
double CalculateStrokeThickness(const CRLEImage& image, int& area);
