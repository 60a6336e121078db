// The companion modules side by side in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "modules/Machines.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

void Load(const char* module) {
    const std::string path = std::string(LUMEN_BIN_DIR) + "/" + module;
    EXPECT_NE(Mrw::LoadModule(Mrw::CUnicodeString::FromUtf8(path)), nullptr) << module;
}

// The placeholder classes of two modules once had one type name. Compilers whose type
// information of internal classes compares by name (clang) then saw one class registered
// twice, and the module could not load its companions.
TEST(CompanionShell, PlaceholdersOfTwoModulesAreDifferentClasses) {
    Load("TestShellA.so");
    Load("TestShellB.so");
    const Mrw::CPtr<Mrw::IObject> objects[] = {
        Mrw::DoCreateObject(u"TestShellA.First"), Mrw::DoCreateObject(u"TestShellA.Second"),
        Mrw::DoCreateObject(u"TestShellB.First"), Mrw::DoCreateObject(u"TestShellB.Second")};
    for (int i = 0; i < 4; ++i)
        for (int k = i + 1; k < 4; ++k) {
            EXPECT_NE(typeid(*objects[i]), typeid(*objects[k]));
            EXPECT_STRNE(typeid(*objects[i]).name(), typeid(*objects[k]).name());
        }
}

// The interfaces are cast across the module's boundary, and an expression compiled there runs
// here.
TEST(RegExpCompanion, AnswersBothNamesWithWorkingObjects) {
    Load("RegExp.so");
    auto compiler = Mrw::DoCreateObject<IRegExpCompiler>(u"RegExpCompiler");
    auto driver = Mrw::DoCreateObject<INondeterministicMachineState>(u"NondeterministicMachineState");
    Mrw::CPtr<IMachine> machine = compiler->Compile(u"ab+", nullptr, 0);
    driver->Init(machine->CreateState(nullptr).Get());
    Mrw::CPtr<INondeterministicMachineState> s = driver->Step(u"a", MS_Normal);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->IsAccepting());
    s = s->Step(u"xb", MS_Normal);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsAccepting());
    EXPECT_FALSE(s->Step(u"a", MS_Normal));
    try {
        compiler->Compile(u"a(b", nullptr, 0);
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_REGEXP_SYNTAX"));
        EXPECT_EQ(e.Param(1), Mrw::CUnicodeString(u"3"));
    }
}

}  // namespace
