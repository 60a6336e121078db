// The geometry caches' part of the module's start-up: session step 7 makes them ready when a
// session is set up and frees them when it ends.
//
// Only the module links this file (its folder library is taken whole there); test programs
// make the caches ready themselves.
#include "lumen/Context/GeometryDescription.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kGeometryCachesStep = 7;

void FillGeometryCachesStep() { FillSessionInitializerStep(kGeometryCachesStep, Context::InitGeometryCaches, Context::FreeGeometryCaches); }
void ClearGeometryCachesStep() { ClearSessionInitializerStep(kGeometryCachesStep); }

LUMEN_STARTUP_STEP(kGeometryCachesStepsStep, EStartupRank::InitializerSteps, 1, "geometry caches step",
                   FillGeometryCachesStep, ClearGeometryCachesStep);

}  // namespace
