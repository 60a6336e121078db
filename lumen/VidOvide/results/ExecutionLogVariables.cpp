#include "lumen/VidOvide/results/ExecutionLogVariables.h"

#include "lumen/VidOvide/results/ProgramProcessingLog.h"
#include "platform/Marrow/Exception.h"

CExecutionLogVariable::~CExecutionLogVariable() = default;

void CollectExecutionLogVariables(Mrw::CArray<Mrw::CPtr<Mrw::IObject>>& result, const Spl::CProgramState& state) {
    result.SetSize(0);
    Spl::IModule* module = state.GetModule();
    const Spl::CInterpreterStack& stack = state.GetStack();
    for (int i = 0; i < stack.GetCount(); ++i) {
        Mrw::CPtr<CExecutionLogVariable> record(new CExecutionLogVariable);
        if (module == nullptr) MRW_INTERNAL_ERROR();
        record->name = module->GetVariableName(state, i);
        record->valueText = module->GetVariableText(state, i);
        record->value.reset(stack[i].Clone());
        result.Add(Mrw::CPtr<Mrw::IObject>(record));
    }
}

void CollectEntryVariables(CProgramProcessingLogEntry& entry, const Spl::CProgramState& state) {
    CollectExecutionLogVariables(entry.variables, state);
}
