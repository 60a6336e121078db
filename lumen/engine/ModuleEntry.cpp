// The load and unload entry of the module's shared library.
#include "lumen/engine/Module.h"
#include "lumen/engine/StartupTable.h"

#include "platform/Marrow/Exception.h"

namespace {

#ifdef LUMEN_FAILING_STATIC_STEP
// A test build: a static step that fails as a bad data file would.
void FailingStep() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE); }
LUMEN_STARTUP_STEP(kFailingStep, EStartupRank::ConfigValues, 1000, "failing step", FailingStep,
                   nullptr);
#endif

constinit bool g_loaded = false;

__attribute__((constructor)) void OnLoad() { g_loaded = ModuleAttach(MrwThisModuleHandle()); }

__attribute__((destructor)) void OnUnload() {
    if (g_loaded) ModuleDetach();
    g_loaded = false;
}

}  // namespace

// Whether the load entry succeeded. The object library's loader refuses a module whose entry
// failed by itself; a host that opens the module directly finds 0 here and unloads it.
extern "C" __attribute__((visibility("default"))) int LumenModuleEntryResult() {
    return g_loaded ? 1 : 0;
}
