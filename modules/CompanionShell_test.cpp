// The companion modules side by side in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

Mrw::CPtr<Mrw::IObject> LoadAndCreate(const char* module, const char16_t* name) {
    const std::string path = std::string(LUMEN_BIN_DIR) + "/" + module;
    EXPECT_NE(Mrw::LoadModule(Mrw::CUnicodeString::FromUtf8(path)), nullptr) << module;
    return Mrw::DoCreateObject(Mrw::CUnicodeString(name));
}

// The placeholder classes of two modules once had one type name. Compilers whose type
// information of internal classes compares by name (clang) then saw one class registered
// twice, and the module could not load its companions.
TEST(CompanionShell, PlaceholdersOfTwoModulesAreDifferentClasses) {
    const Mrw::CPtr<Mrw::IObject> morphology = LoadAndCreate("Morphology.so", u"Morphology.Engine");
    const Mrw::CPtr<Mrw::IObject> regexp = LoadAndCreate("RegExp.so", u"RegExpCompiler");
    const Mrw::CPtr<Mrw::IObject> state = Mrw::DoCreateObject(u"NondeterministicMachineState");
    const std::type_info* types[] = {&typeid(*morphology), &typeid(*regexp), &typeid(*state)};
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            EXPECT_NE(*types[i], *types[k]);
            EXPECT_STRNE(types[i]->name(), types[k]->name());
        }
}

}  // namespace
