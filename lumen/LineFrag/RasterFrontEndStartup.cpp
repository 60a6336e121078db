// Installs the raster image recognizer's front end for the module; test programs install it
// themselves.
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/engine/StartupTable.h"

namespace {

void InstallRasterFrontEnd() { LineFrag::SetRasterFrontEnd(&LineFrag::ModuleRasterFrontEnd()); }
void RemoveRasterFrontEnd() { LineFrag::SetRasterFrontEnd(nullptr); }

LUMEN_STARTUP_STEP(kRasterFrontEndStep, EStartupRank::CreatableClasses, 3, "raster front end", InstallRasterFrontEnd,
                   RemoveRasterFrontEnd);

}  // namespace
