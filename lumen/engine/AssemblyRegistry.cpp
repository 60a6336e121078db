// The registry of compiled structural-program assemblies: a singly linked list, newest first.
#include "lumen/engine/AssemblyRegistry.h"

#include "platform/Marrow/Exception.h"

namespace {

constinit Spl::CAssemblyNativeCode* g_first = nullptr;

}  // namespace

void RegisterAssemblyNativeCode(Spl::CAssemblyNativeCode& record) {
    if (!Spl::IsWellFormed(record)) Mrw::GenerateInternalError("SplAssemblyNativeCode", __LINE__);
    record.next = g_first;
    g_first = &record;
}

void UnregisterAssemblyNativeCode(Spl::CAssemblyNativeCode& record) {
    for (Spl::CAssemblyNativeCode** link = &g_first; *link; link = &(*link)->next) {
        if (*link == &record) {
            *link = record.next;
            record.next = nullptr;
            return;
        }
    }
    Mrw::GenerateInternalError("SplAssemblyNativeCode", 82);
}

const Spl::CAssemblyNativeCode* FindAssemblyNativeCode(uint32_t hash) noexcept {
    for (const Spl::CAssemblyNativeCode* r = g_first; r; r = r->next)
        if (r->hash == hash) return r;
    return nullptr;
}
