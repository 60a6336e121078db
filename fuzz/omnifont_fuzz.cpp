// The omnifont patterns file on any bytes: it loads, or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION. A loaded base compares a query, ranks its answers by the
// differential patterns, and writes a file whose reading writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ArchiveRoundTrip.h"
#include "fuzz/PatternQuery.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace {

// Raster data for no grapheme.
struct CNoRaster : IOmnifontRasterCompanion {
    void PrepareCompare(const COmnifontImages&) override {}
    bool HasGraphemePatterns(int) const override { return false; }
    void FillRasterData(CRecVariant&, const COmnifontImages&) override { __builtin_trap(); }
    int GetRelation(const CRecVariant&, const CRecVariant&, const COmnifontImages&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CGraphemeSet::InitAllocator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COmnifontPatterns base(u"Normal");
    if (!fuzzing::Loaded(base, data, size)) return 0;
    const CGraphicImage graph = fuzzing::SmallGraph();
    uint8_t query[73];
    for (int k = 0; k < 73; ++k) query[k] = uint8_t((k * 7) % 31);
    std::vector<CRecVariant> variants;
    base.CompareAll(query, graph, true, variants);
    if (variants.size() > size_t(COmnifontPatterns::kCandidates)) __builtin_trap();
    for (const CRecVariant& v : variants)
        if (v.o[1] < 0 || v.o[1] > 300 || !base.HasPatterns(v.grapheme)) __builtin_trap();
    base.CompareAllStyled(query, graph, RVF_Plus, true, variants);
    CNoRaster raster;
    base.SetRasterCompanion(&raster);
    base.SortByDifPatterns(query, COmnifontImages{graph}, variants);

    const std::vector<uint8_t> stored = fuzzing::Stored(base);
    COmnifontPatterns again(u"Normal");
    fuzzing::Load(again, stored.data(), stored.size());
    if (fuzzing::Stored(again) != stored) __builtin_trap();
    return 0;
}
