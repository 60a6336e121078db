#include "lumen/page/CMC7Line.h"

#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/CMC7Line";

}  // namespace

CCMC7Line::CCMC7Line(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : CRasterLine(image, description, context) {
    if (!(GetTextType() & LT_CMC7)) Mrw::GenerateInternalError(kSource, 21);
}

bool CCMC7Line::ClassifyGaps() {
    const int h = GetLetterHeight();
    SetSpaceStatistics(2 * h / 3, h / 3, h);
    ClassifyGapsByWidth(h, h / 3);
    return true;
}

bool CCMC7Line::IsCutAllowed(int top, int n, const int* crossings, int baseLine) const {
    return MagneticInkCutAllowed(*this, top, n, crossings, baseLine);
}
