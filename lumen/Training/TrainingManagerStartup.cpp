// Installs the training manager as the session's training hooks and the teach splitter's
// question, so that a page read in training mode asks the user; test programs install their
// own.
#include "lumen/LineFrag/TeachSplitter.h"
#include "lumen/Training/TrainingManager.h"
#include "lumen/engine/StartupTable.h"

namespace {

void InstallTrainingManager() {
    SetSessionTrainingHooks(&CTrainingManager::Instance());
    LineFrag::SetTeachRequestHook(&RunTeachRequest);
}

void RemoveTrainingManager() {
    LineFrag::SetTeachRequestHook(nullptr);
    SetSessionTrainingHooks(nullptr);
    CTrainingManager::Instance().CloseTrainingDialog();
}

LUMEN_STARTUP_STEP(kTrainingManagerStep, EStartupRank::CreatableClasses, 10, "training manager",
                   InstallTrainingManager, RemoveTrainingManager);

}  // namespace
