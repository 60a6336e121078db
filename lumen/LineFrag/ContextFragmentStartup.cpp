// The context fragments' part of the module's start-up: session step 9 creates their scratch
// stack manager when a session is set up and deletes it when the session ends.
//
// Only the module links this file (its folder library is taken whole there); test programs
// fill the step themselves.
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/engine/StartupTable.h"

namespace {

LUMEN_STARTUP_STEP(kContextFragmentStepsStep, EStartupRank::InitializerSteps, 1, "context fragment stack manager step",
                   LineFrag::FillContextFragmentStep, LineFrag::ClearContextFragmentStep);

}  // namespace
