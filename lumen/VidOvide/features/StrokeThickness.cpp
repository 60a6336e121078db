// Stroke thickness from the boundary counts.
#include "lumen/VidOvide/features/StrokeThickness.h"

#include <cmath>

#include "lumen/engine/EngineConstants.h"

double CalculateStrokeThickness(const CRLEImage& image, int& area) {
    int convex, concave, length;
    image.GetBoundaryStatistics(convex, concave, length);
    const double perimeter = double(length - concave - convex) + EngineNumbers().sqrt2 * concave;
    area = image.GetBlackPixelCount();
    const double p4 = perimeter + 4;
    const double q = std::max(p4 * p4 - 16.0 * area, 0.0);
    const double t = (p4 - std::sqrt(q)) / 4;
    MRW_ASSERT(t >= 0);
    return t;
}
