// The initializer lists: ordered registration, running, undoing and removal of steps.
#include "lumen/engine/InitializerList.h"

#include <atomic>

#include "lumen/engine/SehException.h"
#include "platform/Marrow/Diagnostics.h"

namespace {

std::atomic<int32_t> g_nextPriority{1048576};

}  // namespace

void InvokeInitializerFunction(CInitializerListEntry::Function function) {
    if (function) RunWithSehTranslation([function] { function(); });
}

int32_t NextInitializerPriority() { return g_nextPriority.fetch_sub(1, std::memory_order_relaxed); }

void CInitializerList::Add(CInitializerListEntry& entry) {
    MRW_ASSERT(entry.list == nullptr);
    MRW_ASSERT(m_done == nullptr);  // steps cannot join a list that has run
    if (m_pending == nullptr || entry.priority < m_pending->priority) {
        entry.next = m_pending;
        m_pending = &entry;
    } else {
        CInitializerListEntry* after = m_pending;
        while (after->next && after->next->priority <= entry.priority) after = after->next;
        MRW_ASSERT(after->priority != entry.priority);  // two steps never share a priority
        entry.next = after->next;
        after->next = &entry;
    }
    entry.list = this;
}

bool CInitializerList::Remove(CInitializerListEntry& entry, Chain chain) {
    MRW_ASSERT(entry.list == this);
    MRW_ASSERT(chain == Chain::Pending || chain == Chain::Done);
    CInitializerListEntry** link = Head(chain);
    while (*link && *link != &entry) link = &(*link)->next;
    if (*link == nullptr) return false;
    *link = entry.next;
    entry.next = nullptr;
    entry.list = nullptr;
    return true;
}

void CInitializerList::DoInitialization() {
    try {
        while (m_pending) {
            CInitializerListEntry* entry = m_pending;
            InvokeInitializerFunction(entry->initialize);
            m_pending = entry->next;
            entry->next = m_done;
            m_done = entry;
        }
    } catch (...) {
        try {
            DoDeinitialization();
        } catch (const Mrw::CException& nested) {
            Mrw::Trace("CInitializerList::DoInitialization(): Nested exception: %s.\n",
                       nested.GetMessageText().ToUtf8().c_str());
        }
        throw;
    }
}

void CInitializerList::DoDeinitialization() {
    while (m_done) {
        CInitializerListEntry* entry = m_done;
        m_done = entry->next;
        entry->next = m_pending;
        m_pending = entry;
        try {
            InvokeInitializerFunction(entry->deinitialize);
        } catch (...) {
            try {
                DoDeinitialization();
            } catch (const Mrw::CException& nested) {
                Mrw::Trace("CInitializerList::DoDeinitialization(): Nested exception: %s.\n",
                           nested.GetMessageText().ToUtf8().c_str());
            }
            throw;
        }
    }
}

CInitializerList& GetModuleInitializerList() {
    static constinit CInitializerList list;
    return list;
}

CInitializerList& GetSessionInitializerList() {
    static constinit CInitializerList list;
    return list;
}
