// The registry of compiled structural-program assemblies: a singly linked list, newest first.
#include "lumen/engine/AssemblyRegistry.h"

#include "platform/Marrow/Exception.h"

namespace {

constinit CAssemblyNativeCode* g_first = nullptr;

}  // namespace

void RegisterAssemblyNativeCode(CAssemblyNativeCode& record) {
    record.next = g_first;
    g_first = &record;
}

void UnregisterAssemblyNativeCode(CAssemblyNativeCode& record) {
    for (CAssemblyNativeCode** link = &g_first; *link; link = &(*link)->next) {
        if (*link == &record) {
            *link = record.next;
            record.next = nullptr;
            return;
        }
    }
    MRW_INTERNAL_ERROR();
}

const CAssemblyNativeCode* FindAssemblyNativeCode(uint32_t hash) noexcept {
    for (const CAssemblyNativeCode* r = g_first; r; r = r->next)
        if (r->hash == hash) return r;
    return nullptr;
}
