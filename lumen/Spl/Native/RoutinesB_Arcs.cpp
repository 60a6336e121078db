// The differential routines of assembly B that read arcs and side points, holes, contours and
// point offsets, and the two bowls of a character.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyB {

// ---- arc concavity and side-point routines ----

// ---- end of the arc routines ----


// ---- hole, contour and point-offset routines ----

// ---- end of the hole routines ----


// ---- the two-bowl routine ----

// ---- end of the two-bowl routine ----

}  // namespace SplNative::AssemblyB
