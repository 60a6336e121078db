// Context analysis in the module's start-up: step 1 of the module initializer list builds the
// case-class sets, step 2 creates the character pair sets and deletes them at termination.
#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/CharacterPairSet.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace Lumen {
namespace {

constexpr int kCaseClassSetsStep = 1;
constexpr int kCharacterPairSetsStep = 2;

void FillContextSteps() {
    FillModuleInitializerStep(kCaseClassSetsStep, InitCaseClassSets, nullptr);
    FillModuleInitializerStep(kCharacterPairSetsStep, CreateCharacterPairSets, DestroyCharacterPairSets);
}

void ClearContextSteps() {
    ClearModuleInitializerStep(kCharacterPairSetsStep);
    ClearModuleInitializerStep(kCaseClassSetsStep);
}

LUMEN_STARTUP_STEP(kContextStepsStep, EStartupRank::InitializerSteps, 1,
                   "case-class and character pair set steps", FillContextSteps, ClearContextSteps);

}  // namespace
}  // namespace Lumen
