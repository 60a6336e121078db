// The registry of compiled structural-program assemblies: native code generated for a
// program assembly is found by the 32-bit hash of the bytecode it was generated from.
#pragma once

#include <cstdint>

// One compiled assembly. Records are process-wide data of the compiled code, linked into the
// registry by a start-up step of rank CompiledAssemblies (StartupTable.h) and unlinked by the
// step's exit, so they are in place before every other step runs.
struct CAssemblyNativeCode {
    uint32_t hash;                          // of the assembly's bytecode
    const void* const* functions;           // native entry points, one per program
    uint32_t functionCount;
    const void* const* auxiliaryFunctions;  // the assembly's table of native auxiliary entries
    CAssemblyNativeCode* next;              // the following record, or null
};

// Pushes record in front of the registry. Only start-up and unload change the registry; it is
// read without a lock in between.
void RegisterAssemblyNativeCode(CAssemblyNativeCode& record);
// Unlinks record; a record that is not registered is an internal error.
void UnregisterAssemblyNativeCode(CAssemblyNativeCode& record);
// The most recently registered record of hash, or null: the assembly's programs then run in
// the bytecode interpreter.
const CAssemblyNativeCode* FindAssemblyNativeCode(uint32_t hash) noexcept;
