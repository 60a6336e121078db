// The user patterns file on any bytes: it loads, raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION, or ends with the cancel of a question. A loaded cache compares a
// candidate with its patterns, and what it writes reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/LineFrag/Cache.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/MemoryFile.h"

namespace {

std::vector<uint8_t> Store(CCache& cache) {
    std::vector<uint8_t> bytes;
    Mrw::CMemoryFile file(bytes);
    Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
    cache.Serialize(archive);
    archive.Close();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CacheFuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mrw::CPtr<CCache> cache = CCache::CreateCache();
    try {
        Mrw::CMemoryFile file(data, size);
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        cache->Serialize(archive);
    } catch (const Mrw::CErrorException&) {
        return 0;
    } catch (const CUserCancelException&) {
        return 0;
    }
    for (const CCachePattern* p : cache->Patterns())
        if (!p->stored || int(p->map.size()) != p->Stride() * p->MapRows()) __builtin_trap();
    // A 6 x 9 block against every pattern.
    std::vector<uint32_t> words;
    for (int r = 0; r < 9; ++r) {
        words.push_back(MakeRLERun(1, 5));
        words.push_back(RLE_LINE_END);
    }
    const CRLEImage image = CRLEImage::FromRunWords(6, 9, words.data(), words.size());
    CGraphemeSet allowed;
    for (const CCachePattern* p : cache->Patterns()) allowed.Add(p->key.grapheme);
    std::vector<CRecVariant> variants;
    cache->RecognizeWithCache(variants, CMetricImage(Mrw::CRect(0, 0, 6, 9), image, 7, 9), allowed, 0);
    const std::vector<uint8_t> first = Store(*cache);
    Mrw::CPtr<CCache> again = CCache::CreateCache();
    {
        Mrw::CMemoryFile file(first.data(), first.size());
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        again->Serialize(archive);
    }
    if (again->GetAttributes() != 0 || Store(*again) != first) __builtin_trap();
    return 0;
}
