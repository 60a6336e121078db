// Two small functions that the random and the fuzzed programs call, as bytecode: minimum(int,
// int), and both(bool, int) = (p and n > 0). They need no test framework, so that the fuzz
// targets and the benchmarks take them too.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Spl/CodeBuilder.h"

namespace SplTest {

// The smaller of two integers, through a conditional.
inline std::vector<uint8_t> MinimumCode() {
    Spl::CCodeBuilder b;
    b.Declare(2).Assign(2).Op(2, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 1).Op(3, "Less", "E2 E2").Load(2, 0).Load(2, 1);
    b.Mark(h, 2).Load(2, 0);
    b.Mark(h, 3).Load(2, 1);
    b.Mark(h, 0).Operand(2);
    return b.Code();
}

// (p and n > 0), with a local declared in between that is never read.
inline std::vector<uint8_t> BothCode() {
    Spl::CCodeBuilder b;
    b.Declare(3).Declare(2).Assign(3).Op(3, "And");
    const int h = b.Header(3);
    b.Mark(h, 1).Load(3, 0);
    b.Mark(h, 2).Op(3, "Greater", "E2 E2").Load(2, 1).Int(0);
    b.Mark(h, 0).Operand(2);
    return b.Code();
}

}  // namespace SplTest
