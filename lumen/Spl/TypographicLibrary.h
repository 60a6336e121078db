// The two operation libraries of structural programs. A program runs wholly inside the one
// its patterns file names; both have the same operations and results.
#pragma once

#include "platform/Spl/ProgramState.h"

namespace Spl {

using CTypographicLibrary = CRuntimeDescriptor;

inline constexpr uint32_t kFirstLibrarySignature = 0xdca5581e;
inline constexpr uint32_t kSecondLibrarySignature = 0x801032c1;

}  // namespace Spl

// Static, read-only, shared by every thread.
extern const Spl::CTypographicLibrary FirstTypographicLibrary;
extern const Spl::CTypographicLibrary SecondTypographicLibrary;
