#include "lumen/Spl/FixedGeometry.h"

#include "platform/Marrow/Exception.h"

void RaiseVectorGeometryError(int line) { Mrw::GenerateInternalError("VectorGeometry", line); }

void RaiseDoubleDivisionByZero() { Mrw::GenerateInternalError("BasicCompilerTypes", 579); }
