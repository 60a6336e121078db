// Installs the user pattern cache as the session pool's cache for the module, the session's
// lookup through which the recognizers reach it and the similar images finder's creator; test
// programs install them themselves.
#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/SimilarImagesFinder.h"
#include "lumen/engine/StartupTable.h"

namespace {

Mrw::CPtr<ISimilarImagesFinder> CreateFinder() { return Mrw::CPtr<ISimilarImagesFinder>(new CSimilarImagesFinder); }

Mrw::CPtr<IUserPatternCache> CreateCacheForPool() { return Mrw::CPtr<IUserPatternCache>(CCache::CreateCache().Get()); }

void InstallUserPatternCache()
{
    SetCreateUserPatternCacheFunction(&CreateCacheForPool);
    LineFrag::SetUserPatternCacheLookup(&LineFrag::SessionCacheLookup());
    SetCreateSimilarImagesFinderFunction(&CreateFinder);
}

void RemoveUserPatternCache()
{
    SetCreateSimilarImagesFinderFunction(nullptr);
    LineFrag::SetUserPatternCacheLookup(nullptr);
    SetCreateUserPatternCacheFunction(nullptr);
}

LUMEN_STARTUP_STEP(kUserPatternCacheStep, EStartupRank::CreatableClasses, 5, "user pattern cache",
                   InstallUserPatternCache, RemoveUserPatternCache);

}  // namespace
