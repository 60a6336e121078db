/*
 * Turns black pixel counts and centres into fixed-point numbers where 1024 stands for 1.0. The
 * raster tools do the counting in frame coordinates. The code here rejects windows away from the
 * image and shifts each centre to the image's corner.
 */
#include "lumen/VidOvide/contours/PartMeasures.h"

#include <cstdint>

#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

CFixedNumber GetCountPerRectArea(const CRecognizerImage& image) {
    if (image.IsEmpty()) return CFixedNumber(0);
    const Mrw::CRect& rect = image.GetRect();
    const int64_t area = int64_t(rect.right - rect.left) * int64_t(rect.bottom - rect.top);
    if (area <= 0) return CFixedNumber(0);
    const int64_t black = CountBlackInRect(image, image.GetBoundingRect());
    return CFixedNumber(int32_t(black * 1024 / area));
}

namespace {

CFixedNumber BlackCentroidInRect(const CRecognizerImage& image, const CImageRect& r, bool alongX) {
    const CImageRect grown = GetImageRectInflated(image);
    const bool touches = !r.IsEmpty() && !image.IsEmpty() && r.left <= grown.right && grown.left <= r.right &&
                         r.top <= grown.bottom && grown.top <= r.bottom;
    InterpreterCheck(touches);
    const int64_t origin = alongX ? image.GetRect().left : image.GetRect().top;
    // Has to come before the centre call, which without ink returns half the window's width or
    // height and not a position. For a window 11..13 and an image left of 10, 24 * 512 - 10240 =
    // 2048, which is 2.0.
    if (CountBlackInRect(image, r) == 0) {
        const int64_t sum = alongX ? int64_t(r.left) + r.right : int64_t(r.top) + r.bottom;
        return CFixedNumber(int32_t(sum * 512 - origin * 1024));
    }
    const CFixedNumber centre = alongX ? GetBlackCentreX(image, r) : GetBlackCentreY(image, r);
    return CFixedNumber(int32_t(int64_t(centre.value) - origin * 1024));
}

}  // namespace

CFixedNumber GetBlackCentroidXInRect(const CRecognizerImage& image, const CImageRect& r) {
    return BlackCentroidInRect(image, r, true);
}
CFixedNumber GetBlackCentroidYInRect(const CRecognizerImage& image, const CImageRect& r) {
    return BlackCentroidInRect(image, r, false);
}
