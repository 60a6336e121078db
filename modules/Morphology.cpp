// Companion module Morphology (morphology and dictionaries): registers the engine
// ("Morphology.Engine") when loaded and withdraws it when unloaded. The engine and its files are
// the static library of modules/Morphology.
#include <typeinfo>

#include "modules/Morphology/Engine.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

Mrw::CPtr<Mrw::IObject> CreateEngine() {
    return Mrw::CPtr<Mrw::IObject>(new Morphology::CEngine(Morphology::CEngine::ConfiguredFolder()));
}

// Errors of the registrations are flagged in the static part, so that the object library's
// loader refuses the module instead of the process ending in a static initializer.
class CRegistration {
public:
    CRegistration() {
        Mrw::BeginStaticPart();
        Mrw::RegisterCreateObjectFunction(&CreateEngine, typeid(Morphology::CEngine), u"Morphology.Engine");
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CRegistration() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
        Mrw::UnregisterCreateObjectFunction(typeid(Morphology::CEngine));
        Mrw::EndStaticPart();
    }
    CRegistration(const CRegistration&) = delete;
    CRegistration& operator=(const CRegistration&) = delete;
};

const CRegistration g_registration;

}  // namespace
