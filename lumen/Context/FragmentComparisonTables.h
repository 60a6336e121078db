// The character and grapheme sets, languages and small tables that the fragment comparator's
// rules read: built by one module step from the start-up constants (units "fragment
// comparison" and "small lookup tables") and LangInfo names, freed by its undo.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Context {

struct SFragmentComparisonTables {
    // Bonus rules.
    const Mrw::CUnicodeSet* innerPunctuation = nullptr;
    const Mrw::CUnicodeSet* bullets = nullptr;
    const Mrw::CUnicodeSet* zeroLike = nullptr;
    const Mrw::CUnicodeSet* digits = nullptr;
    const Mrw::CUnicodeSet* lettersOrDigits = nullptr;
    const CGraphemeSet* hebrewStrokes = nullptr;
    const CLanguageIdSet* elisionLanguages = nullptr;
    int16_t spanish = -1, hebrew = -1, thai = -1, englishUS = -1, german = -1;
    Mrw::CUnicodeSet separators;  // "/ - -- +", the letters after which a capital may stand
    int32_t unknownGrapheme = 0, capitalO = 0;
    char16_t carry = 0, newLine = 0;

    // Comparison rules.
    std::vector<std::pair<char16_t, char16_t>> lookAlikes;  // (letter, digit)
    const Lumen::CLetterWords* oneLetterWords = nullptr;
    int32_t openingQuote = 0, closingQuote = 0;  // "<<", ">>"
    const CGraphemeSet* openingMarks = nullptr;
    const CGraphemeSet* closingMarks = nullptr;
    int32_t exclamation = 0;
    const CGraphemeSet* strokes = nullptr;
    int32_t slash = 0, backslash = 0;
    int32_t apostrophe = 0;
    const CGraphemeSet* apostropheStrokes = nullptr;  // "| l"
    const CGraphemeSet* apostropheCapitals = nullptr;  // "T V"
    const Mrw::CUnicodeSet* closersAfterDigit = nullptr;  // ". ) ] br : ;"
    const Mrw::CUnicodeSet* openingQuotes = nullptr;      // the straight double quote, "<<", ""1"
    const Mrw::CUnicodeSet* cyrillicCapitals = nullptr;   // Ukrainian I, ZE, O
    const Mrw::CUnicodeSet* capitalOs = nullptr;          // Latin and Cyrillic O, Greek omicron
    char16_t cyrillicSmallBe = 0;
};

// The tables; built is an internal error otherwise (the module step has not run).
const SFragmentComparisonTables& FragmentComparisonTables();

}  // namespace Context
