// The module's start-up table, and the load and unload entry of liblumen.so.
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/MessageIds.h"
#include "lumen/engine/Module.h"
#include "lumen/engine/ModuleShim.h"
#include "lumen/engine/StartupTable.h"

#include <dlfcn.h>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

namespace {

constinit CStaticObject<Mrw::rational> g_inchesPerMetre;

void AddResourceModule() { Shim::AddResourceModule(GetModuleHandle()); }
void RemoveResourceModule() { Shim::RemoveResourceModule(GetModuleHandle()); }
void CheckObjectLibraryVersion() {
    if (Shim::GetMarrowObjectsVersion() != 902) MRW_INTERNAL_ERROR();
}
void BuildInchesPerMetre() { g_inchesPerMetre.Construct(int64_t{3937}, int64_t{100}); }
void DestroyInchesPerMetre() { g_inchesPerMetre.Destroy(); }

#ifdef LUMEN_FAILING_STATIC_STEP
// A test build: a static step that fails as a bad data file would.
void FailingStep() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE); }
#endif

// In order: the static part, message identifiers, configuration values, creatable classes and
// compiled assemblies (filled in by the subsystems that own them), initializer-list steps,
// managers and pools, and the structural-language pools last.
const CStartupStep kStartupTable[] = {
    {"resource module", AddResourceModule, RemoveResourceModule},
    {"object library version", CheckObjectLibraryVersion, nullptr},
    {"inches per metre", BuildInchesPerMetre, DestroyInchesPerMetre},
    {"message identifiers", BuildMessageIds, DestroyMessageIds},
    {"configuration values", BuildConfigValues, DestroyConfigValues},
#ifdef LUMEN_FAILING_STATIC_STEP
    {"failing step", FailingStep, nullptr},
#endif
    {"initializer list steps", AddInitializerSteps, RemoveInitializerSteps},
    {"memory managers and pools", BuildEnginePools, DestroyEnginePools},
    {"structural-language pools", BuildSplVariablePools, DestroySplVariablePools},
};

constinit bool g_loaded = false;

void* OwnHandle() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&OwnHandle), &info);
    return info.dli_fbase;
}

__attribute__((constructor)) void OnLoad() {
    g_loaded = ModuleAttach(OwnHandle(), kStartupTable, std::size(kStartupTable));
}

__attribute__((destructor)) void OnUnload() {
    if (g_loaded) ModuleDetach();
    g_loaded = false;
}

}  // namespace

// Whether the load entry succeeded: a loader that finds 0 here unloads the module and
// reports that it could not be loaded.
extern "C" __attribute__((visibility("default"))) int LumenModuleEntryResult() {
    return g_loaded ? 1 : 0;
}
