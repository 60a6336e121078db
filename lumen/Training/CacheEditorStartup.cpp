// Installs the pattern editor as the user pattern cache's editor, so that the cache's Edit
// opens it; test programs install it themselves.
#include "lumen/Training/CacheEditor.h"
#include "lumen/engine/StartupTable.h"

namespace {

void InstallPatternEditor() { SetUserPatternEditor(&EditUserPatterns); }

void RemovePatternEditor() { SetUserPatternEditor(nullptr); }

LUMEN_STARTUP_STEP(kPatternEditorStep, EStartupRank::CreatableClasses, 6, "pattern editor", InstallPatternEditor,
                   RemovePatternEditor);

}  // namespace
