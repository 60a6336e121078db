// The interpretation log's place in the module's start-up: step 6 of the module initializer
// list creates the log when the module is initialised and releases it at termination; the step
// also installs the collector that gives statement entries their variables.
#include "lumen/VidOvide/results/ExecutionLogVariables.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kInterpretationLogStep = 6;

}  // namespace

void FillInterpretationLogStep() {
    FillModuleInitializerStep(kInterpretationLogStep, CreateInterpretationLog,
                              ReleaseInterpretationLog);
    SetExecutionLogVariablesCollector(CollectEntryVariables);
}

void ClearInterpretationLogStep() {
    SetExecutionLogVariablesCollector(nullptr);
    ClearModuleInitializerStep(kInterpretationLogStep);
}

namespace {

LUMEN_STARTUP_STEP(kInterpretationLogStepStep, EStartupRank::InitializerSteps, 1,
                   "interpretation log step", FillInterpretationLogStep,
                   ClearInterpretationLogStep);

}  // namespace
