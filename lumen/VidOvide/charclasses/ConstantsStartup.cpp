// The start-up constants and the graphics-types cache in the module's start-up: the constants
// are built at their first use, every unit in declaration order, and destroyed at unload;
// the cache is sized by a step of the module initializer list. The folder's other units that
// hold grid sets register here as users of their page pool.
//
// Only programs that take the folder library whole link this file (the module, and the test
// programs of the folders that need the module's constants); the others build what they need
// themselves.
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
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

// The grapheme classes and the grid-to-name converter build grid sets whenever they are asked;
// each is one use of the pool for as long as the module is loaded. The constant units register
// one use each while their constants live.
LUMEN_STARTUP_STEP(kGraphemeClassesPoolStep, EStartupRank::Constants, 0,
                   "grid sets of the grapheme classes", CGraphemeSet::InitAllocator,
                   CGraphemeSet::ReleaseAllocator);
LUMEN_STARTUP_STEP(kGridToNamePoolStep, EStartupRank::Constants, 0,
                   "grid sets of the grid-to-name converter", CGraphemeSet::InitAllocator,
                   CGraphemeSet::ReleaseAllocator);
LUMEN_STARTUP_STEP(kStartupConstantsStep, EStartupRank::Constants, 1,
                   "character and grapheme constants", BuildStartupConstantsOnFirstUse,
                   DestroyStartupConstants);
LUMEN_STARTUP_STEP(kGraphicsTypesStepStep, EStartupRank::InitializerSteps, 1, "graphics types step",
                   FillGraphicsTypesStep, ClearGraphicsTypesStep);

}  // namespace
}  // namespace Lumen
