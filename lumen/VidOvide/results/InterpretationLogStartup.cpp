// The interpretation log's place in the module's start-up: step 6 of the module initializer
// list creates the log when the module is initialised and releases it at termination.
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kInterpretationLogStep = 6;

}  // namespace

void FillInterpretationLogStep() {
    FillModuleInitializerStep(kInterpretationLogStep, CreateInterpretationLog,
                              ReleaseInterpretationLog);
}

void ClearInterpretationLogStep() { ClearModuleInitializerStep(kInterpretationLogStep); }

namespace {

LUMEN_STARTUP_STEP(kInterpretationLogStepStep, EStartupRank::InitializerSteps, 1,
                   "interpretation log step", FillInterpretationLogStep,
                   ClearInterpretationLogStep);

}  // namespace
