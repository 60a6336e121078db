/*
 * Contour questions go to the image's contour image, and the large-contour test is that same count
 * with a limit derived from a rectangle; the ray walk reads pixels directly, carrying only the
 * previous colour from step to step.
 */
#include "lumen/VidOvide/contours/ImageCounts.h"

#include <algorithm>
#include <cmath>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/VecTools.h"

int CountContoursLargerThan(CRecognizerImage& image, CFixedNumber size) {
    if (image.IsEmpty()) return 0;
    return image.GetContourImage().CountLargeContours(size);
}

bool HasNoLargeContour(CRecognizerImage& image, const CImageRect& r) {
    const int side = std::max(int(r.right) - int(r.left), int(r.bottom) - int(r.top));
    // At most 65535 * 204.8 in magnitude: the truncation always fits 32 bits.
    const CFixedNumber size(int32_t(std::trunc(double(side) * 204.8)));
    // A side of 49 gives 10035, which a 10-pixel contour (10240) exceeds; a side of 50 gives
    // exactly 10240, which it does not.
    return CountContoursLargerThan(image, size) == 0;
}

int CountColourChangesAlongRay(CRecognizerImage& image, const CImageLine& line) {
    const CImagePoint start = line.point;
    InterpreterCheck(start.IsDefined());
    const int angle = NormalizeAngle(line.angle);
    const SUnitStep step = AngleToStep(angle);
    // The rectangle test comes first, so a start outside is never read and counts as white.
    bool black = !IsPointOutsideRect(image, start) && IsPixelBlack(image, start);
    int changes = 0;
    for (CImagePoint current = start;;) {
        const CImagePoint next = MovePoint(current, ChooseStep(start, current, step, angle));
        if (IsPointOutsideRect(image, next)) return changes;
        const bool nextBlack = IsPixelBlack(image, next);
        if (nextBlack != black) ++changes;
        black = nextBlack;
        current = next;
    }
}
