// The check image objects run before they read an object a structural program gave them.
#pragma once

#include "platform/Marrow/Exception.h"

// Raises the object library's internal error (source "VidOvide/InterpreterCheck", line 36,
// empty condition and function texts) when condition is false; structural programs treat it
// as a program error. Never returns on failure.
[[noreturn]] void RaiseInterpreterCheck();

// Whether an error is a failed data check of a structural program: this check, or the fixed
// division by zero (source "BasicCompilerTypes", line 579). Such an error means the glyph gave
// the program nothing to measure, not that the program is broken.
inline bool IsFailedDataCheck(const Mrw::CInternalError& error) noexcept {
    return (error.File() == "VidOvide/InterpreterCheck" && error.Line() == 36) ||
           (error.File() == "BasicCompilerTypes" && error.Line() == 579);
}

inline void InterpreterCheck(bool condition) {
    if (!condition) [[unlikely]]
        RaiseInterpreterCheck();
}
