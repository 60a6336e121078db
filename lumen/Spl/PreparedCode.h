// The prepared form of structural programs: a module's functions decoded once into a tree of
// nodes, each holding its evaluation function and its decoded operands (variable slots,
// literals, the parts of conditionals, blocks and connectives, the called function), run over
// a flat frame of variable slots instead of the stack's variable objects.
//
// It takes the functions whose whole code is integer and bool work: declarations and
// assignments of integer and bool variables, empty and block statements, conditionals and
// blocks of both groups, variable reads, integer literals, calls of functions of the same
// module that are prepared too, not, and, or, the bool constants and the comparisons of two
// integers. Any other operation, and any code that the interpreter would stop on with an
// internal error when it read it (a read past the code, a header or jump outside it, a variable
// index beyond the stack or of another class, a call no module answers), leaves the function
// to the interpreter, so such faults are reported exactly where and as they always were.
//
// Runs without a tracer only: traces, steps and the interpretation log are the interpreter's.
// A prepared run computes the same values, raises the same internal errors in the same order
// (an undefined variable read: SplInterpreterStack 190) and leaves the state's stack as the
// interpreter would: the arguments' variables hold their last values and every local
// declared so far is pushed, defined or not, in declaration order, also when an error passes;
// for a caller that reads only the result (CProgramState::IsResultOnly), only the variable
// above the arguments is pushed, and nothing when an error passes. The program counter ends
// at the code's end, as after the interpreter's run; after an error it stays at 0.
#pragma once

#include <cstdint>

#include "platform/Spl/ProgramState.h"

namespace Spl {

// The descriptor's two hooks; every library that opts in shares them.
CPreparedModule* PrepareModule(IModule& module, int32_t functionCount);
bool RunPrepared(const CPreparedModule& prepared, CProgramState& state);

// Whether function of the prepared module runs prepared; for tests.
bool IsPreparedFunction(const CPreparedModule& prepared, int32_t function) noexcept;

}  // namespace Spl
