// Process-wide memory managers, block pools and their locks, built by the start-up table.
#pragma once

#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/BlockManager.h"
#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/HeapManager.h"
#include "platform/Marrow/StackManager.h"

// Scratch memory of structural pattern selection, and of the raster and segment recognizers.
extern CStaticObject<Mrw::CStackManager> splSelectionStack;
extern CStaticObject<Mrw::CStackManager> rasterRecognizerStack;
// The user pattern cache's heap, and the recognizer patterns manager's (destroyed by a step
// of the module initializer list).
extern CStaticObject<Mrw::CHeapManager> userPatternCacheHeap;
extern CStaticObject<Mrw::CHeapManager> patternsManagerHeap;
// Pools of the structural-language variables, each used only under its own lock.
extern CStaticObject<Mrw::CBlockManager> splPool12, splPool16, splPool20, splPool72, splPool152,
    splPool8;
// Pools of contour extraction and of the line image filter.
extern CStaticObject<Mrw::CBlockManager> contourPool4, contourPool40, lineFilterPool68;

// Start-up steps: the managers and the unlocked pools; the locked structural-language pools,
// which the table builds last. Each exit step destroys what its step built.
void BuildEnginePools();
void DestroyEnginePools() noexcept;
void BuildSplVariablePools();
void DestroySplVariablePools() noexcept;
