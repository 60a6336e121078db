// The record of one compiled program assembly, which the assembly receives through
// SetNativeCode. Records are constant data of the compiled code except their link; the
// registry that links them is the module's (lumen/engine/AssemblyRegistry.h).
#pragma once

#include <cstdint>

#include "platform/Spl/Assembly.h"

namespace Spl {

// A compiled program's signature: its result and parameter language types (1 to 31).
struct CNativeSignature {
    int32_t resultType;
    int32_t parameterCount;
    int32_t parameterTypes[3];
};

struct CAssemblyNativeCode {
    uint32_t hash;                          // of the assembly's bytecode
    const TNativeFunction* functions;       // entry i serves the program programIds[i]
    uint32_t functionCount;                 // entries of functions, programIds and signatures
    const TNativeFunction* auxiliaryFunctions;  // the assembly's native auxiliary entries
    CAssemblyNativeCode* next;              // the following record, or null
    const int32_t* programIds;              // strictly increasing
    const CNativeSignature* signatures;     // entry i: the signature of functions[i]
};

// Whether the record's tables are sound: ids strictly increasing and not negative, every
// signature within the language's types, and tables present whenever the count is not 0.
bool IsWellFormed(const CAssemblyNativeCode& code) noexcept;
// The index of id in the record's program-id table, or -1 (a binary search).
int32_t FindNativeProgram(const CAssemblyNativeCode& code, int32_t id) noexcept;
// Whether entry index's signature is the given one; the companion binds an entry only then.
bool SignatureMatches(const CAssemblyNativeCode& code, int32_t index, int32_t resultType,
                      const int32_t* parameterTypes, int32_t parameterCount) noexcept;

}  // namespace Spl
