// The stand-in module registration and loader.
#include "lumen/engine/ModuleShim.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace Shim {

using namespace ::Mrw;

namespace {

// Stays set until ClearErrorFlag; while it is set, EndStaticPart starts no initialisation.
std::atomic<bool> g_error{false};
std::atomic<int> g_staticDepth{0};

struct Registered {
    void* handle = nullptr;
    ModuleFunction initialize = nullptr;
    ModuleFunction terminate = nullptr;
    bool pending = false;
    bool initialized = false;
};
// Holds one module at a time: a further RegisterModule overwrites the entry without terminating
// the former one.
constinit Registered g_module;

// Loaded companions, kept in fixed storage that needs no destruction.
constexpr int kMaxLoaded = 32;
constinit void* g_loaded[kMaxLoaded] = {};
constinit int g_loadedCount = 0;

void Remember(void* handle) {
    // The 33rd handle raises; the loaders below then close it themselves, as nothing else would
    // keep track of it.
    if (g_loadedCount == kMaxLoaded) MRW_INTERNAL_ERROR();
    g_loaded[g_loadedCount++] = handle;
}

}  // namespace

int GetMarrowObjectsVersion() noexcept { return 902; }

void BeginStaticPart() noexcept { g_staticDepth.fetch_add(1); }

void EndStaticPart() noexcept {
    // fetch_sub answers the former depth, so only the outermost end, going from 1 to 0, gets past
    // this line.
    if (g_staticDepth.fetch_sub(1) != 1) return;
    if (!g_module.pending || g_error.load()) return;
    // Cleared before the call, so that a static part opened and closed within the initialisation
    // does not start it a second time.
    g_module.pending = false;
    try {
        if (g_module.initialize) g_module.initialize();
        // Not reached when the initialisation throws, so UnregisterModule will not terminate a
        // module that was never fully set up.
        g_module.initialized = true;
    } catch (const CException& e) {
        Warning(e);
        g_error.store(true);
    } catch (...) {
        g_error.store(true);
    }
}

bool GetErrorFlag() noexcept { return g_error.load(); }
void SetErrorFlag() noexcept { g_error.store(true); }
void ClearErrorFlag() noexcept { g_error.store(false); }

void RegisterModule(void* handle, ModuleFunction initialize, ModuleFunction terminate) {
    // Only notes the functions; the initialisation waits for EndStaticPart.
    g_module = Registered{handle, initialize, terminate, true, false};
}

void UnregisterModule(void* handle) noexcept {
    // A handle that is not the registered one is ignored.
    if (g_module.handle != handle) return;
    if (g_module.initialized && g_module.terminate) {
        try {
            g_module.terminate();
        } catch (const CException& e) {
            Warning(e);
        } catch (...) {
        }
    }
    g_module = Registered{};
}

void AddResourceModule(void*) noexcept {}
void RemoveResourceModule(void*) noexcept {}

void* LoadDLL(const CUnicodeString& path) noexcept {
    void* h = dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
        try {
            Remember(h);
        } catch (...) {
            dlclose(h);
            return nullptr;
        }
    }
    return h;
}

void* LoadModule(const CUnicodeString& path) {
    void* h = dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // Read at once, before another loader call can replace the message; dlerror may answer
        // null, hence the empty text.
        const char* reason = dlerror();
        GenerateCheck(ERR_CANT_LOAD_DLL, path, CUnicodeString::FromUtf8(reason ? reason : ""));
    }
    try {
        Remember(h);
    } catch (...) {
        dlclose(h);
        throw;
    }
    return h;
}

// Every successful load took a slot of its own, even for the same path, so each dlclose gives back
// exactly one reference.
void FreeLoadedModules() noexcept {
    while (g_loadedCount > 0) dlclose(g_loaded[--g_loadedCount]);
}

}  // namespace Shim
