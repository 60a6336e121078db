// The steps of the module and session initializer lists. Steps owned by later subsystems are
// placeholders without functions until those subsystems fill them in.
#pragma once

#include "lumen/engine/InitializerList.h"

// Start-up step: adds every step to its list (explicit priorities 1 to 6 on the module list,
// the rest from the shared counter so that they run in table order). The exit step removes
// them, each from whichever chain holds it.
void AddInitializerSteps();
void RemoveInitializerSteps();

// The module list's steps in run order (1 to 11) and the session list's (1 to 9).
extern CInitializerListEntry moduleSteps[11];
extern CInitializerListEntry sessionSteps[9];
