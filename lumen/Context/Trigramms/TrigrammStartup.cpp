// The trigram manager in the module's start-up: the set-up object compiles the language data
// files through it, and module step 7 releases its checkers and their mappings at termination.
//
// Only the module links this file (its folder library is taken whole there).
#include "lumen/Context/Trigramms/TrigrammManager.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/RecognizerInfo.h"

namespace {

constexpr int kTrigrammManagerStep = 7;

void CompileAllTrigramms() { Trigramms::CTrigrammManager::Instance().CompileAll(); }
void KeepCheckers() {}
void ClearTrigrammManager() { Trigramms::CTrigrammManager::Instance().Clear(); }

void InstallTrigramms() {
    SetTrigramSetupFunction(CompileAllTrigramms);
    FillModuleInitializerStep(kTrigrammManagerStep, KeepCheckers, ClearTrigrammManager);
}
void RemoveTrigramms() {
    ClearModuleInitializerStep(kTrigrammManagerStep);
    SetTrigramSetupFunction(nullptr);
    Trigramms::CTrigrammManager::Instance().Clear();
}

LUMEN_STARTUP_STEP(kTrigrammStep, EStartupRank::InitializerSteps, 1, "trigram manager set-up and step",
                   InstallTrigramms, RemoveTrigramms);

}  // namespace
