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

#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "lumen/Spl/Verifier.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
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

// The constants the operations read (the connectives' trace labels among them), built once as
// the module's start-up builds them; they live until the process ends.
void BuildConstantsOnce() {
    static const bool built = [] {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        CreateGlobalTranslationTable();
        Lumen::BuildStartupConstants();
        return true;
    }();
    (void)built;
}

std::vector<uint8_t> Minimum() {
    Spl::CCodeBuilder b;
    b.Declare(2).Assign(2).Op(2, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 1).Op(3, "Less", "E2 E2").Load(2, 0).Load(2, 1);
    b.Mark(h, 2).Load(2, 0);
    b.Mark(h, 3).Load(2, 1);
    b.Mark(h, 0).Operand(2);
    return b.Code();
}

std::vector<uint8_t> Both() {
    Spl::CCodeBuilder b;
    b.Declare(3).Declare(2).Assign(3).Op(3, "And");
    const int h = b.Header(3);
    b.Mark(h, 1).Load(3, 0);
    b.Mark(h, 2).Op(3, "Greater", "E2 E2").Load(2, 1).Int(0);
    b.Mark(h, 0).Operand(2);
    return b.Code();
}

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
    BuildConstantsOnce();
    Mrw::CPtr<Spl::CProgramAssembly> assembly(new Spl::CProgramAssembly);
    assembly->AddModule(u"m", true, {});
    Spl::CProgramAssembly::CFunction f;
    f.name = u"main";
    f.resultType = 2;
    f.parameterTypes = {2, 2, 3};
    f.code.assign(data, data + size);
    assembly->AddFunction(0, f);
    Spl::CProgramAssembly::CFunction minimum;
    minimum.name = u"minimum";
    minimum.resultType = 2;
    minimum.parameterTypes = {2, 2};
    minimum.code = Minimum();
    assembly->AddFunction(0, minimum);
    Spl::CProgramAssembly::CFunction both;
    both.name = u"both";
    both.resultType = 3;
    both.parameterTypes = {3, 2};
    both.code = Both();
    assembly->AddFunction(0, both);
    try {
        Spl::VerifyAssembly(*assembly, u"input");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_ARCHIVE") throw;
        return 0;
    }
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
