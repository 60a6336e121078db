// The geometry caches' part of the module's start-up: session step 7 makes them ready when a
// session is set up and frees them when it ends; and the display texts of graphemes get their
// geometric penalty from the descriptions.
//
// Only the module links this file (its folder library is taken whole there); test programs
// make the caches ready themselves.
#include "lumen/Context/GeometryDescription.h"
#include "lumen/VidOvide/charclasses/GridToNameConverter.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kGeometryCachesStep = 7;

void FillGeometryCachesStep() { FillSessionInitializerStep(kGeometryCachesStep, Context::InitGeometryCaches, Context::FreeGeometryCaches); }
void ClearGeometryCachesStep() { ClearSessionInitializerStep(kGeometryCachesStep); }

void InstallGeometryPenalty() { Lumen::SetGridGeometryPenalty(Context::GraphemeGeometryPenalty); }
void RemoveGeometryPenalty() { Lumen::SetGridGeometryPenalty(nullptr); }

LUMEN_STARTUP_STEP(kGeometryPenaltyStep, EStartupRank::InitializerSteps, 1, "geometry penalty of graphemes",
                   InstallGeometryPenalty, RemoveGeometryPenalty);
LUMEN_STARTUP_STEP(kGeometryCachesStepsStep, EStartupRank::InitializerSteps, 2, "geometry caches step",
                   FillGeometryCachesStep, ClearGeometryCachesStep);

}  // namespace
