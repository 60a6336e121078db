// Companion module Recognizer (the recognizer companion): for now a shell that registers its factory names
// when loaded and withdraws them when unloaded.
#include "modules/CompanionShell.h"

namespace {

const char16_t* const kNames[] = {u"PredefinedLanguages"};
CCompanionShell g_shell(kNames);

}  // namespace
