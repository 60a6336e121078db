// Modules (shared libraries): registration with their initialisation and termination
// functions, the static part around a module's static initializers, and loading by path.
//
// A module handle is the load address of a shared library (the address of its ELF header),
// the value dladdr reports as dli_fbase for any address inside it; it stays the same while
// the library is loaded, however often it is opened.
//
// A module takes part like this (in one source file, in this order of definition, so that
// construction runs top to bottom and destruction bottom to top):
//   1. an object whose constructor calls BeginStaticPart and whose destructor calls
//      EndStaticPart;
//   2. its static objects: class registrations, configuration values, ...;
//   3. an object whose constructor calls RegisterModule and EndStaticPart (and may look at
//      GetErrorFlag), and whose destructor calls BeginStaticPart and UnregisterModule.
//
// When the initialisation function runs: at the first DoCreateObject of a class whose
// creation function lies in the module, or at an explicit InitializeModule, whichever comes
// first; once, unless it fails, in which case the next of those calls tries again. The
// termination function runs at UnregisterModule when the initialisation function has run.
//
// The static part: while a thread is in it (between BeginStaticPart and EndStaticPart), the
// library's registration functions do not throw. They report an error with Warning and set
// the error flag instead, because an exception leaving a static initializer or an exit-time
// destructor would end the process. LoadModule fails the load of a library whose static part
// flagged an error.
#pragma once

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

using ModuleHandle = const void*;
using ModuleFunction = void (*)();

// 902: the interface version of this library.
int GetMarrowObjectsVersion() noexcept;

// Registers a module with its initialisation and termination functions (either may be
// null). A null handle or a handle registered already is an internal error (flagged in the
// static part). Thread-safe.
void RegisterModule(ModuleHandle module, ModuleFunction init, ModuleFunction term);
// Forgets the module, then calls its termination function when its initialisation
// function has run. A handle that is not registered is an internal error. Errors, the
// termination function's among them, are flagged in the static part and reach the caller
// outside it. Thread-safe; not to be called while another thread is inside the module's
// initialisation function.
void UnregisterModule(ModuleHandle module);
// Runs the module's initialisation function unless it has run; answers whether the module
// is registered. Calls from the initialisation function itself return at once; other
// threads wait until it has finished. Its exceptions reach the caller, and the function
// runs again at the next call.
bool InitializeModule(ModuleHandle module);

// The static part of the calling thread; calls nest.
void BeginStaticPart() noexcept;
void EndStaticPart() noexcept;
// Whether an error was flagged on this thread since its outermost BeginStaticPart.
bool GetErrorFlag() noexcept;

// The modules whose resources the library may use, most recently added first. Adding a
// module twice counts twice; removing one that was not added, or a null handle, is an
// internal error (flagged in the static part).
void AddResourceModule(ModuleHandle module);
void RemoveResourceModule(ModuleHandle module);

// Loads the shared library at path (dlopen, symbols resolved at once and kept local) and
// answers its handle. The library stays loaded for the life of the process. Raises
// ERR_CANT_LOAD_DLL with the path and the reason when it cannot be loaded or when its
// static part flagged an error (the library is then unloaded again).
ModuleHandle LoadModule(const CUnicodeString& path);
// As LoadModule, but answers null where LoadModule raises.
ModuleHandle LoadDLL(const CUnicodeString& path) noexcept;

// The handle of the loaded module that holds address, or null when none does.
ModuleHandle GetModuleHandle(const void* address) noexcept;
// The absolute path of the module's file. A null handle or one that is no module is an
// internal error.
CUnicodeString GetModuleFileName(ModuleHandle module);
// The folder of the module's file, ending in '/'.
CUnicodeString GetModuleFolder(ModuleHandle module);
// The file name extension of modules: ".so".
CUnicodeString GetModuleFileExtension();

// For the library's own registration functions: called inside a catch handler, rethrows the
// exception being handled outside the static part; inside it, reports it with Warning and
// flags it instead.
void ReportStaticPartError();

}  // namespace Mrw

// The handle of the module whose code calls this: each module that includes the header has
// its own copy of the anchor.
[[maybe_unused]] static inline Mrw::ModuleHandle MrwThisModuleHandle() noexcept {
    static const char anchor = 0;
    return Mrw::GetModuleHandle(&anchor);
}
