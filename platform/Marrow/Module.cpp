// Module registration, the static part, resource modules and loading through dlopen.
#include "platform/Marrow/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/FileSystem.h"

namespace Mrw {

namespace {

enum class InitState { NotRun, Running, Done };

struct CModuleRecord {
    ModuleFunction init = nullptr;
    ModuleFunction term = nullptr;
    InitState state = InitState::NotRun;
};

struct CModuleTable {
    std::mutex lock;  // guards modules and resources; never held while calling out
    std::unordered_map<ModuleHandle, CModuleRecord> modules;
    std::vector<ModuleHandle> resources;
    // Held while an initialisation function runs, so other threads wait for it; recursive,
    // so the function itself may create objects of its own module.
    CCriticalSection initLock;
};

// Never destroyed: modules unregister from exit-time destructors, which may run after the
// library's own static objects are gone.
CModuleTable& Table() {
    static CModuleTable* table = new CModuleTable;
    return *table;
}

// The static part of this thread. Trivially destructible, so that exit-time destructors
// that run after the thread's own storage has been torn down may still use them.
thread_local int t_staticDepth = 0;
thread_local bool t_errorFlag = false;
thread_local unsigned t_errorCount = 0;
// The text of the error numbered t_watchedError, for LoadModule's report.
thread_local unsigned t_watchedError = 0;
thread_local char t_watchedText[512];

void FlagError(const CUnicodeString& text) noexcept {
    t_errorFlag = true;
    if (++t_errorCount == t_watchedError) {
        std::string utf8;
        try {
            utf8 = text.ToUtf8();
        } catch (...) {
        }
        size_t n = std::min(utf8.size(), sizeof t_watchedText - 1);
        std::memcpy(t_watchedText, utf8.data(), n);
        t_watchedText[n] = '\0';
    }
    try {
        Warning(text);
    } catch (...) {
    }
}

[[noreturn]] void ModuleError(const char16_t* what, const char* file, int line) {
    GenerateInternalError(0, what, {}, file, line);
}

// The loaded object that holds address: the start of its first mapped page (the handle) and its
// file name as the loader holds it (empty for the main program). The loader's own address look-up
// also searches the object's symbol table for the nearest symbol, which takes long in a large
// module and is never needed here.
struct SLoadedObject {
    const void* address = nullptr;
    ModuleHandle base = nullptr;
    const char* name = nullptr;
};

int FindObject(struct dl_phdr_info* info, size_t, void* data) {
    auto* found = static_cast<SLoadedObject*>(data);
    const auto address = reinterpret_cast<uintptr_t>(found->address);
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    bool inside = false, first = true;
    uintptr_t start = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t from = info->dlpi_addr + (segment.p_vaddr & ~(page - 1));
        const uintptr_t to = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        if (first) start = from;
        first = false;
        inside |= address >= from && address < to;
    }
    if (!inside) return 0;
    found->base = reinterpret_cast<ModuleHandle>(start);
    found->name = info->dlpi_name;
    return 1;
}

SLoadedObject LoadedObjectAt(const void* address) noexcept {
    SLoadedObject found;
    found.address = address;
    if (address) ::dl_iterate_phdr(FindObject, &found);
    return found;
}

ModuleHandle HandleOfOpened(void* lib) noexcept {
    struct link_map* map = nullptr;
    if (::dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return nullptr;
    return LoadedObjectAt(map->l_ld).base;
}

ModuleHandle MainProgramHandle() noexcept {
    void* self = ::dlopen(nullptr, RTLD_NOW);
    if (!self) return nullptr;
    ModuleHandle handle = HandleOfOpened(self);
    ::dlclose(self);
    return handle;
}

// Opens path; answers the handle, or null with the reason.
ModuleHandle Open(const CUnicodeString& path, CUnicodeString& reason) {
    const std::string name = path.ToUtf8();
    const unsigned savedWatch = t_watchedError;
    const unsigned before = t_errorCount;
    t_watchedError = before + 1;
    t_watchedText[0] = '\0';
    ::dlerror();
    void* lib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        t_watchedError = savedWatch;
        const char* error = ::dlerror();
        reason = CUnicodeString::FromUtf8(error ? error : "The module could not be opened.");
        return nullptr;
    }
    if (t_errorCount != before) {
        reason = CUnicodeString::FromUtf8(t_watchedText);
        t_watchedError = savedWatch;
        ::dlclose(lib);
        return nullptr;
    }
    t_watchedError = savedWatch;
    ModuleHandle handle = HandleOfOpened(lib);
    if (!handle) {
        reason = u"The module's load address is unknown.";
        ::dlclose(lib);
    }
    return handle;  // the library stays open for the life of the process
}

}  // namespace

int GetMarrowObjectsVersion() noexcept { return 902; }

void ReportStaticPartError() {
    if (t_staticDepth == 0) throw;
    CUnicodeString text;
    try {
        throw;
    } catch (const CException& e) {
        text = e.GetMessageText();
    } catch (const std::exception& e) {
        text = CUnicodeString::FromUtf8(e.what());
    } catch (...) {
        text = u"Unknown exception.";
    }
    FlagError(text);
}

void BeginStaticPart() noexcept {
    if (t_staticDepth++ == 0) t_errorFlag = false;
}

void EndStaticPart() noexcept {
    if (t_staticDepth > 0) --t_staticDepth;
}

bool GetErrorFlag() noexcept { return t_errorFlag; }

void RegisterModule(ModuleHandle module, ModuleFunction init, ModuleFunction term) {
    try {
        if (!module) ModuleError(u"RegisterModule: null module handle", __FILE__, __LINE__);
        CModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (!table.modules.try_emplace(module, CModuleRecord{init, term, InitState::NotRun}).second)
            ModuleError(u"RegisterModule: the module is registered already", __FILE__, __LINE__);
    } catch (...) {
        ReportStaticPartError();
    }
}

void UnregisterModule(ModuleHandle module) {
    try {
        CModuleRecord record;
        {
            CModuleTable& table = Table();
            std::lock_guard<std::mutex> guard(table.lock);
            auto it = table.modules.find(module);
            if (it == table.modules.end())
                ModuleError(u"UnregisterModule: the module is not registered", __FILE__, __LINE__);
            record = it->second;
            table.modules.erase(it);
        }
        if (record.state == InitState::Done && record.term) record.term();
    } catch (...) {
        ReportStaticPartError();
    }
}

bool InitializeModule(ModuleHandle module) {
    CModuleTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.modules.find(module);
        if (it == table.modules.end()) return false;
        if (it->second.state == InitState::Done) return true;
    }
    CCriticalSectionLock initGuard(table.initLock);
    ModuleFunction init = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.modules.find(module);
        if (it == table.modules.end()) return false;
        // Running: this thread is inside the function already (others wait on initLock).
        if (it->second.state != InitState::NotRun) return true;
        it->second.state = InitState::Running;
        init = it->second.init;
    }
    auto setState = [&](InitState state) {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.modules.find(module);
        if (it != table.modules.end()) it->second.state = state;
    };
    try {
        if (init) init();
    } catch (...) {
        setState(InitState::NotRun);
        throw;
    }
    setState(InitState::Done);
    return true;
}

void AddResourceModule(ModuleHandle module) {
    try {
        if (!module) ModuleError(u"AddResourceModule: null module handle", __FILE__, __LINE__);
        CModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        table.resources.insert(table.resources.begin(), module);
    } catch (...) {
        ReportStaticPartError();
    }
}

void RemoveResourceModule(ModuleHandle module) {
    try {
        CModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto& list = table.resources;
        auto it = module ? std::find(list.begin(), list.end(), module) : list.end();
        if (it == list.end())
            ModuleError(u"RemoveResourceModule: the module was not added", __FILE__, __LINE__);
        list.erase(it);
    } catch (...) {
        ReportStaticPartError();
    }
}

ModuleHandle LoadModule(const CUnicodeString& path) {
    CUnicodeString reason;
    ModuleHandle handle = Open(path, reason);
    if (!handle) GenerateCheck(ERR_CANT_LOAD_DLL, path, reason);
    return handle;
}

ModuleHandle LoadDLL(const CUnicodeString& path) noexcept {
    try {
        CUnicodeString reason;
        return Open(path, reason);
    } catch (...) {
        return nullptr;
    }
}

ModuleHandle GetModuleHandle(const void* address) noexcept { return LoadedObjectAt(address).base; }

CUnicodeString GetModuleFileName(ModuleHandle module) {
    if (!module) ModuleError(u"GetModuleFileName: null module handle", __FILE__, __LINE__);
    const SLoadedObject object = LoadedObjectAt(module);
    if (object.base == nullptr || object.base != module)
        ModuleError(u"GetModuleFileName: the handle is no module", __FILE__, __LINE__);
    std::string name = object.name ? object.name : "";
    if (name.empty() || module == MainProgramHandle()) {
        // The main program's own name as the loader saw it may be relative or empty.
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) name.assign(buf, static_cast<size_t>(n));
    }
    if (char* real = ::realpath(name.c_str(), nullptr)) {
        name = real;
        std::free(real);
    }
    return CUnicodeString::FromUtf8(name);
}

CUnicodeString GetModuleFolder(ModuleHandle module) {
    return FileSystem::GetFolder(GetModuleFileName(module));
}

CUnicodeString GetModuleFileExtension() { return u".so"; }

}  // namespace Mrw
