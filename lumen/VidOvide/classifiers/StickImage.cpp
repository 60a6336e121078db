#include "lumen/VidOvide/classifiers/StickImage.h"

#include <vector>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StandardImage.h"
#include "platform/Marrow/Exception.h"

CRLEImage BuildStickImage(const CMetricImage& image, const CRasterParams& params) {
    MRW_ASSERT(params.rows >= 1 && params.rows <= 32 && params.columns >= 1 && params.columns <= 32);
    const CRLEImage& source = image.GetImage();
    if (!source.IsEmpty()) {
        const Mrw::CRect ink = source.GetBlackBox();
        if (!ink.IsRectEmpty()) {
            const CRLEImage cropped = source.CropToRect(ink);
            SStandardImageParams standard;
            standard.width = params.rows;
            standard.height = params.columns;
            standard.flags = params.third;
            CRLEImage stick = NormalizeStandardImage(cropped, cropped.GetHeight(), standard);
            if (!stick.IsEmpty() && stick.GetHeight() == params.rows) return stick;
        }
    }
    const std::vector<uint32_t> lines(size_t(params.rows), RLE_LINE_END);
    return CRLEImage::FromRunWords(params.columns, params.rows, lines.data(), lines.size());
}
