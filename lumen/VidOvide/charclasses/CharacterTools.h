// Small tools on single UTF-16 code units: digit values and the case variants of a letter.
#pragma once

#include <cstdint>

namespace Lumen {

// 0..9 for '0'..'9'; any other character is an internal error.
int DigitValue(char16_t c);
// '0'..'9' for 0..9; any other number is an internal error.
char16_t DigitCharacter(int n);

// Writes into out the lower, upper and title forms of c (through the character tables, for the
// language and position mode as their case mappings take them) that differ from c and from the
// forms written before them, then a 0. out must hold at least 4 code units; nothing else is
// written. Returns the number of variants written (0..3).
int GetCaseVariants(char16_t c, int16_t language, int flags, char16_t* out);

}  // namespace Lumen
