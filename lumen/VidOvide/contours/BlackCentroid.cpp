#include "lumen/VidOvide/contours/BlackCentroid.h"

#include <algorithm>

#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

CImagePoint GetBlackCentroidInRect(const CRecognizerImage* image, const CImageRect& r) {
    if (image == nullptr) Mrw::GenerateInternalError("Object", 266);
    InterpreterCheck(!r.IsEmpty() && !image->IsEmpty());
    if (r.Meets(image->GetBoundingRect())) return GetBlackCentre(*image, r);
    const CImageRect grown = GetImageRectInflated(*image);
    InterpreterCheck(r.Meets(grown));
    const int left = std::max(r.left, grown.left), right = std::min(r.right, grown.right);
    const int top = std::max(r.top, grown.top), bottom = std::min(r.bottom, grown.bottom);
    return CImagePoint((left + right) >> 1, (top + bottom) >> 1);
}
