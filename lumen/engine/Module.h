// The module's own load and unload: its handle and folder, the initialisation and termination
// functions it hands to the object library, and the entry that runs on load and unload.
#pragma once

#include <cstddef>

#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/UnicodeString.h"

// Records the module's handle (the load address of its image). Recording a handle when a
// different one is recorded already, or a null one, is an internal error.
void RecordModuleHandle(void* handle);
// The recorded handle; when none was recorded, the main program's, which is recorded then.
void* GetModuleHandle();
// The module's file, and the folder it lies in (with its closing separator).
Mrw::CUnicodeString GetModuleFileName();
Mrw::CUnicodeString GetModuleFolder();

// The companion modules, loaded from the module's folder in this order. The structural
// language module is optional; its run-time module is loaded only when it is missing.
inline constexpr const char16_t* kMorphologyModule = u"Morphology";
inline constexpr const char16_t* kRegExpModule = u"RegExp";
inline constexpr const char16_t* kSplModule = u"Spl";
inline constexpr const char16_t* kSplRuntimeModule = u"Splrt";
inline constexpr const char16_t* kRecognizerModule = u"Recognizer";
inline constexpr const char16_t* kModuleExtension = u".so";

// Loads the companion modules, then runs the module initializer list. A required companion
// that cannot be loaded raises ERR_CANT_LOAD_DLL.
void ModuleInitialize();
// Undoes the module initializer list.
void ModuleTerminate();

// The load entry: records the handle, runs the start-up table inside the static part,
// registers the module and ends the static part. Answers false, with everything undone, when
// the object library reports an error by then or the entry's own body fails.
bool ModuleAttach(void* handle, const CStartupStep* table, size_t count);
// The unload entry, after a successful attach: unregisters the module (which terminates it),
// runs the exit list, and unloads the companions.
void ModuleDetach();
