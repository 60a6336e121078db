#include "lumen/VidOvide/contours/InterpreterCheck.h"

#include "platform/Marrow/Exception.h"

void RaiseInterpreterCheck() {
    Mrw::GenerateInternalError(0, u"", u"", "VidOvide/InterpreterCheck", 36);
}
