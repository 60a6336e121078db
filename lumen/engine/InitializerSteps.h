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

// Gives step order (1 to 11) of the module list the functions of the subsystem that owns it;
// called by that subsystem's start-up step, before the module is initialised. An order out of
// range, a step that has functions already, or one that the list has run is an internal error.
void FillModuleInitializerStep(int order, CInitializerListEntry::Function initialize,
                               CInitializerListEntry::Function deinitialize);
// Takes the functions away again (the owner's exit step, after the module was terminated).
// A step that the list has run and not undone is an internal error.
void ClearModuleInitializerStep(int order);

// The same for step order (1 to 9) of the session list, under the same rules.
void FillSessionInitializerStep(int order, CInitializerListEntry::Function initialize,
                                CInitializerListEntry::Function deinitialize);
void ClearSessionInitializerStep(int order);
