#include "lumen/Context/Models/PunctuationCorrection.h"

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/engine/StartupTable.h"

namespace Models {

void FilterByProhibitingMachine(const Context::CPunctuationCorrectionHolder&, CVariantList&, CVariantList&) {}

void RunSpellerMachine(const Context::CPunctuationCorrectionHolder&, const CContextFragment*, CVariantList&,
                       CVariantList&)
{
}

bool MachineAcceptsVariant(const LineFrag::CContextVariant&, IMachine&) { return false; }

bool CorrectFillerRuns(LineFrag::CContextVariant&) { return false; }

bool CorrectFillerRun(LineFrag::CContextVariant&, int, int) { return false; }

bool CorrectPair(SPairContext&) { return false; }

bool AllLanguagesEnglish(const Context::CContextAnalyzer&) { return true; }

void CorrectLinePunctuation(const std::vector<CContextFragment*>&, uint32_t) {}

namespace {

Context::CorrectLinePunctuationFunction g_previousCorrection = nullptr;

void InstallLineCorrection() { g_previousCorrection = Context::SetCorrectLinePunctuationFunction(&CorrectLinePunctuation); }
void RemoveLineCorrection() { Context::SetCorrectLinePunctuationFunction(g_previousCorrection); }

LUMEN_STARTUP_STEP(kLinePunctuationStep, EStartupRank::CreatableClasses, 8, "line punctuation correction",
                   InstallLineCorrection, RemoveLineCorrection);

}  // namespace
}  // namespace Models
