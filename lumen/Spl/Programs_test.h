// What the tests of the operation libraries share: assemblies made of hand-built functions,
// a tracer that records what it is told, and a run of one function in a chosen library.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "lumen/Spl/Verifier.h"
#include "platform/Spl/ProgramAssembly.h"
#include "platform/Spl/ProgramState.h"

namespace SplTest {

inline std::string Narrow(std::u16string_view text) {
    std::string s;
    for (char16_t c : text) s += c < 128 ? char(c) : '?';
    return s;
}
inline std::string Narrow(const Mrw::CUnicodeString& text) { return Narrow(text.View()); }

// Records its notifications: "enter", "step <pc>", "leave" and "out <text>".
class CRecordingTracer final : public Spl::IDebuggerCallback {
public:
    explicit CRecordingTracer(uint32_t mask) : m_mask(mask) {}
    std::vector<std::string> events;

    uint32_t GetEventMask() override { return m_mask; }
    void OnEnterCall(const Spl::CProgramState&) override { events.push_back("enter"); }
    void OnLeaveCall(const Spl::CProgramState&) override { events.push_back("leave"); }
    void OnStep(const Spl::CProgramState& s) override {
        events.push_back("step " + std::to_string(s.GetProgramCounter()));
    }
    void OnOutput(const Spl::CProgramState&, const Mrw::CUnicodeString& text) override {
        events.push_back("out " + Narrow(text));
    }
    void OnError(const Spl::CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}

private:
    uint32_t m_mask;
};

struct CFunctionSpec {
    std::u16string name;
    int32_t result;
    std::vector<int32_t> parameters;
    std::vector<uint8_t> code;
};

// One module a list, named "m0", "m1", ...; verified (and so runnable) when asked.
inline Mrw::CPtr<Spl::CProgramAssembly> MakeAssembly(const std::vector<std::vector<CFunctionSpec>>& modules,
                                                     bool verify = true) {
    Mrw::CPtr<Spl::CProgramAssembly> a(new Spl::CProgramAssembly);
    for (size_t m = 0; m < modules.size(); ++m) {
        const std::u16string name = u"m" + std::u16string(1, char16_t('0' + m));
        const int32_t index = a->AddModule(Mrw::CUnicodeString(std::u16string_view(name)), true, {});
        for (const CFunctionSpec& f : modules[m]) {
            Spl::CProgramAssembly::CFunction fn;
            fn.name = Mrw::CUnicodeString(std::u16string_view(f.name));
            fn.resultType = f.result;
            fn.parameterTypes = f.parameters;
            fn.code = f.code;
            a->AddFunction(index, std::move(fn));
        }
    }
    if (verify) Spl::VerifyAssembly(*a, u"test.lsp");
    return a;
}

struct CRun {
    std::string result;  // the text of the variable above the arguments, or "none"
    std::vector<std::string> events;
};

// Runs function f of module m in library with a tracer of mask; push gives the arguments.
inline CRun RunFunction(const Spl::CRuntimeDescriptor& library, Spl::IAssembly& assembly, int32_t m,
                        int32_t f, uint32_t mask = Spl::kTraceTexts,
                        const std::function<void(Spl::CInterpreterStack&)>& push = {}) {
    Mrw::CPtr<CRecordingTracer> tracer(new CRecordingTracer(mask));
    Mrw::CPtr<Spl::IModule> module = assembly.GetModule(m);
    CRun run;
    {
        Spl::CProgramState state(&library, module, f, Mrw::CPtr<Spl::IDebuggerCallback>(tracer.Get()));
        if (push) push(state.GetStack());
        module->Run(state);
        const int n = module->GetParameterCount(f);
        run.result = state.GetStack().GetCount() > n ? Narrow(state.GetStack()[n].ToString()) : "none";
    }
    run.events = tracer->events;
    return run;
}

inline const Spl::CRuntimeDescriptor* const kLibraries[] = {&FirstTypographicLibrary,
                                                           &SecondTypographicLibrary};

}  // namespace SplTest

#include "platform/Spl/TestModule_test.h"

namespace SplTest {

// A module of one function whose code a test sets; its assembly is the test's choice.
class CCodeModule final : public CModuleBase {
public:
    explicit CCodeModule(std::vector<uint8_t> code, Spl::IAssembly* assembly = nullptr)
        : m_code(std::move(code)), m_assembly(assembly) {}
    Spl::IAssembly* GetAssembly() override { return m_assembly; }
    void GetFunctionCode(int32_t, const uint8_t*& code, int32_t& length) override {
        code = m_code.empty() ? nullptr : m_code.data();
        length = int32_t(m_code.size());
    }

private:
    std::vector<uint8_t> m_code;
    Spl::IAssembly* m_assembly;
};

// A program state over code, for handlers called directly (no verification, no Run).
struct CDirectState {
    CDirectState(const Spl::CRuntimeDescriptor& library, std::vector<uint8_t> code, uint32_t mask = 0,
                 Spl::IAssembly* assembly = nullptr)
        : tracer(new CRecordingTracer(mask)),
          state(&library, Mrw::CPtr<Spl::IModule>(new CCodeModule(std::move(code), assembly)), 0,
                Mrw::CPtr<Spl::IDebuggerCallback>(tracer.Get())) {}
    // Runs one statement at the counter through the library's statement table.
    void Statement() {
        const uint32_t k = state.ReadOperand();
        reinterpret_cast<void (*)(Spl::CProgramState&)>(state.GetDescriptor()->statements->statements[k])(state);
    }
    Mrw::CPtr<CRecordingTracer> tracer;
    Spl::CProgramState state;
};

}  // namespace SplTest
