// Any bytes as the code of one function, f(bool, int, string) returning an int, beside a
// helper g(int) = its argument: the verifier either refuses the code with ERR_BAD_ARCHIVE or
// passes it, and then it runs in both operation libraries with the same results and traces
// (an internal error of the program, such as a read of an undefined variable, included).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/SplFuzzSetUp.h"
#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "platform/Marrow/Exception.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

class CTraceRecorder final : public Spl::IDebuggerCallback {
public:
    std::u16string record;
    uint32_t GetEventMask() override { return 3; }
    void OnEnterCall(const Spl::CProgramState&) override { record += u"<"; }
    void OnLeaveCall(const Spl::CProgramState&) override { record += u">"; }
    void OnStep(const Spl::CProgramState& s) override { record += char16_t(u'0' + s.GetProgramCounter() % 64); }
    void OnOutput(const Spl::CProgramState&, const Mrw::CUnicodeString& text) override {
        record += u"[";
        record += text.View();
        record += u"]";
    }
    void OnError(const Spl::CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

std::u16string Run(const Spl::CRuntimeDescriptor& library, Spl::IAssembly& assembly) {
    Mrw::CPtr<CTraceRecorder> tracer(new CTraceRecorder);
    Mrw::CPtr<Spl::IModule> module = assembly.GetModule(0);
    std::u16string outcome;
    try {
        Spl::CProgramState state(&library, module, 0, Mrw::CPtr<Spl::IDebuggerCallback>(tracer.Get()));
        state.GetStack().PushDefined(true);
        state.GetStack().PushDefined<int32_t>(7);
        state.GetStack().PushDefined(Mrw::CUnicodeString(u"s"));
        module->Run(state);
        outcome = state.GetStack().GetCount() > 3 ? std::u16string(state.GetStack()[3].ToString().View()) : u"none";
    } catch (const Mrw::CInternalError& e) {
        outcome = u"internal error " + std::u16string(e.GetMessageText().View());
    }
    return outcome + u"|" + tracer->record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SplFuzz::BuildConstantsOnce();
    Mrw::CPtr<Spl::CProgramAssembly> a(new Spl::CProgramAssembly);
    a->AddModule(u"m", true, {});
    SplFuzz::AddFunction(*a, 0, u"f", 2, {3, 2, 1}, std::vector<uint8_t>(data, data + size));
    SplFuzz::AddFunction(*a, 0, u"g", 2, {2}, Spl::CCodeBuilder().Declare(2).Assign(2).Load(2, 0).Operand(1).Code());
    if (!SplFuzz::Verified(*a)) return 0;
    if (Run(FirstTypographicLibrary, *a) != Run(SecondTypographicLibrary, *a)) std::abort();
    return 0;
}
