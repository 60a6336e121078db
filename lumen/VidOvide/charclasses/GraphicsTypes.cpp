// Graphics types of alphabets and their per-language cache.
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"

#include <atomic>
#include <memory>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

std::unique_ptr<std::atomic<int32_t>[]> g_cache;
int g_cacheSize = 0;

}  // namespace

TGraphicsType GetDominantGraphicsType(const Mrw::CUnicodeSet& alphabet) {
    const CConstantRegistry& constants = ModuleConstants();
    const CConstantList& sets = constants.Get<CConstantList>("GraphicsTypeLetterSets");
    MRW_ASSERT(sets.size() == GT_Count);
    TGraphicsType best = GT_None;
    int bestCount = 0;
    for (int t = 0; t < GT_Count; ++t) {
        int count = (alphabet & constants.Get<Mrw::CUnicodeSet>(sets[static_cast<size_t>(t)])).Count();
        if (count > bestCount) {
            bestCount = count;
            best = static_cast<TGraphicsType>(t);
        }
    }
    return best;
}

void InitGraphicsTypesCache() {
    auto cache = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(LangInfo::languagesCount));
    for (int i = 0; i < LangInfo::languagesCount; ++i) cache[i].store(GT_None, std::memory_order_relaxed);
    g_cache = std::move(cache);
    g_cacheSize = LangInfo::languagesCount;
}

TGraphicsType GetLanguageGraphicsType(int16_t language) {
    return GetDominantGraphicsType(UnicodeLangInfo::GetLanguageAlphabet(language));
}

TGraphicsType GetGraphicsType(int16_t language) {
    MRW_ASSERT(g_cache && g_cacheSize == LangInfo::languagesCount);
    if (!LangInfo::IsValidLanguageId(language)) return GT_None;
    std::atomic<int32_t>& entry = g_cache[language];
    int32_t type = entry.load(std::memory_order_relaxed);
    if (type == GT_None) {
        type = GetLanguageGraphicsType(language);
        entry.store(type, std::memory_order_relaxed);
    }
    return static_cast<TGraphicsType>(type);
}

}  // namespace Lumen
