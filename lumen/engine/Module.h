// The module's own load and unload: its handle and folder, the initialisation and termination
// functions it hands to the object library, and the entry that runs on load and unload.
#pragma once

#include "platform/Marrow/Module.h"
#include "platform/Marrow/UnicodeString.h"

// Records the module's handle (the load address of its image). Recording a null handle, or a
// handle when a different one is recorded already, is an internal error.
void RecordModuleHandle(Mrw::ModuleHandle handle);
// The recorded handle; when none was recorded, the main program's, which is recorded then.
Mrw::ModuleHandle GetModuleHandle();
// The module's file, and the folder it lies in (with its closing separator).
Mrw::CUnicodeString GetModuleFileName();
Mrw::CUnicodeString GetModuleFolder();

// The companion modules, loaded from the module's folder in this order, with the object
// library's module extension. The structural language module is optional; its run-time
// module is loaded only when it is missing.
inline constexpr const char16_t* kMorphologyModule = u"Morphology";
inline constexpr const char16_t* kRegExpModule = u"RegExp";
inline constexpr const char16_t* kSplModule = u"Spl";
inline constexpr const char16_t* kSplRuntimeModule = u"Splrt";
inline constexpr const char16_t* kRecognizerModule = u"Recognizer";

// The initialisation function handed to the object library: loads the companion modules,
// then runs the module initializer list. A required companion that cannot be loaded raises
// the object library's ERR_CANT_LOAD_DLL, which leaves the function.
void ModuleInitialize();
// The termination function: undoes the module initializer list.
void ModuleTerminate();

// The load entry, run once when the module is loaded: inside the object library's static
// part, records the handle, runs the start-up table and registers the module with its
// initialisation and termination functions. Answers false, with all of it undone, when the
// object library's error flag is set by then (an error of the start-up table is flagged
// there too, so that the object library's loader refuses the module).
bool ModuleAttach(Mrw::ModuleHandle handle);
// The unload entry, after a successful attach: unregisters the module (which terminates it
// when it was initialised) and runs the exit list, inside the static part.
void ModuleDetach();
