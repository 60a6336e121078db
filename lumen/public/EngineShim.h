// Stand-ins for the engine frame's services that this folder uses, until the engine folder
// provides them: the fault guard, the session initializer list and the module's message
// identifiers. Each keeps the behaviour the callers rely on and nothing more.
#pragma once

#include <utility>

#include "platform/Marrow/Exception.h"

namespace LumenPublicShim {

// Runs body; what it returns or throws passes through. Hardware faults are not translated.
template <class F>
decltype(auto) RunWithSehTranslation(F&& body) {
    return std::forward<F>(body)();
}

// The session initializer list: run when a session is set up, undone at its teardown.
void SessionDoInitialization();
void SessionDoDeinitialization();

// Message and error identifiers of the module, with their texts registered on first use.
const Mrw::CError& ErrObjectProtectedAgainstVersion();
const Mrw::CMessage& MsgUserPatternConfirmSaveConverted();

}  // namespace LumenPublicShim

namespace LumenPublicShim {
// "DisableRecognizerTips" in section "Lumen\Control", default false, read once per process.
bool DisableRecognizerTips();
}  // namespace LumenPublicShim

namespace LumenPublicShim {
// "MapTypewriterToNormal" in section "Lumen\Control", default false.
bool MapTypewriterToNormal();
}  // namespace LumenPublicShim
