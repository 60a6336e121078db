// The steps of the module and session initializer lists.
#include "lumen/engine/InitializerSteps.h"

#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Exception.h"

constinit CInitializerListEntry moduleSteps[11];
constinit CInitializerListEntry sessionSteps[9];

namespace {

void RemoveFrom(CInitializerList& list, CInitializerListEntry& entry) {
    if (entry.list == nullptr) return;
    if (!list.Remove(entry, CInitializerList::Chain::Pending) &&
        !list.Remove(entry, CInitializerList::Chain::Done))
        MRW_INTERNAL_ERROR();  // in neither chain
}

// The step of an order in steps (count entries) of list, which the list has not run (or has
// undone).
CInitializerListEntry& IdleStep(CInitializerList& list, CInitializerListEntry* steps, int count, int order) {
    MRW_ASSERT(order >= 1 && order <= count);
    CInitializerListEntry& entry = steps[order - 1];
    for (const CInitializerListEntry* e = list.FirstDone(); e; e = e->next) MRW_ASSERT(e != &entry);
    return entry;
}

CInitializerListEntry& IdleModuleStep(int order) { return IdleStep(GetModuleInitializerList(), moduleSteps, 11, order); }
CInitializerListEntry& IdleSessionStep(int order) { return IdleStep(GetSessionInitializerList(), sessionSteps, 9, order); }

void Fill(CInitializerListEntry& entry, CInitializerListEntry::Function initialize,
          CInitializerListEntry::Function deinitialize) {
    MRW_ASSERT(entry.initialize == nullptr && entry.deinitialize == nullptr);
    entry.initialize = initialize;
    entry.deinitialize = deinitialize;
}

}  // namespace

void FillSessionInitializerStep(int order, CInitializerListEntry::Function initialize,
                                CInitializerListEntry::Function deinitialize) {
    Fill(IdleSessionStep(order), initialize, deinitialize);
}

void ClearSessionInitializerStep(int order) {
    CInitializerListEntry& entry = IdleSessionStep(order);
    entry = CInitializerListEntry{entry.list, entry.next, entry.priority, nullptr, nullptr};
}

void FillModuleInitializerStep(int order, CInitializerListEntry::Function initialize,
                               CInitializerListEntry::Function deinitialize) {
    Fill(IdleModuleStep(order), initialize, deinitialize);
}

void ClearModuleInitializerStep(int order) {
    CInitializerListEntry& entry = IdleModuleStep(order);
    entry = CInitializerListEntry{entry.list, entry.next, entry.priority, nullptr, nullptr};
}

void AddInitializerSteps() {
    CInitializerList& module = GetModuleInitializerList();
    // Steps 1 to 6 carry their own priorities; steps 7 to 11 take counter values, registered
    // last first so that they run in table order.
    for (int i = 0; i < 6; ++i) {
        moduleSteps[i].priority = i + 1;
        module.Add(moduleSteps[i]);
    }
    for (int i = 10; i >= 6; --i) {
        moduleSteps[i].priority = NextInitializerPriority();
        module.Add(moduleSteps[i]);
    }
    CInitializerList& session = GetSessionInitializerList();
    for (int i = 8; i >= 0; --i) {
        sessionSteps[i].priority = NextInitializerPriority();
        session.Add(sessionSteps[i]);
    }
}

void RemoveInitializerSteps() {
    for (auto& e : sessionSteps) RemoveFrom(GetSessionInitializerList(), e);
    for (auto& e : moduleSteps) RemoveFrom(GetModuleInitializerList(), e);
}

LUMEN_STARTUP_STEP(kInitializerStepsStep, EStartupRank::InitializerSteps, 1,
                   "initializer list steps", AddInitializerSteps, RemoveInitializerSteps);
