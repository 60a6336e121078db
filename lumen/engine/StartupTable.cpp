// Collecting and running the start-up table, and the exit list.
#include "lumen/engine/StartupTable.h"

#include <algorithm>
#include <atomic>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

// The bounds of the table's section in this image, made by the linker; absent (null) when
// nothing linked into the image has a step.
extern "C" {
extern const CStartupStep* const __start_lumen_startup[] __attribute__((weak, visibility("hidden")));
extern const CStartupStep* const __stop_lumen_startup[] __attribute__((weak, visibility("hidden")));
}

extern "C" void LumenStartupTableAnchor() {}

// Defined by the module entry; absent from executables that link the folder libraries.
extern "C" int LumenModuleEntryResult() __attribute__((weak));

namespace {

std::atomic<bool> g_built{false};
constinit size_t g_exitMark = 0;

// An executable that links the folder libraries without the module entry (a test program, a
// tool) builds the same objects at its start and destroys them at its end.
__attribute__((constructor)) void BuildForExecutable() {
    if (&LumenModuleEntryResult != nullptr) return;
    try {
        BuildStartupTable();
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
    }
}

__attribute__((destructor)) void DestroyForExecutable() {
    if (&LumenModuleEntryResult == nullptr) DestroyStartupTable();
}

}  // namespace

std::vector<const CStartupStep*> CollectStartupSteps() {
    std::vector<const CStartupStep*> steps;
    if (__start_lumen_startup && __stop_lumen_startup)
        steps.assign(__start_lumen_startup, __stop_lumen_startup);
    // Steps of one rank and place keep the link order.
    std::stable_sort(steps.begin(), steps.end(), [](const CStartupStep* a, const CStartupStep* b) {
        if (a->rank != b->rank) return a->rank < b->rank;
        return a->place < b->place;
    });
    return steps;
}

void CExitList::Add(void (*exit)()) {
    if (!exit) return;
    std::lock_guard<std::mutex> g(m_lock);
    MRW_ASSERT(m_count < kCapacity);
    m_exits[m_count++] = exit;
}

size_t CExitList::Size() const noexcept {
    std::lock_guard<std::mutex> g(m_lock);
    return m_count;
}

void CExitList::RunDownTo(size_t keep) noexcept {
    for (;;) {
        void (*exit)() = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_count <= keep) return;
            exit = m_exits[--m_count];
        }
        try {
            exit();
        } catch (const Mrw::CException& e) {
            Mrw::Trace("Exit function failed: %s\n", e.GetMessageText().ToUtf8().c_str());
        } catch (...) {
            Mrw::Trace("Exit function failed.\n");
        }
    }
}

CExitList& GetModuleExitList() {
    static constinit CExitList list;
    return list;
}

void RunStartupTable(const std::vector<const CStartupStep*>& steps, CExitList& exits) {
    const size_t before = exits.Size();
    try {
        for (const CStartupStep* step : steps) {
            if (step->initialize) step->initialize();
            exits.Add(step->exit);
        }
    } catch (...) {
        exits.RunDownTo(before);
        throw;
    }
}

bool IsStartupTableBuilt() noexcept { return g_built.load(std::memory_order_acquire); }

void BuildStartupTable() {
    MRW_ASSERT(!IsStartupTableBuilt());
    g_exitMark = GetModuleExitList().Size();
    RunStartupTable(CollectStartupSteps(), GetModuleExitList());
    g_built.store(true, std::memory_order_release);
}

void DestroyStartupTable() noexcept {
    if (!g_built.exchange(false, std::memory_order_acq_rel)) return;
    GetModuleExitList().RunDownTo(g_exitMark);
}
