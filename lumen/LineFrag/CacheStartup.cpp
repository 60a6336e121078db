// Installs the user pattern cache as the session pool's cache for the module; test programs
// install it themselves.
#include "lumen/LineFrag/Cache.h"
#include "lumen/engine/StartupTable.h"

namespace {

Mrw::CPtr<IUserPatternCache> CreateCacheForPool() { return Mrw::CPtr<IUserPatternCache>(CCache::CreateCache().Get()); }

void InstallUserPatternCache() { SetCreateUserPatternCacheFunction(&CreateCacheForPool); }
void RemoveUserPatternCache() { SetCreateUserPatternCacheFunction(nullptr); }

LUMEN_STARTUP_STEP(kUserPatternCacheStep, EStartupRank::CreatableClasses, 5, "user pattern cache",
                   InstallUserPatternCache, RemoveUserPatternCache);

}  // namespace
