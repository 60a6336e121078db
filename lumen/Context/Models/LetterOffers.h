// What one letter of a reading offers: its characters, the first the chosen one.
#pragma once

#include "lumen/LineFrag/ContextVariant.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Models {

// Whether letter i offers c.
inline bool LetterOffers(const LineFrag::CContextVariant& v, int i, char16_t c)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

// Whether letter i offers a character of the set.
inline bool LetterOffersAny(const LineFrag::CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (set.Has(*p)) return true;
    return false;
}

}  // namespace Models
