// The structural substitution penalty in the module's start-up: session step 1 reads the arcs
// exempt from it when a session is set up and forgets them when it ends.
//
// Only the module links this file (its folder library is taken whole there); test programs
// load the arcs themselves.
#include "lumen/Context/StructSubstitutions.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kNoPenaltyArcsStep = 1;

void FillNoPenaltyArcsStep() {
    FillSessionInitializerStep(kNoPenaltyArcsStep, Lumen::LoadNoPenaltyArcs, Lumen::ClearNoPenaltyArcs);
}
void ClearNoPenaltyArcsStep() { ClearSessionInitializerStep(kNoPenaltyArcsStep); }

LUMEN_STARTUP_STEP(kNoPenaltyArcsStepStep, EStartupRank::InitializerSteps, 3, "exempt arcs of the structural substitution penalty",
                   FillNoPenaltyArcsStep, ClearNoPenaltyArcsStep);

}  // namespace
