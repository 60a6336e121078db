// Questions about whole contours that structural programs ask beside the part interface:
// crossings of an axis line, the largest inner contour inside a rectangle, and the sets of
// contours of a part's image (all of them, all others, all with a part cut out, and the
// continuation of a part).
#pragma once

#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "platform/Marrow/Object.h"

class CRecognizerImage;

// How often the crack steps of contour, walked from its start point, change side of the line:
// a point is on the near side when 2c < 2v + 1, c its y and v the line point's y for a line
// along a multiple of 180 degrees, else x against x. The line's direction must be a multiple
// of 90 and its point defined (interpreter check).
int CountLineCrossings(const CContour& contour, const CImageLine& line);

// The direct child of contour's contour whose boundary pixels lie inside rect (bounds
// included) with the largest width^2 + height^2 of its crack rectangle; the empty connected
// contour when none lies inside or when two share the largest value. The contour must be set.
Mrw::CPtr<CConnectedContour> GetLargestInnerContour(const CConnectedContour& contour,
                                                    const CImageRect& rect);

// Every contour of image, each outer contour followed by the contours inside it, depth first.
Mrw::CPtr<CMultipleContourParts> CollectAllContours(const CContourImage& image);
// All contours of the part's image but the part's own contour; the part must be defined.
Mrw::CPtr<CMultipleContourParts> GetOtherContours(const CImageContourPart& part);
// All contours of the part's image with the part's pixels taken out of its contour, which
// stays as the stretches outside the part; the part must be defined.
Mrw::CPtr<CMultipleContourParts> GetContoursWithoutPart(const CSingleContourPart& part);

// The part followed along its contour: a new set holding the part and, on the part's own
// contour, the stretch from the part's end pixel forward as long as the part, stopping before
// the part's start pixel. Other contours of the image contribute nothing. The part must be
// defined.
Mrw::CPtr<CMultipleContourParts> GetContourContinuation(CRecognizerImage& image,
                                                        const CSingleContourPart& part);
