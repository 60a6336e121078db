// Graphics types of alphabets: which of the predefined letter sets (Latin, Cyrillic, Greek,
// Armenian, Hebrew) shares the most characters with an alphabet, and a per-language cache.
//
// The letter sets are start-up constants (GraphicsTypeLetterSets); they must be built before
// any call here, else an internal error.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeSet.h"

namespace Lumen {

enum TGraphicsType : int32_t {
    GT_Latin = 0,
    GT_Cyrillic = 1,
    GT_Greek = 2,
    GT_Armenian = 3,
    GT_Hebrew = 4,
    GT_None = 5,  // no letter set shares a character; also: not yet computed
    GT_Count = 5,
};

// The first type whose letter set has the most characters in common with the alphabet (a tie
// keeps the lower type); GT_None when no set shares a character.
TGraphicsType GetDominantGraphicsType(const Mrw::CUnicodeSet& alphabet);

// Sizes the per-language cache to the character tables' language count and sets every entry
// to GT_None. Run once at module initialisation.
void InitGraphicsTypesCache();

// The type of a language's alphabet, computed without the cache (GT_None for an invalid id,
// whose alphabet is empty).
TGraphicsType GetLanguageGraphicsType(int16_t language);

// The cached form. A cache not sized to the language count is an internal error; an invalid
// language gives GT_None without touching the cache. Entries are whole 32-bit values written
// without a lock: any thread computes the same value.
TGraphicsType GetGraphicsType(int16_t language);

}  // namespace Lumen
