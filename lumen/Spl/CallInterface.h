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
// pools, every reference taken released.
template <class R, class... A>
R CallFunction(IDebuggerCallback* tracer, const CRuntimeDescriptor* descriptor, IModule* module,
               int32_t function, A... arguments);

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
