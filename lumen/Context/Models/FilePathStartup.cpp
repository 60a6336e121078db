// The file path model in the module's start-up: module step 5 builds its list of extensions
// when the module is initialised and empties it when the module ends.
//
// Only the module links this file (its folder library is taken whole there); test programs
// fill the list themselves.
#include "lumen/Context/Models/FilePathModel.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

constexpr int kFilePathExtensionsStep = 5;

void FillFilePathStep() { FillModuleInitializerStep(kFilePathExtensionsStep, Models::FillFilePathExtensions, Models::ClearFilePathExtensions); }
void ClearFilePathStep() { ClearModuleInitializerStep(kFilePathExtensionsStep); }

LUMEN_STARTUP_STEP(kFilePathStepsStep, EStartupRank::InitializerSteps, 1, "file path extensions step",
                   FillFilePathStep, ClearFilePathStep);

}  // namespace
