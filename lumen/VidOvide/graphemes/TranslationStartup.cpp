// The grapheme layer's part of the module's start-up: this unit's use of the grapheme-set page
// allocator, and the steps of the module initializer list that create the translation pool
// and the global translation table when the module is initialised.
//
// Only the module links this file (its folder library is taken whole there); test programs do
// not, so each of them sets up what it needs itself.
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"

namespace {

// The order of the two steps in the module initializer list.
constexpr int kTranslationPoolStep = 3;
constexpr int kGlobalTranslationTableStep = 4;

void FillTranslationSteps() {
    FillModuleInitializerStep(kTranslationPoolStep, CreateTranslationPool, DestroyTranslationPool);
    try {
        FillModuleInitializerStep(kGlobalTranslationTableStep, CreateGlobalTranslationTable,
                                  DestroyGlobalTranslationTable);
    } catch (...) {
        ClearModuleInitializerStep(kTranslationPoolStep);
        throw;
    }
}

void ClearTranslationSteps() {
    ClearModuleInitializerStep(kGlobalTranslationTableStep);
    ClearModuleInitializerStep(kTranslationPoolStep);
}

// The global translation table builds grapheme sets while it fills itself.
LUMEN_STARTUP_STEP(kGraphemeSetPagesStep, EStartupRank::Constants, 1,
                   "grapheme-set pages of the translation tables", CGraphemeSet::InitAllocator,
                   CGraphemeSet::ReleaseAllocator);
LUMEN_STARTUP_STEP(kTranslationStepsStep, EStartupRank::InitializerSteps, 1,
                   "translation pool and global translation table steps", FillTranslationSteps,
                   ClearTranslationSteps);

}  // namespace
