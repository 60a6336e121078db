// Installs the main text recognizer as the page driver's for the module; test programs install
// it themselves.
#include "lumen/FragmRec/MainTextRecognizer.h"
#include "lumen/engine/StartupTable.h"

namespace {

void InstallTextRecognizer() { SetTextRecognizerMaker(&FragmRec::MakeMainTextRecognizer); }
void RemoveTextRecognizer() { SetTextRecognizerMaker(nullptr); }

LUMEN_STARTUP_STEP(kTextRecognizerStep, EStartupRank::CreatableClasses, 4, "text recognizer", InstallTextRecognizer,
                   RemoveTextRecognizer);

}  // namespace
