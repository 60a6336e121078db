// The expression companion's compiler and driver under their factory names, as the companion
// registers them when it loads. Test code only.
#pragma once

#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/ObjectFactory.h"

namespace modeltest {

struct SRegExpCompanion {
    SRegExpCompanion()
    {
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new RegExp::CRegExpCompiler); },
                                          typeid(RegExp::CRegExpCompiler), u"RegExpCompiler");
        Mrw::RegisterCreateObjectFunction(
            []() { return Mrw::CPtr<Mrw::IObject>(new RegExp::CNondeterministicMachineState); },
            typeid(RegExp::CNondeterministicMachineState), u"NondeterministicMachineState");
    }
    ~SRegExpCompanion()
    {
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CNondeterministicMachineState));
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CRegExpCompiler));
    }
    SRegExpCompanion(const SRegExpCompanion&) = delete;
    SRegExpCompanion& operator=(const SRegExpCompanion&) = delete;
};

}  // namespace modeltest
