// The module's start-up table and exit list: every process-wide object of the module is built
// by one step of one ordered table, and destroyed at unload in the reverse order.
//
// Each folder puts its steps into the table with LUMEN_STARTUP_STEP, in its own source files;
// the steps are collected from every object file linked into the image (the module, or an
// executable that links the folder libraries) and run in the order of their rank, then of
// their place within the rank. The entries are constant data, so nothing depends on the order
// in which C++ runs static initialisers of different files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The kinds of process-wide object, in the order the table builds them.
enum class EStartupRank : uint16_t {
    CompiledAssemblies = 1,  // records of the compiled structural-program assemblies
    StaticPart,              // resource module, object library version, inches per metre
    Constants,               // constant records, tables and derived numbers
    MessageIds,
    ConfigValues,
    CreatableClasses,
    InitializerSteps,
    MemoryPools,
    SplVariablePools,  // the pools of the structural-language variables, built last
};

// One step: builds its objects; exit, when not null, destroys them and joins the exit list
// once the step has succeeded.
struct CStartupStep {
    EStartupRank rank;
    uint16_t place;  // within the rank: the order in which the step's file defines its objects
    const char* name;
    void (*initialize)();
    void (*exit)();
};

// Puts a step into the start-up table of the image it is linked into. Use at namespace scope
// in a .cpp file; id names the step's constant record.
#define LUMEN_STARTUP_STEP(id, rank, place, name, initialize, exit)                          \
    constinit const CStartupStep id{rank, place, name, initialize, exit};                  \
    [[gnu::used, gnu::section("lumen_startup")]] constinit const CStartupStep* const       \
        id##_entry = &id;                                                                  \
    [[gnu::used]] constinit const CStartupAnchor id##_anchor = &LumenStartupTableAnchor

// Referenced by every step, so that linking a step also links the table's runner.
extern "C" void LumenStartupTableAnchor();
using CStartupAnchor = void (*)();

// The steps linked into the image that calls this, in run order.
std::vector<const CStartupStep*> CollectStartupSteps();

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
void RunStartupTable(const std::vector<const CStartupStep*>& steps, CExitList& exits);

// Whether the start-up table of this image has run and not been undone.
bool IsStartupTableBuilt() noexcept;
// Runs the image's start-up table into the module exit list, and undoes it. Called by the
// module entry; an executable without one runs them at its own start and end.
void BuildStartupTable();
void DestroyStartupTable() noexcept;
