// The module's start-up steps of the shared result tables: the substitution tables and the
// letter overhang table, built at their first use and destroyed before the start-up constants.
//
// Only the module links this file (its folder library is taken whole there); test programs do
// not, so each of them builds what it needs itself.
#include "lumen/VidOvide/results/OverhangTable.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/engine/StartupTable.h"

namespace {

LUMEN_STARTUP_STEP(kSubstitutionTablesStep, EStartupRank::Constants, 2, "substitution tables",
                   BuildSubstitutionTablesOnFirstUse, DestroySubstitutionTables);
LUMEN_STARTUP_STEP(kOverhangTableStep, EStartupRank::Constants, 2, "letter overhang table",
                   BuildOverhangTableOnFirstUse, DestroyOverhangTable);

}  // namespace
