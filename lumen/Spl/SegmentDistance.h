// The distance between two proper segments of structural programs, in whole pixels, by the
// table rules of the point-to-segment distance (FixedGeometry.h).
#pragma once

#include "lumen/VidOvide/contours/ImageTypes.h"

// Both segments must be proper: four defined ends, the two ends of each different (the caller
// checks). 0 when the segments meet or cross; otherwise the least distance of an end of one
// from the other segment, which is the distance of two segments that do not meet. Parallel
// segments (collinear ones included) take the same least of the four end distances.
// Crossings are decided exactly, with the cross products in 64 bits.
int GetSegmentsDistance(const CImageSegment& s, const CImageSegment& t);

// The distance of two parallel proper segments: the least of the four end-to-segment distances.
int GetParallelSegmentsDistance(const CImageSegment& s, const CImageSegment& t);
