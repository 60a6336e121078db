// Any bytes as the code of one function, f(int, int, bool) returning an int, beside two
// prepared helpers, minimum(int, int) and both(bool, int) = (p and n > 0): the verifier either
// refuses the code with ERR_BAD_ARCHIVE or passes it, and then it runs without a tracer (the
// prepared form, where it takes the code) and with a tracer that asks for nothing (the
// interpreter, op by op). Both must give the same result or the same internal error (source
// and line) and leave the same variables on the stack; so must a call through the call
// interface, which keeps only the result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/SplFuzzSetUp.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalleePrograms_test.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "platform/Marrow/Exception.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

class CSilentTracer final : public Spl::IDebuggerCallback {
public:
    uint32_t GetEventMask() override { return 0; }
    void OnEnterCall(const Spl::CProgramState&) override {}
    void OnLeaveCall(const Spl::CProgramState&) override {}
    void OnStep(const Spl::CProgramState&) override {}
    void OnOutput(const Spl::CProgramState&, const Mrw::CUnicodeString&) override {}
    void OnError(const Spl::CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

std::u16string ErrorText(const Mrw::CInternalError& e) {
    const std::string where = e.File() + ":" + std::to_string(e.Line());
    return std::u16string(where.begin(), where.end());
}

// The result (or the error), then each variable left on the stack, "?" for one undefined.
std::u16string Run(Spl::IAssembly& assembly, bool traced, int32_t a, int32_t b, bool c) {
    Mrw::CPtr<Spl::IDebuggerCallback> tracer;
    if (traced) tracer = Mrw::CPtr<Spl::IDebuggerCallback>(new CSilentTracer);
    Mrw::CPtr<Spl::IModule> module = assembly.GetModule(0);
    Spl::CProgramState state(&FirstTypographicLibrary, module, 0, tracer);
    Spl::CInterpreterStack& stack = state.GetStack();
    stack.PushDefined<int32_t>(a);
    stack.PushDefined<int32_t>(b);
    stack.PushDefined<bool>(c);
    std::u16string outcome;
    try {
        module->Run(state);
        outcome = stack.GetCount() > 3 ? std::u16string(stack[3].ToString().View()) : u"none";
    } catch (const Mrw::CInternalError& e) {
        outcome = ErrorText(e);
    }
    for (int i = 0; i < stack.GetCount(); ++i)
        outcome += u"|" + (stack[i].IsDefined() ? std::u16string(stack[i].ToString().View()) : u"?");
    return outcome;
}

// Through the call interface, which keeps only the result: without a tracer the prepared
// form runs result-only.
std::u16string Called(Spl::IAssembly& assembly, bool traced, int32_t a, int32_t b, bool c) {
    Mrw::CPtr<Spl::IModule> module = assembly.GetModule(0);
    Mrw::CPtr<CSilentTracer> tracer(new CSilentTracer);
    try {
        const std::string value = std::to_string(Spl::CallFunction<int32_t>(
            traced ? tracer.Get() : nullptr, &FirstTypographicLibrary, module.Get(), 0, a, b, c));
        return std::u16string(value.begin(), value.end());
    } catch (const Mrw::CInternalError& e) {
        return ErrorText(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SplFuzz::BuildConstantsOnce();
    Mrw::CPtr<Spl::CProgramAssembly> assembly(new Spl::CProgramAssembly);
    assembly->AddModule(u"m", true, {});
    SplFuzz::AddFunction(*assembly, 0, u"main", 2, {2, 2, 3}, std::vector<uint8_t>(data, data + size));
    SplFuzz::AddFunction(*assembly, 0, u"minimum", 2, {2, 2}, SplTest::MinimumCode());
    SplFuzz::AddFunction(*assembly, 0, u"both", 3, {3, 2}, SplTest::BothCode());
    if (!SplFuzz::Verified(*assembly)) return 0;
    static const int32_t kArguments[][2] = {{3, -4}, {-7, 0}, {0, 5}};
    for (int k = 0; k < 3; ++k) {
        const int32_t a = kArguments[k][0], b = kArguments[k][1];
        const bool c = k != 1;
        const std::u16string interpreted = Run(*assembly, true, a, b, c);
        if (Run(*assembly, false, a, b, c) != interpreted) std::abort();
        if (Called(*assembly, false, a, b, c) != Called(*assembly, true, a, b, c)) std::abort();
    }
    return 0;
}
