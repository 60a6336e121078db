// A module for tests: every operation answers "nothing" (no functions, no code, no source);
// a test overrides what it needs.
#pragma once

#include "platform/Spl/ProgramState.h"

namespace SplTest {

class CModuleBase : public Spl::IModule {
public:
    int32_t GetIndex() override { return 0; }
    Spl::IAssembly* GetAssembly() override { return nullptr; }
    bool IsRunnable() override { return true; }
    int32_t FindFunction(const Mrw::CUnicodeString&) override { return -1; }
    Spl::TNativeFunction GetNativeFunction(int32_t) override { return nullptr; }
    void GetFunctionCode(int32_t, const uint8_t*& code, int32_t& length) override {
        code = nullptr;
        length = 0;
    }
    void Run(Spl::CProgramState&) override {}
    void PrepareCall(Spl::CProgramState&, Spl::CProgramState&) override {}
    int32_t GetSourcePosition(int32_t, int32_t) override { return 0; }
    Mrw::CUnicodeString GetLocationText(const Spl::CProgramState&) override { return {}; }
    Mrw::CUnicodeString GetSourceText() override { return {}; }
    int32_t GetInstructionStart(int32_t, int32_t) override { return 0; }
    int32_t GetInstructionEnd(int32_t, int32_t) override { return 0; }
    int32_t GetResultType(int32_t) override { return 0; }
    int32_t GetParameterCount(int32_t) override { return 0; }
    int32_t GetParameterType(int32_t, int32_t) override { return 0; }
    bool IsVerified(int32_t) override { return true; }
};

}  // namespace SplTest
