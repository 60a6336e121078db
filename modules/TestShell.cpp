// A companion shell built only for tests, twice under two names, so that the placeholders of
// two modules can be held side by side.
#include "modules/CompanionShell.h"

#define LUMEN_SHELL_NAME_(m, s) u"" #m "." #s
#define LUMEN_SHELL_NAME(m, s) LUMEN_SHELL_NAME_(m, s)

namespace {

const char16_t* const kNames[] = {LUMEN_SHELL_NAME(LUMEN_COMPANION, First),
                                  LUMEN_SHELL_NAME(LUMEN_COMPANION, Second)};
CCompanionShell g_shell(kNames);

}  // namespace
