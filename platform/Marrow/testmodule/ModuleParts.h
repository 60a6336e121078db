// The objects each test module defines, in this order, for the library's module protocol: the
// static part opens, the module's classes are registered, and the entry registers the module
// and closes the static part. Destruction runs the other way round. Included only by the
// modules' own sources: each module keeps its own copy, so that unloading one leaves nothing
// another uses.
#pragma once

#include <typeinfo>

#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

struct CStaticPart {
    CStaticPart() { Mrw::BeginStaticPart(); }
    ~CStaticPart() { Mrw::EndStaticPart(); }
};

// Makes T creatable under name for the life of the module.
template <class T>
struct CRegistration {
    explicit CRegistration(const char16_t* name) {
        Mrw::RegisterCreateObjectFunction([]() -> Mrw::CPtr<Mrw::IObject> { return new T; },
                                          typeid(T), name);
    }
    ~CRegistration() { Mrw::UnregisterCreateObjectFunction(typeid(T)); }
};

struct CEntry {
    CEntry(Mrw::ModuleFunction init, Mrw::ModuleFunction term) {
        Mrw::RegisterModule(MrwThisModuleHandle(), init, term);
        Mrw::EndStaticPart();
    }
    ~CEntry() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
    }
};

}  // namespace
