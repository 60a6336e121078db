// Companion module Spl: the structural program assembly, created by the factory name
// "Spl.Assembly". Its run-time twin Splrt is built from this same source.
#include "platform/Marrow/Module.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

// Registrations are made inside the object library's static part, so that an error is
// flagged and the loader refuses the module instead of the process ending in a static
// initializer.
class CAssemblyCompanion {
public:
    CAssemblyCompanion() {
        Mrw::BeginStaticPart();
        Spl::RegisterProgramAssembly();
        Mrw::RegisterModule(MrwThisModuleHandle(), nullptr, nullptr);
        Mrw::EndStaticPart();
    }
    ~CAssemblyCompanion() {
        Mrw::BeginStaticPart();
        Mrw::UnregisterModule(MrwThisModuleHandle());
        Spl::UnregisterProgramAssembly();
        Mrw::EndStaticPart();
    }
    CAssemblyCompanion(const CAssemblyCompanion&) = delete;
    CAssemblyCompanion& operator=(const CAssemblyCompanion&) = delete;
};

CAssemblyCompanion g_companion;

}  // namespace
