// The heuristic translations filter: narrows the characters every letter of a reading offers
// without a dictionary. The reading is cut into runs of lower-case letters, upper-case letters,
// letters or digits; each run gets one kind by simple rules, and its letters keep only the
// characters of that kind. Letters offering "UNKNOWN" (and full stops outside unmodelled words)
// pass through runs untouched. Readings of the "User" language are left as they are.
#pragma once

#include "lumen/LineFrag/ContextVariant.h"

namespace Models {

void FilterHeuristicTranslations(LineFrag::CContextVariant& variant);

}  // namespace Models
