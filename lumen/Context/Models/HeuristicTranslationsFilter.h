// The heuristic translations filter: narrows the characters every letter of a reading offers
// without a dictionary. The reading is cut into runs of lower-case letters, upper-case letters,
// letters or digits; each run gets one kind by simple rules, and its letters keep only the
// characters of that kind. Letters offering "UNKNOWN" (and full stops outside unmodelled words)
// pass through runs untouched. Readings of the "User" language are left as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

class CContextFragment;

namespace Models {

void FilterHeuristicTranslations(LineFrag::CContextVariant& variant);
// The filter over every reading of every word of a line; nothing when modeFlags has 0x100.
void FilterLineTranslations(const std::vector<CContextFragment*>& words, uint32_t modeFlags);

}  // namespace Models
