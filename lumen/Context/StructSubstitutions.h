// The structural substitution penalty: what a word variant pays for reading a fragment with a
// lower-ranked recognition variant when the structural check confirmed a better-ranked reading
// and not the one the word chose. A table of approved substitutions makes some replacements
// free or cheap under conditions; any other costs 50, unless the probable-graphemes mapping of
// the better reading's check rates it more mildly. Arcs named by the configuration value
// "NoStructSubstitutionPenaltyArcs" are exempt.
#pragma once

#include <cstdint>

#include "lumen/Context/ArcList.h"

class CImageRecognizer;
class CSubstitutionTable;

namespace LineFrag {
class CContextVariant;
}

namespace Lumen {

// Session step: the exempt arcs from "NoStructSubstitutionPenaltyArcs". A list that does not
// parse is a warning naming it and exempts nothing. The clear step empties the set.
void LoadNoPenaltyArcs();
void ClearNoPenaltyArcs() noexcept;
// Read-only between the two steps.
const CArcSet& NoPenaltyArcs() noexcept;

// The approved substitutions (from the better-ranked grapheme to the chosen one; cost the
// penalty, flags the situations in which the row does not apply) and the graphemes the penalty
// looks at, from the start-up constants, built by their first reader under the default memory
// manager; read-only afterwards.
const CSubstitutionTable& StructSubstitutionTable();
bool IsInStructSubstitutionAlphabet(int grapheme);

// Situations of a place, the condition bits of the table's rows.
enum : uint32_t {
    SSP_WordStart = 2,
    SSP_LeftNotCut = 4,
    SSP_RightNotCut = 8,
    SSP_TextTypeBit0Clear = 16,
    SSP_TextTypeBit6Clear = 32,
};

// The penalty (0 or below) of reading fragment with recognition variant chosen instead of the
// better-ranked better; 0 <= better < chosen < the variant count (internal error otherwise).
// Asks the structural decisions of the two variants only when the cheaper tests left a
// penalty, the better one's first.
int32_t GetStructSubstitutionPenalty(CImageRecognizer& fragment, int better, int chosen, bool atWordStart);
// The smallest penalty of the letter's choice against every better-ranked variant of its arc;
// 0 for a letter that reads its arc's first variant or has no arc.
int32_t GetLetterStructSubstitutionPenalty(const LineFrag::CContextVariant& variant, int letter);
// The sum over the variant's fragments, each once; 0 when structuralRulesOff (the session's
// switch of the structural comparator rules) or "UseStructApprovedSubstitutionBonus" is false.
int32_t StructApprovedSubstitutionBonus(const LineFrag::CContextVariant& variant, bool structuralRulesOff);

}  // namespace Lumen
