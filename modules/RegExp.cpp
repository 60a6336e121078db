// Companion module RegExp (regular expressions): registers the expression compiler and the
// driver of machine states when loaded and withdraws them when unloaded. The engine itself is
// the static library of modules/RegExp.
#include <typeinfo>

#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

Mrw::CPtr<Mrw::IObject> CreateCompiler() {
    return Mrw::CPtr<Mrw::IObject>(new RegExp::CRegExpCompiler);
}
Mrw::CPtr<Mrw::IObject> CreateDriver() {
    return Mrw::CPtr<Mrw::IObject>(new RegExp::CNondeterministicMachineState);
}

// Errors of the registrations are flagged in the static part, so that the object library's
// loader refuses the module instead of the process ending in a static initializer.
class CRegistration {
public:
    CRegistration() {
        Mrw::BeginStaticPart();
        Mrw::RegisterCreateObjectFunction(&CreateCompiler, typeid(RegExp::CRegExpCompiler),
                                          u"RegExpCompiler");
        Mrw::RegisterCreateObjectFunction(&CreateDriver, typeid(RegExp::CNondeterministicMachineState),
                                          u"NondeterministicMachineState");
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CRegistration() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CNondeterministicMachineState));
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CRegExpCompiler));
        Mrw::EndStaticPart();
    }
    CRegistration(const CRegistration&) = delete;
    CRegistration& operator=(const CRegistration&) = delete;
};

const CRegistration g_registration;

}  // namespace
