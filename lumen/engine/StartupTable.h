// The module's start-up table and exit list: every process-wide object of the module is built
// by one step of one explicit, ordered table, and destroyed at unload in the reverse order.
#pragma once

#include <cstddef>
#include <mutex>

// One step: builds its objects; exit, when not null, destroys them and joins the exit list
// once the step has succeeded.
struct CStartupStep {
    const char* name;
    void (*initialize)();
    void (*exit)();
};

// Exit functions in the order they were registered, run from the last to the first. Its
// storage is fixed and trivially destroyed, so the list outlives every object it destroys.
// Thread-safe (function-local statics may join it on first use from any thread).
class CExitList {
public:
    static constexpr size_t kCapacity = 256;

    constexpr CExitList() noexcept = default;
    CExitList(const CExitList&) = delete;
    CExitList& operator=(const CExitList&) = delete;

    // A full list is an internal error.
    void Add(void (*exit)());
    // Runs and forgets the exit functions registered after the first keep ones, last first.
    // An exception from one is traced and does not stop the others.
    void RunDownTo(size_t keep) noexcept;
    void RunAll() noexcept { RunDownTo(0); }
    size_t Size() const noexcept;

private:
    mutable std::mutex m_lock;
    void (*m_exits[kCapacity])() = {};
    size_t m_count = 0;
};

// The module's exit list.
CExitList& GetModuleExitList();

// Runs steps in order; each step that succeeds adds its exit function to exits. When a step
// throws, the exits added since the table started are run at once, last first, and the
// exception propagates.
void RunStartupTable(const CStartupStep* steps, size_t count, CExitList& exits);
