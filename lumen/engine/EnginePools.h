// Process-wide memory managers, block pools and their locks, built by the start-up table.
#pragma once

#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/BlockManager.h"
#include "platform/Marrow/HeapManager.h"
#include "platform/Marrow/StackManager.h"

// Scratch memory of structural pattern selection, and of the raster and segment recognizers.
extern CStaticObject<Mrw::CStackManager> splSelectionStack;
extern CStaticObject<Mrw::CStackManager> rasterRecognizerStack;
// The user pattern cache's heap, and the recognizer patterns manager's (destroyed by a step
// of the module initializer list).
extern CStaticObject<Mrw::CHeapManager> userPatternCacheHeap;
extern CStaticObject<Mrw::CHeapManager> patternsManagerHeap;
// Pools of contour extraction and of the line image filter.
extern CStaticObject<Mrw::CBlockManager> contourPool4, contourPool40, lineFilterPool68;
// Pool of the connected-area records of run-length images (lumen/VidOvide/images).
constexpr size_t kConnectedAreaBlockSize = 112;
extern CStaticObject<Mrw::CBlockManager> connectedAreaPool;

// The start-up step of the managers and pools, and its exit. (The pools of the
// structural-language variables are lumen/Spl's, built by a later step.)
void BuildEnginePools();
void DestroyEnginePools() noexcept;
