// The line image filter's part of the module's start-up: the step of the session initializer
// list that resets the filter's pool of connected-area records when a session ends.
#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

// The order of the step in the session initializer list.
constexpr int kLineFilterPoolStep = 6;

void ResetLineFilterPool() {
    if (lineFilterPool68.IsBuilt()) lineFilterPool68->Reset();
}

void FillLineFilterStep() { FillSessionInitializerStep(kLineFilterPoolStep, nullptr, ResetLineFilterPool); }
void ClearLineFilterStep() { ClearSessionInitializerStep(kLineFilterPoolStep); }

LUMEN_STARTUP_STEP(kLineFilterStepsStep, EStartupRank::InitializerSteps, 1, "line image filter pool step",
                   FillLineFilterStep, ClearLineFilterStep);

}  // namespace
