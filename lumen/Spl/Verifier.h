// The verifier of structural program code: every function of an assembly is checked against
// the operation table before any of its modules may run, so that crafted bytecode is refused
// instead of run.
//
// A function passes when, walking its body statement by statement:
//  - every opcode lies inside its group and names a built entry;
//  - every operand is of the kind the table gives, and ends inside the node that holds it;
//  - an offset header lies inside the code and points after itself and before its node's end;
//  - text literals end with a zero unit and doubles are whole, inside the code;
//  - every variable slot exists, on every path, with the value class its operation uses;
//  - every call names an existing function whose result class is the one expected, with one
//    argument expression per parameter;
// and over the whole assembly:
//  - the call graph has no cycle (a function never reaches itself) and calls nest at most
//    kMaxCallDepth deep;
//  - expressions nest at most kMaxNesting deep, and one run of any function, its calls
//    included, visits at most kMaxRunNodes nodes.
// So every run of verified code ends, within a known bound.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/ProgramAssembly.h"

namespace Spl {

struct CVerifierBounds {
    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxCallDepth = 32;
    static constexpr int64_t kMaxRunNodes = 1 << 20;
};

// Checks every function of assembly; on success marks each module verified. A function that
// fails raises ERR_BAD_ARCHIVE naming fileName, and no module is marked.
void VerifyAssembly(CProgramAssembly& assembly, const Mrw::CUnicodeString& fileName);

}  // namespace Spl
