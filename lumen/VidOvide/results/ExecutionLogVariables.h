// The variables of a running structural program as the interpretation log records them after
// each statement: one immutable snapshot record per variable.
#pragma once

#include <memory>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/ProgramState.h"

class CProgramProcessingLogEntry;

// One variable: its name and value text as the program's module gives them, and a copy of the
// variable that later changes of the program do not reach. Counted; owns the copy.
struct CExecutionLogVariable : public virtual Mrw::IObject {
    ~CExecutionLogVariable() override;

    Mrw::CUnicodeString name;
    Mrw::CUnicodeString valueText;
    std::unique_ptr<Spl::CInterpreterVariableBase> value;
};

// Replaces the records of result by one new record per variable of state, in stack order (the
// records result held are released). The names and texts come from the state's module: a state
// with variables and no module is an internal error.
void CollectExecutionLogVariables(Mrw::CArray<Mrw::CPtr<Mrw::IObject>>& result, const Spl::CProgramState& state);

// The collector the interpretation log runs for each statement entry (installed by the log's
// start-up step).
void CollectEntryVariables(CProgramProcessingLogEntry& entry, const Spl::CProgramState& state);
