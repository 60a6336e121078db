// Process-wide memory managers, block pools and their locks.
#include "lumen/engine/EnginePools.h"

#include <iterator>

#include "lumen/engine/StartupTable.h"

constinit CStaticObject<Mrw::CStackManager> splSelectionStack;
constinit CStaticObject<Mrw::CStackManager> rasterRecognizerStack;
constinit CStaticObject<Mrw::CHeapManager> userPatternCacheHeap;
constinit CStaticObject<Mrw::CHeapManager> patternsManagerHeap;
constinit CStaticObject<Mrw::CBlockManager> splPool12, splPool16, splPool20, splPool72,
    splPool152, splPool8;
constinit CStaticObject<Mrw::CBlockManager> contourPool4, contourPool40, lineFilterPool68;

namespace {

constexpr size_t kPageBytes = 65536;
constinit CStaticObject<Mrw::CCriticalSection> g_splLocks[6];

// The structural-language pools and their block sizes, each with its lock in g_splLocks.
struct SplPool {
    CStaticObject<Mrw::CBlockManager>* pool;
    size_t blockSize;
};
constexpr SplPool kSplPools[] = {{&splPool12, 12}, {&splPool16, 16},   {&splPool20, 20},
                                 {&splPool72, 72}, {&splPool152, 152}, {&splPool8, 8}};
static_assert(std::size(kSplPools) == std::size(g_splLocks));

// A pool whose pages hold 64 KiB of blocks.
void BuildPool(CStaticObject<Mrw::CBlockManager>& pool, size_t blockSize,
               Mrw::CCriticalSection* section = nullptr) {
    pool.Construct(blockSize, kPageBytes / blockSize, section);
}

}  // namespace

void BuildEnginePools() {
    splSelectionStack.Construct(65536);
    rasterRecognizerStack.Construct(65536);
    userPatternCacheHeap.Construct();
    patternsManagerHeap.Construct();
    BuildPool(contourPool4, 4);
    BuildPool(contourPool40, 40);
    BuildPool(lineFilterPool68, 68);
}

void DestroyEnginePools() noexcept {
    lineFilterPool68.Destroy();
    contourPool40.Destroy();
    contourPool4.Destroy();
    patternsManagerHeap.Destroy();
    userPatternCacheHeap.Destroy();
    rasterRecognizerStack.Destroy();
    splSelectionStack.Destroy();
}

void BuildSplVariablePools() {
    for (size_t i = 0; i < std::size(kSplPools); ++i)
        BuildPool(*kSplPools[i].pool, kSplPools[i].blockSize, &g_splLocks[i].Construct());
}

void DestroySplVariablePools() noexcept {
    for (size_t i = std::size(kSplPools); i-- > 0;) {
        kSplPools[i].pool->Destroy();
        g_splLocks[i].Destroy();
    }
}

LUMEN_STARTUP_STEP(kEnginePoolsStep, EStartupRank::MemoryPools, 1, "memory managers and pools",
                   BuildEnginePools, DestroyEnginePools);
LUMEN_STARTUP_STEP(kSplVariablePoolsStep, EStartupRank::SplVariablePools, 1,
                   "structural-language pools", BuildSplVariablePools, DestroySplVariablePools);
