// The module's configuration values. Each is built by the start-up table from its section,
// name and default, and fetched from the object library's configuration store once per
// process on first use (under Mrw::cacheSetupSection), then answered from its cache.
#pragma once

#include <cstdint>

#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/Setup.h"

#define LUMEN_SETUP_BOOL(object, section, name, value) \
    extern CStaticObject<Mrw::CCacheSetup<bool>> object;
#define LUMEN_SETUP_INT(object, section, name, value) \
    extern CStaticObject<Mrw::CCacheSetup<int>> object;
#define LUMEN_SETUP_COLOR(object, section, name, value) \
    extern CStaticObject<Mrw::CCacheSetupColor> object;
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT

// The setup type every value of the module is built with.
constexpr int kLumenSetupType = 1;

// "NoStructSubstitutionPenaltyArcs", read afresh through a local uncached value on every call,
// with the default memory manager current.
Mrw::CUnicodeString ReadNoStructSubstitutionPenaltyArcs();

// Start-up step: builds every value (nothing is fetched then). The exit step destroys them.
void BuildConfigValues();
void DestroyConfigValues() noexcept;
