#include "lumen/page/E13bLine.h"

#include "lumen/page/CMC7Line.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/E13bLine";

}  // namespace

bool MagneticInkCutAllowed(const CLine& line, int top, int n, const int* crossings, int baseLine) {
    if (n < 2 * line.GetLetterHeight() / 9) return true;
    if (const auto* e = dynamic_cast<const CE13bLine*>(&line)) return e->CutAllowedByRowCosts(top, n, crossings, baseLine);
    if (const auto* c = dynamic_cast<const CCMC7Line*>(&line)) return c->CutAllowedByRowCosts(top, n, crossings, baseLine);
    MRW_INTERNAL_ERROR();
}

CE13bLine::CE13bLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : CRasterLine(image, description, context) {
    if (!(GetTextType() & LT_E13B)) Mrw::GenerateInternalError(kSource, 19);
}

bool CE13bLine::ClassifyGaps() {
    const int h = GetLetterHeight();
    SetSpaceStatistics(h, h, h);
    ClassifyGapsByWidth(h, 3 * h / 9);
    return true;
}

