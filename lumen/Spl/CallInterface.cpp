// The call interface of structural programs.
#include "lumen/Spl/CallInterface.h"

#include <type_traits>

namespace Spl {

namespace {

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

}  // namespace

template <class R, class... A>
R CallFunction(IDebuggerCallback* tracer, const CRuntimeDescriptor* descriptor, IModule* module,
               int32_t function, A... arguments) {
    constexpr int n = int(sizeof...(A));
    if (module == nullptr) Mrw::GenerateInternalError("SplCallInterface", n == 1 ? 40 : 83);
    if (!SignatureFits<R, A...>(*module, function))
        Mrw::GenerateInternalError("SplCallInterface", __LINE__);
    if (TNativeFunction native = module->GetNativeFunction(function)) {
        auto entry = reinterpret_cast<TNativeResult<R> (*)(A...)>(native);
        return FromNative<R>(entry(arguments...));
    }
    CProgramState state(descriptor, Mrw::CPtr<IModule>(module), function,
                        Mrw::CPtr<IDebuggerCallback>(tracer));
    CInterpreterStack& stack = state.GetStack();
    (stack.PushDefined<A>(arguments), ...);
    module->Run(state);
    if (stack.GetCount() <= n) Mrw::GenerateInternalError("SplInterpreter", 197);
    return VariableAs<R>(stack, n).Get();
}

template CFixedNumber CallFunction<CFixedNumber>(IDebuggerCallback*, const CRuntimeDescriptor*,
                                                 IModule*, int32_t, Mrw::CPtr<CRecognizerImage>,
                                                 Mrw::CPtr<CRecognizerImage>,
                                                 CCalligraphAnalyzerContext*);
template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*, int32_t,
                                 CCalligraphAnalyzerContext*);
template CFixedNumber CallFunction<CFixedNumber>(IDebuggerCallback*, const CRuntimeDescriptor*,
                                                 IModule*, int32_t, CCalligraphAnalyzerContext*);
template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*, int32_t,
                                 CCalligraphAnalyzerContext*, CDiffFeaturesVector*,
                                 CDiffFeaturesVector*);
template bool CallFunction<bool>(IDebuggerCallback*, const CRuntimeDescriptor*, IModule*, int32_t,
                                 CCalligraphAnalyzerContext*, CStructFirstLevelDecision*,
                                 CStructFirstLevelDecision*);

}  // namespace Spl
