#include "lumen/VidOvide/contours/ImageEdits.h"

#include <cmath>
#include <cstdint>

#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/contours/VecTools.h"

void KeepPixelsInsideContour(CRecognizerImage& image, const CConnectedContour& contour) {
    const CContour* c = contour.GetContour();
    if (c == nullptr) return;
    // Crop to the contour's box first, then keep its inside within what is left.
    image.CropToContour(*c);
}

void CutByLineBesideBand(CRecognizerImage& image, CImagePoint point, int angle, int reference, double width) {
    if (!(width > 0.0)) {
        image.CutByLine(point, angle, reference);
        return;
    }
    const int a = ((angle % 360) + 360) % 360;
    const int d = (((angle - reference) % 360) + 360) % 360;
    const int s = SinDegreesFixed(NormalizeAngle(a)), c = CosDegreesFixed(NormalizeAngle(a));
    // The offset of a pixel centre along (-s, c), in 1/1024 pixel, as CutByLine measures it;
    // the band reaches width pixels into the cleared side.
    const double band = width * 1024.0;
    const bool keepPlus = d >= 180;
    image.KeepPixelsOnArc([&](CImagePoint p) {
        const double side = double(-(int64_t(p.x) - point.x) * s + (int64_t(p.y) - point.y) * c);
        return keepPlus ? side >= -band : side <= band;
    });
}
