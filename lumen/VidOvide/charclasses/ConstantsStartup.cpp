// The start-up constants and the graphics-types cache in the module's start-up: the constants
// are built by the start-up table, every unit in declaration order, and destroyed at unload;
// the cache is sized by a step of the module initializer list.
//
// Only the module links this file (its folder library is taken whole there); test programs do
// not, so each of them builds what it needs itself.
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace Lumen {
namespace {

// The order of the graphics-types step in the module initializer list.
constexpr int kGraphicsTypesStep = 9;

void FillGraphicsTypesStep() {
    FillModuleInitializerStep(kGraphicsTypesStep, InitGraphicsTypesCache, nullptr);
}
void ClearGraphicsTypesStep() {
    ClearModuleInitializerStep(kGraphicsTypesStep);
}

LUMEN_STARTUP_STEP(kStartupConstantsStep, EStartupRank::Constants, 1,
                   "character and grapheme constants", BuildStartupConstants,
                   DestroyStartupConstants);
LUMEN_STARTUP_STEP(kGraphicsTypesStepStep, EStartupRank::InitializerSteps, 1, "graphics types step",
                   FillGraphicsTypesStep, ClearGraphicsTypesStep);

}  // namespace
}  // namespace Lumen
