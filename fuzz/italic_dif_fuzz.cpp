// The italic difference patterns file on any bytes: it loads, or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION. A loaded base evaluates every pattern and writes a file whose
// reading writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ArchiveRoundTrip.h"
#include "fuzz/PatternQuery.h"
#include "lumen/VidOvide/classifiers/ItalicDifPatterns.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CGraphemeSet::InitAllocator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CItalicDiffPatterns base;
    if (!fuzzing::Loaded(base, data, size)) return 0;
    const CGraphicImage graph = fuzzing::SmallGraph();
    uint8_t features[73];
    for (int k = 0; k < 73; ++k) features[k] = uint8_t((k * 11) % 31);
    CNoPatternRating rating;
    for (const CItalicDiffPattern& p : base.Patterns()) {
        const int32_t score = base.Evaluate(p.grapheme, features, graph, &rating);
        if (!p.body.IsApplied() && score != CItalicDiffPatterns::kNoScore) __builtin_trap();
    }
    const std::vector<uint8_t> stored = fuzzing::Stored(base);
    CItalicDiffPatterns again;
    fuzzing::Load(again, stored.data(), stored.size());
    if (fuzzing::Stored(again) != stored) __builtin_trap();
    if (fuzzing::Stored(*base.Clone(nullptr)) != stored) __builtin_trap();
    return 0;
}
