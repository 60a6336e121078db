// The module's handle, folder, initialisation and termination, and its load and unload entry.
#include "lumen/engine/Module.h"

#include <dlfcn.h>

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/ModuleShim.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/FileSystem.h"

namespace {

constinit void* g_handle = nullptr;
constinit bool g_attached = false;

Mrw::CUnicodeString CompanionPath(const char16_t* name) {
    return Mrw::FileSystem::Merge(GetModuleFolder(),
                                  Mrw::CUnicodeString(name) + Mrw::CUnicodeString(kModuleExtension));
}

void UndoLoad() noexcept {
    Shim::UnregisterModule(g_handle);
    GetModuleExitList().RunAll();
    Shim::FreeLoadedModules();
}

}  // namespace

void RecordModuleHandle(void* handle) {
    MRW_ASSERT(handle != nullptr);
    MRW_ASSERT(g_handle == nullptr || g_handle == handle);
    g_handle = handle;
}

void* GetModuleHandle() {
    if (!g_handle) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetModuleHandle), &info) && info.dli_fbase)
            g_handle = info.dli_fbase;
    }
    MRW_ASSERT(g_handle != nullptr);
    return g_handle;
}

Mrw::CUnicodeString GetModuleFileName() {
    Dl_info info{};
    if (!dladdr(GetModuleHandle(), &info) || !info.dli_fname) MRW_INTERNAL_ERROR();
    return Mrw::CUnicodeString::FromUtf8(info.dli_fname);
}

Mrw::CUnicodeString GetModuleFolder() {
    return Mrw::FileSystem::GetDrivePath(GetModuleFileName());
}

void ModuleInitialize() {
    Shim::LoadModule(CompanionPath(kMorphologyModule));
    Shim::LoadModule(CompanionPath(kRegExpModule));
    if (!Shim::LoadDLL(CompanionPath(kSplModule))) Shim::LoadModule(CompanionPath(kSplRuntimeModule));
    Shim::LoadModule(CompanionPath(kRecognizerModule));
    GetModuleInitializerList().DoInitialization();
}

void ModuleTerminate() { GetModuleInitializerList().DoDeinitialization(); }

bool ModuleAttach(void* handle, const CStartupStep* table, size_t count) {
    try {
        RecordModuleHandle(handle);
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
        return false;
    }
    Shim::BeginStaticPart();
    try {
        RunStartupTable(table, count, GetModuleExitList());
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
        Shim::SetErrorFlag();
    }
    Shim::RegisterModule(handle, ModuleInitialize, ModuleTerminate);
    Shim::EndStaticPart();
    if (Shim::GetErrorFlag()) {
        UndoLoad();
        return false;
    }
    g_attached = true;  // the entry's own attach body has nothing to do
    return true;
}

void ModuleDetach() {
    if (!g_attached) return;
    g_attached = false;
    Shim::BeginStaticPart();
    UndoLoad();
    Shim::EndStaticPart();
}
