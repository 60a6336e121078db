// The call interface of structural programs.
#include "lumen/Spl/CallInterface.h"

namespace Spl {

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
