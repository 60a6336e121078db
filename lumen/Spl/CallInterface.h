// The call interface: runs one function of a program module with typed arguments and answers
// its typed result, through the module's native code when it offers some, else through the
// module's interpreter. The signatures in use (R: result; then the arguments):
//   CFixedNumber (CPtr<CRecognizerImage>, CPtr<CRecognizerImage>, CCalligraphAnalyzerContext*)
//   bool (CCalligraphAnalyzerContext*)
//   CFixedNumber (CCalligraphAnalyzerContext*)
//   bool (CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*)
//   bool (CCalligraphAnalyzerContext*, CStructFirstLevelDecision*, CStructFirstLevelDecision*)
// A native entry takes the arguments in that order and answers a bool, or for a number the
// raw fixed-point int32.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lumen/Spl/InterpreterVariable.h"
#include "platform/Spl/ProgramState.h"

namespace Spl {

// Call as CallFunction<R>(tracer, descriptor, module, function, arguments...).
//
// A null module is an internal error, and so is a function whose result or parameter types
// (IModule::GetResultType and friends) do not fit R and the arguments: both are refused
// before anything runs. Native code runs with no program state and no tracer query. Else a
// program state (tracer may be null) gets one defined variable per argument, the module runs
// it, and the result is the variable just above the arguments; a run that leaves no variable
// there, or one of another class, is an internal error, as is an undefined result. Every
// error of the run passes on unchanged after the state is gone: all variables back in their
// pools, every reference taken released. The signatures above are built once, in the
// library; any other is made where it is called.
namespace CallDetail {

template <class R>
using TNativeResult = std::conditional_t<std::is_same_v<R, CFixedNumber>, int32_t, R>;

template <class R>
R FromNative(TNativeResult<R> value) {
    if constexpr (std::is_same_v<R, CFixedNumber>)
        return CFixedNumber(value);
    else
        return value;
}

template <class R, class... A>
bool SignatureFits(IModule& module, int32_t function) {
    if (!HoldsLanguageType<R>(module.GetResultType(function))) return false;
    if (module.GetParameterCount(function) != int32_t(sizeof...(A))) return false;
    int32_t i = 0;
    return (HoldsLanguageType<A>(module.GetParameterType(function, i++)) && ...);
}

}  // namespace CallDetail

template <class R, class... A>
R CallFunction(IDebuggerCallback* tracer, const CRuntimeDescriptor* descriptor, IModule* module,
               int32_t function, A... arguments) {
    constexpr int n = int(sizeof...(A));
    if (module == nullptr) Mrw::GenerateInternalError("SplCallInterface", n == 1 ? 40 : 83);
    if (!CallDetail::SignatureFits<R, A...>(*module, function))
        Mrw::GenerateInternalError("SplCallInterface", __LINE__);
    if (TNativeFunction native = module->GetNativeFunction(function)) {
        auto entry = reinterpret_cast<CallDetail::TNativeResult<R> (*)(A...)>(native);
        return CallDetail::FromNative<R>(entry(arguments...));
    }
    CProgramState state(descriptor, Mrw::CPtr<IModule>(module), function,
                        Mrw::CPtr<IDebuggerCallback>(tracer));
    CInterpreterStack& stack = state.GetStack();
    (stack.PushDefined<A>(arguments), ...);
    state.SetResultOnly(true);
    module->Run(state);
    if (stack.GetCount() <= n) Mrw::GenerateInternalError("SplInterpreter", 197);
    return VariableAs<R>(stack, n).Get();
}

extern template CFixedNumber CallFunction<CFixedNumber>(
    IDebuggerCallback*, const CRuntimeDescriptor*, IModule*, int32_t, Mrw::CPtr<CRecognizerImage>,
    Mrw::CPtr<CRecognizerImage>, CCalligraphAnalyzerContext*);
extern template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*,
                                        int32_t, CCalligraphAnalyzerContext*);
extern template CFixedNumber CallFunction<CFixedNumber>(IDebuggerCallback*, const CRuntimeDescriptor*,
                                                        IModule*, int32_t, CCalligraphAnalyzerContext*);
extern template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*,
                                        int32_t, CCalligraphAnalyzerContext*, CDiffFeaturesVector*,
                                        CDiffFeaturesVector*);
extern template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*,
                                        int32_t, CCalligraphAnalyzerContext*,
                                        CStructFirstLevelDecision*, CStructFirstLevelDecision*);

}  // namespace Spl
