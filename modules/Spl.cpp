// Companion module Spl (structural program assembly): for now a shell that registers its factory names
// when loaded and withdraws them when unloaded.
#include "modules/CompanionShell.h"

namespace {

const char16_t* const kNames[] = {u"Spl.Assembly"};
CCompanionShell g_shell(kNames);

}  // namespace
