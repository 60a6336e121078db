// The module-wide start-up constants: every unit of the name-list files under data/constants,
// built in file and line order during start-up and destroyed in reverse order at unload.
#pragma once

#include <vector>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/NameListFile.h"

namespace Lumen {

// The units of the compiled-in files, in build order (parsed once, on first use).
const std::vector<SNameListUnit>& ConstantUnits();

// The registry that holds the module's constants. Read-only once they are built. After
// BuildStartupConstantsOnFirstUse, the first caller builds every unit not built yet (under a
// lock, from the default memory manager); a unit that fails is reported to that caller, and
// the next caller tries again.
CConstantRegistry& ModuleConstants();

// Builds unit index of ConstantUnits(). Building a unit twice, or out of order, is an internal
// error (a later unit may read the constants of an earlier one).
void BuildConstantUnit(int index);
// Builds every unit not built yet, in order. When one fails, every constant is destroyed again
// before the error propagates.
void BuildStartupConstants();
// With DestroyStartupConstants, the step of the module's start-up table: the constants are
// built by the first reader that needs them, not at load.
void BuildStartupConstantsOnFirstUse();
// Destroys every constant, the last built first, and ends building on first use; afterwards
// they can be built again.
void DestroyStartupConstants() noexcept;
// How many units are built.
int BuiltConstantUnits();

}  // namespace Lumen
