// The check image objects run before they read an object a structural program gave them.
#pragma once

// Raises the object library's internal error (source "VidOvide/InterpreterCheck", line 36,
// empty condition and function texts) when condition is false; structural programs treat it
// as a program error. Never returns on failure.
[[noreturn]] void RaiseInterpreterCheck();

inline void InterpreterCheck(bool condition) {
    if (!condition) [[unlikely]]
        RaiseInterpreterCheck();
}
