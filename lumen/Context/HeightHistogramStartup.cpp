// The height histograms' part of the module's start-up: every left context keeps the line
// height histograms of context analysis from then on.
//
// Only the module links this file (its folder library is taken whole there); test programs
// install the histograms themselves.
#include "lumen/Context/HeightHistogram.h"
#include "lumen/engine/StartupTable.h"

namespace {

LUMEN_STARTUP_STEP(kHeightHistogramsStep, EStartupRank::CreatableClasses, 7, "line height histograms",
                   Context::InstallHeightHistograms, Context::RemoveHeightHistograms);

}  // namespace
