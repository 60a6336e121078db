// The raster pattern file on any bytes: it loads, or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION. A loaded base classifies a blank and a full fragment into variants
// of graphemes it holds, at a raster distance of at most 400 (a record is taken when it is
// nearer than 400, and the geometry correction may then raise it to 400, never past), and
// answers the distance of each of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/PatternQuery.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CGraphemeSet::InitAllocator();
    return 0;
}

namespace {

CRLEImage Fragment(int rows, int columns, bool black) {
    std::vector<uint32_t> words;
    for (int y = 0; y < rows; ++y) {
        if (black) words.push_back(MakeRLERun(0, columns));
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(columns, rows, words.data(), words.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRasterPatterns base(u"Normal");
    if (!fuzzing::Loaded(base, data, size)) return 0;
    const CRasterParams& params = base.Params();
    CGraphemeSet graphemes;
    base.GetGraphemes(graphemes);
    const CMetricImage image(Mrw::CRect(0, 0, 8, 10), Fragment(10, 8, true), 8, 8);
    for (bool black : {false, true}) {
        const CRLEImage fragment = Fragment(params.rows, params.columns, black);
        std::vector<CRecVariant> variants;
        base.Recognize(0, variants, image, fragment, true);
        for (const CRecVariant& v : variants)
            if (v.r[1] > CRasterPatterns::kNoMatch || !graphemes.Has(v.grapheme)) __builtin_trap();
        CRasterCompareCode code;
        CRasterCompareCode::Prepare(fragment, params, false, code);
        for (const CRecVariant& v : variants) {
            const auto [number, distance] = base.GetGraphemeDistance(image, code, v.grapheme, 0);
            if (base.Patterns().Find(v.grapheme, number) < 0 || distance > CRasterPatterns::kNoMatch) __builtin_trap();
        }
        int8_t cells[32 * 32] = {};
        if (variants.size() >= 2) (void)base.GetDifference(variants[0], variants[1], cells);
    }
    return 0;
}
