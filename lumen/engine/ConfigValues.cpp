// The module's configuration values.
#include "lumen/engine/ConfigValues.h"

#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/MemoryManager.h"

#define LUMEN_SETUP_BOOL(object, section, name, value) \
    constinit CStaticObject<Mrw::CCacheSetup<bool>> object;
#define LUMEN_SETUP_INT(object, section, name, value) \
    constinit CStaticObject<Mrw::CCacheSetup<int>> object;
#define LUMEN_SETUP_COLOR(object, section, name, value) \
    constinit CStaticObject<Mrw::CCacheSetupColor> object;
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT

Mrw::CUnicodeString ReadNoStructSubstitutionPenaltyArcs() {
#define LUMEN_SETUP_TEXT(object, section, name, value)              \
    Mrw::CMemoryManagerSwitcher defaultManager;                     \
    Mrw::CSetup<Mrw::CUnicodeString> setting(section, name, value, kLumenSetupType); \
    return setting.Get();
#define LUMEN_SETUP_BOOL(object, section, name, value)
#define LUMEN_SETUP_INT LUMEN_SETUP_BOOL
#define LUMEN_SETUP_COLOR LUMEN_SETUP_BOOL
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT
}

void BuildConfigValues() {
#define LUMEN_SETUP_BOOL(object, section, name, value) \
    object.Construct(section, name, value, kLumenSetupType);
#define LUMEN_SETUP_INT LUMEN_SETUP_BOOL
#define LUMEN_SETUP_COLOR LUMEN_SETUP_BOOL
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT
}

void DestroyConfigValues() noexcept {
#define LUMEN_SETUP_BOOL(object, section, name, value) object.Destroy();
#define LUMEN_SETUP_INT LUMEN_SETUP_BOOL
#define LUMEN_SETUP_COLOR LUMEN_SETUP_BOOL
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT
}

LUMEN_STARTUP_STEP(kConfigValuesStep, EStartupRank::ConfigValues, 1, "configuration values",
                   BuildConfigValues, DestroyConfigValues);
