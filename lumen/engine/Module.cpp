// The module's handle, folder, initialisation and termination, and its load and unload entry.
#include "lumen/engine/Module.h"

#include <sys/auxv.h>

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/EngineConstants.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/FileSystem.h"
#include "platform/Marrow/Rational.h"

namespace {

// Null until ModuleAttach records the handle or GetModuleHandle falls back to the main program.
constinit Mrw::ModuleHandle g_handle = nullptr;

// With the folder "/opt/lumen/" and the extension ".so", u"RegExp" gives "/opt/lumen/RegExp.so".
// The path is absolute, so the loader's search path plays no part.
Mrw::CUnicodeString CompanionPath(const char16_t* name) {
    return Mrw::FileSystem::Merge(GetModuleFolder(),
                                  Mrw::CUnicodeString(name) + Mrw::GetModuleFileExtension());
}

// ---- the static part's own steps ----

constinit CStaticObject<Mrw::rational> g_inchesPerMetre;

void AddResourceModule() { Mrw::AddResourceModule(GetModuleHandle()); }
void RemoveResourceModule() { Mrw::RemoveResourceModule(GetModuleHandle()); }
void CheckObjectLibraryVersion() {
    if (Mrw::GetMarrowObjectsVersion() != 902) MRW_INTERNAL_ERROR();
}
// Kept as the exact ratio 3937/100, that is 39.37, so that conversions do not start from a rounded
// value.
void BuildInchesPerMetre() { g_inchesPerMetre.Construct(int64_t{3937}, int64_t{100}); }
void DestroyInchesPerMetre() { g_inchesPerMetre.Destroy(); }

LUMEN_STARTUP_STEP(kResourceModuleStep, EStartupRank::StaticPart, 1, "resource module",
                   AddResourceModule, RemoveResourceModule);
LUMEN_STARTUP_STEP(kVersionStep, EStartupRank::StaticPart, 2, "object library version",
                   CheckObjectLibraryVersion, nullptr);
LUMEN_STARTUP_STEP(kInchesPerMetreStep, EStartupRank::StaticPart, 3, "inches per metre",
                   BuildInchesPerMetre, DestroyInchesPerMetre);

}  // namespace

// Valid only between the build and destroy functions of its step; outside that span Get raises an
// internal error.
const Mrw::rational& InchesPerMetre() { return g_inchesPerMetre.Get(); }

void RecordModuleHandle(Mrw::ModuleHandle handle) {
    MRW_ASSERT(handle != nullptr);
    // Recording the same handle twice is accepted. A fallback handle taken earlier by
    // GetModuleHandle would differ and fail here, so nothing may ask for the handle before
    // ModuleAttach has recorded it.
    MRW_ASSERT(g_handle == nullptr || g_handle == handle);
    g_handle = handle;
}

Mrw::ModuleHandle GetModuleHandle() {
    if (!g_handle) {
        // The program headers of the main program lie inside its image.
        g_handle = Mrw::GetModuleHandle(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    }
    MRW_ASSERT(g_handle != nullptr);
    return g_handle;
}

Mrw::CUnicodeString GetModuleFileName() { return Mrw::GetModuleFileName(GetModuleHandle()); }

Mrw::CUnicodeString GetModuleFolder() {
    return Mrw::FileSystem::GetDrivePath(GetModuleFileName());
}

void ModuleInitialize() {
    Mrw::LoadModule(CompanionPath(kMorphologyModule));
    Mrw::LoadModule(CompanionPath(kRegExpModule));
    // LoadDLL answers null instead of raising, which lets a missing structural language module
    // lead to its run-time module; if that fails too, LoadModule raises.
    if (!Mrw::LoadDLL(CompanionPath(kSplModule))) Mrw::LoadModule(CompanionPath(kSplRuntimeModule));
    Mrw::LoadModule(CompanionPath(kRecognizerModule));
    // Runs last, so initializers find the companions loaded; an exception from a load above skips
    // the list altogether.
    GetModuleInitializerList().DoInitialization();
}

void ModuleTerminate() { GetModuleInitializerList().DoDeinitialization(); }

bool ModuleAttach(Mrw::ModuleHandle handle) {
    Mrw::BeginStaticPart();
    bool built = false;
    try {
        // Comes before the table because its resource module step asks for the handle.
        RecordModuleHandle(handle);
        BuildStartupTable();
        built = true;
    } catch (...) {
        // The exception stops here, since the caller is a load callback; the static part is still
        // closed below.
        Mrw::ReportStaticPartError();
    }
    // Registrations of the table flag their errors instead of throwing.
    bool ok = built && !Mrw::GetErrorFlag();
    if (ok) {
        Mrw::RegisterModule(handle, ModuleInitialize, ModuleTerminate);
        // Read again, because the registration can set the flag as well.
        ok = !Mrw::GetErrorFlag();
    }
    // Also runs when BuildStartupTable threw halfway, so it has to cope with a table only partly
    // built.
    if (!ok) DestroyStartupTable();
    Mrw::EndStaticPart();
    // The module's own attach body has nothing to do.
    return ok;
}

void ModuleDetach() {
    Mrw::BeginStaticPart();
    // Unregistering comes first: the termination it may run can still use objects that the
    // start-up table built.
    Mrw::UnregisterModule(g_handle);
    DestroyStartupTable();
    Mrw::EndStaticPart();
}
