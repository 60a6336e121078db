// Measures of single contour parts that structural programs call beside the part interface:
// main direction and line, chord deviations and area, concavity depth against the convex
// chain, dominant row and column, centroids, and the nearest points of two parts.
//
// All work on the part's pixels in part order with integer arithmetic and the vector tables;
// floating point only scales final results. Each first checks that the part has a contour.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ImageTypes.h"

// The least-squares direction of the pixels, pointing from start to end; -32768 when all
// pixels coincide. Cached in the part.
int GetMainDirection(const CSingleContourPart& part);
// A point on the least-squares line (cached) and the main direction.
CImageLine GetMainLine(const CSingleContourPart& part);
// The largest distance of a pixel from the chord on its negative (positive) side, fixed
// point; half the length for a closed part (start and end pixel equal).
CFixedNumber GetChordDeviationNegative(const CSingleContourPart& part);
CFixedNumber GetChordDeviationPositive(const CSingleContourPart& part);
// The area between part and chord; a part crossing its chord fails the check.
CFixedNumber GetChordArea(const CSingleContourPart& part);
// Depth of the concavities against the convex chain that turns one way (convexRight: the
// clockwise way on the page): with threshold -1.0 the deepest, otherwise the sum of the
// depths beyond threshold (which must not be negative: internal error).
CFixedNumber GetConcavityDepth(const CSingleContourPart& part, bool convexRight, CFixedNumber threshold);
// The vertical (horizontal) line through the column (row) that holds most of the part's
// pixels, when it holds at least ratio times the part's height (width); else the point is
// undefined.
CImageLine GetDominantColumnLine(const CSingleContourPart& part, CFixedNumber ratio);
CImageLine GetDominantRowLine(const CSingleContourPart& part, CFixedNumber ratio);
// Mean pixel x (y) minus the left (top) of the contour image's bounding rectangle, fixed
// point.
CFixedNumber GetCentroidX(const CSingleContourPart& part);
CFixedNumber GetCentroidY(const CSingleContourPart& part);
// The pair of pixels, one of each part, nearest to each other (first pair of equals).
CImageSegment GetNearestPoints(const CSingleContourPart& a, const CSingleContourPart& b);
// The nearest pair of outline pixels, found through the crack points of both stretches.
CImageSegment GetNearestKeyPoints(const CSingleContourPart& a, const CSingleContourPart& b);
