// A loadable library that raises an interpreter error around an error of the object library,
// as a differential pattern does, for the test that catches it by type outside the library.
#include "lumen/engine/InterpreterError.h"

extern "C" __attribute__((visibility("default"))) void LumenRaiseInterpreterError(Mrw::IObject* module) {
    try {
        Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
    } catch (const Mrw::CException&) {
        CInterpreterError error(std::current_exception(), Mrw::CPtr<Mrw::IObject>(module));
        error.SetPatternKey(65, -1, 66, 2);
        throw error;
    }
}
