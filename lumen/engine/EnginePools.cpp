// Process-wide memory managers, block pools and their locks.
#include "lumen/engine/EnginePools.h"

#include "lumen/engine/StartupTable.h"

constinit CStaticObject<Mrw::CStackManager> splSelectionStack;
constinit CStaticObject<Mrw::CStackManager> rasterRecognizerStack;
constinit CStaticObject<Mrw::CHeapManager> userPatternCacheHeap;
constinit CStaticObject<Mrw::CHeapManager> patternsManagerHeap;
constinit CStaticObject<Mrw::CBlockManager> contourPool4, contourPool40, lineFilterPool68;
constinit CStaticObject<Mrw::CBlockManager> connectedAreaPool;

namespace {

constexpr size_t kPageBytes = 65536;

// A pool whose pages hold 64 KiB of blocks.
void BuildPool(CStaticObject<Mrw::CBlockManager>& pool, size_t blockSize) {
    pool.Construct(blockSize, kPageBytes / blockSize);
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
    BuildPool(connectedAreaPool, kConnectedAreaBlockSize);
}

void DestroyEnginePools() noexcept {
    connectedAreaPool.Destroy();
    lineFilterPool68.Destroy();
    contourPool40.Destroy();
    contourPool4.Destroy();
    patternsManagerHeap.Destroy();
    userPatternCacheHeap.Destroy();
    rasterRecognizerStack.Destroy();
    splSelectionStack.Destroy();
}

LUMEN_STARTUP_STEP(kEnginePoolsStep, EStartupRank::MemoryPools, 1, "memory managers and pools",
                   BuildEnginePools, DestroyEnginePools);
