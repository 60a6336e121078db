// The registry of compiled structural-program assemblies: native code generated for a
// program assembly is found by the 32-bit hash of the bytecode it was generated from.
//
// Records (platform/Spl/NativeCode.h) are process-wide data of the compiled code, linked into
// the registry by a start-up step of rank CompiledAssemblies (StartupTable.h) and unlinked by
// the step's exit, so they are in place before every other step runs. No compiled assembly
// exists in this build: none is registered, and every program is interpreted.
#pragma once

#include <cstdint>

#include "platform/Spl/NativeCode.h"

// Pushes record in front of the registry. A record whose tables are not well formed (ids not
// strictly increasing, a signature outside the language's types) is an internal error and is
// not linked. Only start-up and unload change the registry; it is read without a lock in
// between.
void RegisterAssemblyNativeCode(Spl::CAssemblyNativeCode& record);
// Unlinks record; a record that is not registered is an internal error.
void UnregisterAssemblyNativeCode(Spl::CAssemblyNativeCode& record);
// The most recently registered record of hash, or null: the assembly's programs then run in
// the bytecode interpreter.
const Spl::CAssemblyNativeCode* FindAssemblyNativeCode(uint32_t hash) noexcept;
