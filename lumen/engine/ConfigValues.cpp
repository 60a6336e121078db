// The module's configuration values.
#include "lumen/engine/ConfigValues.h"

#include "platform/Marrow/MemoryManager.h"

#define LUMEN_SETUP_BOOL(object, section, name, value) \
    constinit CStaticObject<Shim::CCacheSetup<bool>> object;
#define LUMEN_SETUP_INT(object, section, name, value) \
    constinit CStaticObject<Shim::CCacheSetup<int>> object;
#define LUMEN_SETUP_COLOR(object, section, name, value) \
    constinit CStaticObject<Shim::CCacheSetupColor> object;
#define LUMEN_SETUP_TEXT(object, section, name, value)
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT

Mrw::CUnicodeString ReadNoStructSubstitutionPenaltyArcs() {
#define LUMEN_SETUP_TEXT(object, section, name, value)              \
    Mrw::CMemoryManagerSwitcher defaultManager;                     \
    Shim::CSetupBase setting(section, name, kLumenSetupType);        \
    Mrw::CUnicodeString text = setting.GetString();                 \
    return text.IsEmpty() ? Mrw::CUnicodeString(value) : text;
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
