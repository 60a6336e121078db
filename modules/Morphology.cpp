// Companion module Morphology (morphology and dictionaries): for now a shell that registers its factory names
// when loaded and withdraws them when unloaded.
#include "modules/CompanionShell.h"
#include "modules/Morphology.h"

namespace {

const char16_t* const kNames[] = {u"Morphology.Engine"};
CCompanionShell g_shell(kNames);

}  // namespace
