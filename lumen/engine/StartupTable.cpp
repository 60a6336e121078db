// Running the start-up table and the exit list.
#include "lumen/engine/StartupTable.h"

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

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

void RunStartupTable(const CStartupStep* steps, size_t count, CExitList& exits) {
    const size_t before = exits.Size();
    try {
        for (size_t i = 0; i < count; ++i) {
            if (steps[i].initialize) steps[i].initialize();
            exits.Add(steps[i].exit);
        }
    } catch (...) {
        exits.RunDownTo(before);
        throw;
    }
}
