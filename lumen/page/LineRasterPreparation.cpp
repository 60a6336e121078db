#include "lumen/page/LineRasterPreparation.h"

#include "lumen/page/FloodingAnalyzer.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

// One pass of the analyzer over the raster; true when it flooded.
bool FloodPass(CLineRequest& request, CRLEImage& raster, bool lenient) {
    CFloodingAnalyzer analyzer;
    analyzer.image = raster;
    analyzer.baseLength = request.lineHeight;
    analyzer.ratio = request.scale;
    analyzer.lenient = lenient;
    if (analyzer.Analyze() != 2) return false;
    analyzer.Flood();
    raster = analyzer.image;
    analyzer.Flood();  // a flooded analyzer keeps its image
    request.baseInBand += analyzer.distance;
    request.modeBits = uint8_t((request.modeBits & ~LM_FLOODING_PENDING) | LM_FLOODED);
    return true;
}

}  // namespace

int LineWideningStep(int32_t n) noexcept {
    // Integer division truncates toward zero; below zero one step lower gives the floor.
    return n > 0 ? n / 15 : (n - 14) / 15;
}

bool TryFloodingCleanup(CLineRequest& request, CRLEImage& raster) {
    if (!FloodPass(request, raster, false)) return false;
    request.style |= LT_DRAFT_PRINTER;
    return true;
}

void FloodingCleanupOrMark(CLineRequest& request, CRLEImage& raster) {
    if (!FloodPass(request, raster, true)) request.modeBits |= LM_FLOODING_PENDING;
}

int PrepareImageByFlags(CLineRequest& request, CRLEImage& raster) {
    if ((request.modeBits & LM_FLOODING_PENDING) != 0 && TryFloodingCleanup(request, raster)) return 1;
    if ((request.style & LT_DRAFT_PRINTER) != 0) FloodingCleanupOrMark(request, raster);
    if ((request.style & LT_CMC7) != 0) {
        const int k = LineWideningStep(request.lineHeight);
        // A negative step would end runs before they start.
        if (k < 0) MRW_INTERNAL_ERROR();
        if (k > 0) raster.DilateRight(2 * k);
    }
    return 0;
}
