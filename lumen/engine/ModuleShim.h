// Stand-in for the object library's module registration and loading until the library
// provides them: the static part, the module's initialisation and termination functions, the
// error flag, and loading of companion modules.
#pragma once

#include "platform/Marrow/UnicodeString.h"

namespace Shim {

using namespace ::Mrw;

using ModuleFunction = void (*)();

// The object library's version that the module was built against.
int GetMarrowObjectsVersion() noexcept;

// Static part of a module's load: errors raised between BeginStaticPart and EndStaticPart are
// recorded in the error flag instead of escaping a loader callback.
void BeginStaticPart() noexcept;
void EndStaticPart() noexcept;
bool GetErrorFlag() noexcept;
void SetErrorFlag() noexcept;
void ClearErrorFlag() noexcept;

// Registers a module with its initialisation and termination functions. This stand-in runs
// the initialisation at once (at the end of the static part that registered it) and the
// termination when the module is unregistered; an exception of the initialisation sets the
// error flag.
void RegisterModule(void* handle, ModuleFunction initialize, ModuleFunction terminate);
void UnregisterModule(void* handle) noexcept;

void AddResourceModule(void* handle) noexcept;
void RemoveResourceModule(void* handle) noexcept;

// Loads a shared library; failure raises ERR_CANT_LOAD_DLL with the path and the reason.
// Modules loaded here stay loaded until FreeLoadedModules, which unloads them last first.
void* LoadModule(const CUnicodeString& path);
// As LoadModule, but answers null instead of raising.
void* LoadDLL(const CUnicodeString& path) noexcept;
void FreeLoadedModules() noexcept;

}  // namespace Shim
