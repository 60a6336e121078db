// A loadable module whose static initialisation fails: it registers its class twice.
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/testmodule/TestModule.h"

namespace {

class CBadModuleObject : public ITestModuleObject {
public:
    int Answer() const override { return 0; }
};

Mrw::CPtr<Mrw::IObject> CreateBadModuleObject() { return new CBadModuleObject; }

struct CStaticPart {
    CStaticPart() { Mrw::BeginStaticPart(); }
    ~CStaticPart() { Mrw::EndStaticPart(); }
} g_staticPart;

struct CRegistration {
    CRegistration() {
        Mrw::RegisterCreateObjectFunction(CreateBadModuleObject, typeid(CBadModuleObject),
                                          u"BadModuleObject");
    }
    ~CRegistration() { Mrw::UnregisterCreateObjectFunction(typeid(CBadModuleObject)); }
} g_first, g_second;

struct CEntry {
    CEntry() {
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CEntry() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
    }
} g_entry;

}  // namespace
