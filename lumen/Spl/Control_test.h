// What the tests of statements, conditionals, connectives and comparisons share: a typed
// evaluation through a library's own record and a tracer that keeps whole texts.
#pragma once

#include <string>
#include <vector>

#include "lumen/Spl/OperationLibrary.h"
#include "lumen/Spl/Programs_test.h"

namespace SplTest {

template <int T>
Spl::TValue<T> EvaluateIn(const Spl::CRuntimeDescriptor& library, Spl::CProgramState& state) {
    return static_cast<const Spl::CInterpreter<Spl::TValue<T>>*>(library.types[T])->Evaluate(state);
}

// Keeps each traced text whole, in UTF-16.
class CTextTracer final : public Spl::IDebuggerCallback {
public:
    std::vector<std::u16string> texts;
    uint32_t GetEventMask() override { return Spl::kTraceTexts; }
    void OnEnterCall(const Spl::CProgramState&) override {}
    void OnLeaveCall(const Spl::CProgramState&) override {}
    void OnStep(const Spl::CProgramState&) override {}
    void OnOutput(const Spl::CProgramState&, const Mrw::CUnicodeString& text) override {
        texts.emplace_back(text.View());
    }
    void OnError(const Spl::CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

// A state over code with a text tracer, for handlers called directly.
struct CTracedState {
    CTracedState(const Spl::CRuntimeDescriptor& library, std::vector<uint8_t> code)
        : tracer(new CTextTracer),
          state(&library, Mrw::CPtr<Spl::IModule>(new CCodeModule(std::move(code))), 0,
                Mrw::CPtr<Spl::IDebuggerCallback>(tracer.Get())) {}
    Mrw::CPtr<CTextTracer> tracer;
    Spl::CProgramState state;
};

}  // namespace SplTest
