// The module's configuration values. Each is built by the start-up table from its section,
// name and default, and fetched from the configuration store once per process on first use.
#pragma once

#include <cstdint>

#include "lumen/engine/BoolSetup.h"
#include "lumen/engine/SetupShim.h"
#include "lumen/engine/StaticObject.h"

#define LUMEN_SETUP_BOOL(object, section, name, value) \
    extern CStaticObject<Shim::CCacheSetup<bool>> object;
#define LUMEN_SETUP_INT(object, section, name, value) \
    extern CStaticObject<Shim::CCacheSetup<int>> object;
#define LUMEN_SETUP_COLOR(object, section, name, value) \
    extern CStaticObject<Shim::CCacheSetupColor> object;
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT

// The setup type every value of the module is built with.
constexpr int kLumenSetupType = 1;

// "NoStructSubstitutionPenaltyArcs", read afresh through an uncached value on every call.
Mrw::CUnicodeString ReadNoStructSubstitutionPenaltyArcs();

// Start-up step: builds every value (nothing is fetched then). The exit step destroys them.
void BuildConfigValues();
void DestroyConfigValues() noexcept;
