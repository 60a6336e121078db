// Ordered lists of initialisation and de-initialisation steps: the module list and the
// session list, with explicit priorities and one shared counter for the rest.
#pragma once

#include <cstdint>

class CInitializerList;

// A step of an initializer list. The list owns neither the entry nor its functions; entries
// are process-wide objects that outlive their registration. Either function may be null.
struct CInitializerListEntry {
    using Function = void (*)();

    CInitializerList* list = nullptr;     // null while unregistered
    CInitializerListEntry* next = nullptr;
    int32_t priority = 0;
    Function initialize = nullptr;
    Function deinitialize = nullptr;
};

// Runs one step function of a list under the fault guard (lumen/engine/SehException.h): a null
// function is skipped; what the function throws passes unchanged; a hardware fault inside it is
// thrown as CSehException; a breakpoint and signals sent by a process are not taken and go to
// whatever handles them outside.
void InvokeInitializerFunction(CInitializerListEntry::Function function);

// The next value of the process-wide priority counter shared by every list: 1048576 first,
// then one less for each call. Steps numbered from it run after every explicit priority, the
// one numbered last first. Thread-safe.
int32_t NextInitializerPriority();

// Two chains of steps: pending (not run, strictly ascending priority) and done (run, most
// recent first). No lock: a list is used from one thread at a time. Misuse (an entry added
// twice, after initialisation, with a priority already taken; a removal from the wrong list
// or chain) is an internal error.
class CInitializerList {
public:
    enum class Chain { Pending, Done };

    CInitializerList() = default;
    CInitializerList(const CInitializerList&) = delete;
    CInitializerList& operator=(const CInitializerList&) = delete;

    void Add(CInitializerListEntry& entry);
    // Takes entry out of the chain named; false when it is not in that chain.
    bool Remove(CInitializerListEntry& entry, Chain chain);

    // Runs every pending step, lowest priority first, each under the fault guard. When a step
    // throws, the steps already done are undone and the first exception propagates; the
    // failing step stays first in the pending chain.
    void DoInitialization();
    // Undoes every done step, most recent first, leaving them pending in ascending order so
    // that the list can run again. When a step throws, the remaining steps are still undone
    // and the first exception propagates.
    void DoDeinitialization();

    const CInitializerListEntry* FirstPending() const noexcept { return m_pending; }
    const CInitializerListEntry* FirstDone() const noexcept { return m_done; }

private:
    CInitializerListEntry** Head(Chain chain) noexcept {
        return chain == Chain::Pending ? &m_pending : &m_done;
    }

    CInitializerListEntry* m_pending = nullptr;
    CInitializerListEntry* m_done = nullptr;
};

// The module list, run when the module is initialised and terminated.
CInitializerList& GetModuleInitializerList();
// The session list, run when a recognition session is set up and torn down.
CInitializerList& GetSessionInitializerList();

