// A loadable module whose static initialisation fails: it registers its class twice.
#include "platform/Marrow/testmodule/ModuleParts.h"
#include "platform/Marrow/testmodule/TestModule.h"

namespace {

class CBadModuleObject : public ITestModuleObject {
public:
    int Answer() const override { return 0; }
};

CStaticPart g_staticPart;
CRegistration<CBadModuleObject> g_first(u"BadModuleObject"), g_second(u"BadModuleObject");
CEntry g_entry(nullptr, nullptr);

}  // namespace
