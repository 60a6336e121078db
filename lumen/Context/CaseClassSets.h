// Character sets by a 4-bit mask of letter-case classes: entry m is the union of the characters
// without case (bit 0), the lowercase (bit 1), uppercase (bit 2) and titlecase letters (bit 3).
// Users index it with 1 << c for the case class c of a character. There is no entry 15.
#pragma once

#include "platform/Marrow/UnicodeSet.h"

namespace Lumen {

constexpr int kCaseClassSetCount = 15;

// Builds the table once; later calls do nothing. Run at module initialisation, before any
// reader; read-only afterwards.
void InitCaseClassSets();
bool CaseClassSetsBuilt();
// mask 0..14; another value, or a table not built, is an internal error.
const Mrw::CUnicodeSet& GetCaseClassSet(int mask);

}  // namespace Lumen
