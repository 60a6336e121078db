// The contour patterns file on any bytes: it loads, or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION. A loaded base classifies a query and writes a file that loads again
// to the same records and weights.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/PatternQuery.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CGraphemeSet::InitAllocator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CContourPatterns base(u"Normal");
    if (!fuzzing::Loaded(base, data, size)) return 0;
    SContourFeatures query;
    for (size_t i = 0; i < SContourFeatures::kCount; ++i) query.values[i] = uint8_t(i % 31);
    std::vector<CRecVariant> variants;
    base.Recognize(query, variants, false, nullptr);
    if (variants.size() > size_t(CContourPatterns::kMaxVariants)) __builtin_trap();
    for (const CRecVariant& v : variants)
        if (v.C[0] < 0 || v.C[0] > 500 || !base.GetGridSet().Has(v.grapheme)) __builtin_trap();
    std::vector<uint8_t> stored;
    {
        Mrw::CMemoryFile out(stored);
        Mrw::CArchive archive(out, Mrw::CArchive::store, 4096);
        for (uint32_t word : {CContourPatterns::kMagic, 2u, 3u, 19u, 74u, CContourPatterns::kWeightsFlag, 0u, 0u, 0u,
                              0u, 0u, 0u})
            archive.WriteInt<uint32_t>(word);
        base.Set().Write(archive);
        base.Weights().Write(archive);
        archive.Close();
    }
    CContourPatterns again(u"Normal");
    Mrw::CMemoryFile in(stored.data(), stored.size());
    Mrw::CArchive archive(in, Mrw::CArchive::load, 4096);
    again.LoadFrom(archive, nullptr);
    if (again.Set().Records().size() != base.Set().Records().size()) __builtin_trap();
    for (int code : {0, 1, 65, 1000, 131071})
        if (!(again.Weights().Get(code) == base.Weights().Get(code))) __builtin_trap();
    return 0;
}
