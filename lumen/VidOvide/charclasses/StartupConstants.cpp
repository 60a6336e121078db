// The module-wide start-up constants.
#include "lumen/VidOvide/charclasses/StartupConstants.h"

#include <atomic>
#include <mutex>

#include "lumen/VidOvide/charclasses/ConstantsData.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Lumen {

namespace {

std::atomic<int> g_built{0};
// Every unit is built: readers need no lock.
std::atomic<bool> g_complete{false};
// The module's start-up asked for the constants: the first reader builds them.
std::atomic<bool> g_onFirstUse{false};
std::mutex g_buildLock;
// The thread that builds them reads what it has built so far (a builder may read an earlier
// unit's constants through the module's registry).
thread_local bool t_building = false;

CConstantRegistry& Registry() {
    // Never destroyed: the start-up table's exits empty it after the process's static objects
    // may already be gone (the executable's own table runs from the dynamic linker's exit).
    static CConstantRegistry* const registry = new CConstantRegistry;
    return *registry;
}

void BuildOnFirstUse() {
    if (t_building) return;
    std::lock_guard<std::mutex> lock(g_buildLock);
    if (g_complete.load(std::memory_order_acquire) ||
        !g_onFirstUse.load(std::memory_order_acquire))
        return;
    // The constants live as long as the module, whatever manager the reader has made current.
    Mrw::CMemoryManagerSwitcher toDefault;
    t_building = true;
    try {
        BuildStartupConstants();
    } catch (...) {
        t_building = false;
        throw;
    }
    t_building = false;
}

}  // namespace

const std::vector<SNameListUnit>& ConstantUnits() {
    static const std::vector<SNameListUnit> units = [] {
        std::vector<SNameListUnit> all;
        for (int i = 0; i < ConstantsData::kFileCount; ++i) {
            const ConstantsData::SDataFile& file = ConstantsData::kFiles[i];
            for (SNameListUnit& unit : ParseNameListFile(file.name, file.Text()))
                all.push_back(std::move(unit));
        }
        return all;
    }();
    return units;
}

CConstantRegistry& ModuleConstants() {
    if (!g_complete.load(std::memory_order_acquire) &&
        g_onFirstUse.load(std::memory_order_acquire))
        BuildOnFirstUse();
    return Registry();
}

void BuildConstantUnit(int index) {
    const int built = g_built.load();
    MRW_ASSERT(index == built && index < static_cast<int>(ConstantUnits().size()));
    Registry().BuildUnit(ConstantUnits()[static_cast<size_t>(index)]);
    g_built.store(built + 1);
    if (built + 1 == static_cast<int>(ConstantUnits().size()))
        g_complete.store(true, std::memory_order_release);
}

void BuildStartupConstants() {
    try {
        while (g_built.load() < static_cast<int>(ConstantUnits().size()))
            BuildConstantUnit(g_built.load());
    } catch (...) {
        // The start-up table runs no exit of a failed step, so the units built so far go here.
        // A failure on first use leaves nothing built, and the next reader meets it again.
        Registry().Clear();
        g_built.store(0);
        g_complete.store(false, std::memory_order_release);
        throw;
    }
}

void BuildStartupConstantsOnFirstUse() {
    g_onFirstUse.store(true, std::memory_order_release);
}

void DestroyStartupConstants() noexcept {
    std::lock_guard<std::mutex> lock(g_buildLock);
    g_onFirstUse.store(false, std::memory_order_release);
    g_complete.store(false, std::memory_order_release);
    Registry().Clear();
    g_built.store(0);
}

int BuiltConstantUnits() {
    return g_built.load();
}

}  // namespace Lumen
