#include "lumen/LineFrag/UserPatternCacheEntry.h"

namespace LineFrag {
namespace {

IUserPatternCacheLookup* g_lookup = nullptr;

}  // namespace

IUserPatternCacheEntry* CurrentUserPatternCacheEntry(bool create)
{
    return g_lookup != nullptr ? g_lookup->GetCacheEntry(create) : nullptr;
}

void SetUserPatternCacheLookup(IUserPatternCacheLookup* lookup) noexcept { g_lookup = lookup; }

}  // namespace LineFrag
