// Programs 142 and 97 of assembly A: tests of a character's holes.
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyA {

// ---- Program 142: a single hole, answered three ways. ----



// ---- Program 97: two holes, and the shape function of a hole. ----



}  // namespace SplNative::AssemblyA
