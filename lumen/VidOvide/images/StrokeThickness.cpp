// The mean stroke width of a bilevel image, estimated from its ink area and its boundary alone.
#include "lumen/VidOvide/images/StrokeThickness.h"

#include <algorithm>
#include <cmath>

#include "lumen/engine/EngineConstants.h"
#include "platform/Marrow/Exception.h"

double CalculateStrokeThickness(const CRLEImage& image, int& area) {
    area = 0;
    if (image.IsEmpty()) return 0;
    int convex = 0, concave = 0, length = 0;
    image.GetBoundaryStatistics(convex, concave, length);
    // A concave corner cuts a pixel edge pair short by a diagonal step of length sqrt(2).
    const double perimeter =
        double(length - concave - convex) + EngineNumbers().sqrt2 * double(concave);
    area = image.GetBlackPixelCount();
    // The smaller root of 2T^2 - (P + 4)T + 2A = 0.
    const double b = perimeter + 4.0;
    const double q = std::max(0.0, b * b - 16.0 * double(area));
    const double thickness = (b - std::sqrt(q)) / 4.0;
    MRW_ASSERT(thickness >= 0);
    return thickness;
}
