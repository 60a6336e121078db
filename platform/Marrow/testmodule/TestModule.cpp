// A loadable module that takes part in the library's module protocol: it registers a
// creatable class and initialisation and termination functions that report through Trace.
// Setting LUMEN_TEST_MODULE_FAIL_INIT makes its initialisation function fail.
#include <cstdlib>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/testmodule/ModuleParts.h"
#include "platform/Marrow/testmodule/TestModule.h"

namespace {

const Mrw::CError ERR_TEST_MODULE_INIT(u"ERR_TEST_MODULE_INIT", 0);

class CTestModuleObject : public ITestModuleObject {
public:
    int Answer() const override { return 42; }
};

void Init() {
    Mrw::Trace("test module: init\n");
    if (std::getenv("LUMEN_TEST_MODULE_FAIL_INIT")) Mrw::GenerateCheck(ERR_TEST_MODULE_INIT);
    // An initialisation step may create objects of its own module.
    Mrw::DoCreateObject<ITestModuleObject>(u"TestModuleObject");
}

void Term() { Mrw::Trace("test module: term\n"); }

// Defined in construction order (see ModuleParts.h).
CStaticPart g_staticPart;
CRegistration<CTestModuleObject> g_registration(u"TestModuleObject");
CEntry g_entry(Init, Term);

}  // namespace
