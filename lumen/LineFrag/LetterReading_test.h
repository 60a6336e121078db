// A reading built letter by letter, for the tests and fuzz targets of the word contexts: the
// reading owns its letters and their texts, as one the graph makes. Test code only; needs no
// test framework.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

namespace readingtest {

// A reading whose letter i offers the alternatives letters[i]; the body is the whole reading
// (begin 0, core and tail ends its length), the other fields as a new reading has them.
inline LineFrag::CContextVariant LetterReading(const std::vector<std::u16string>& letters) {
    LineFrag::CContextVariant tmp;
    tmp.Length = int16_t(letters.size());
    tmp.CoreBegin = 0;
    tmp.CoreEnd = tmp.TailEnd = int16_t(letters.size());
    tmp.Letters = new LineFrag::CContextVariant::SLetter[letters.size()];
    size_t total = 0;
    for (const auto& l : letters) total += l.size() + 1;
    tmp.Characters = new char16_t[std::max<size_t>(total, 1)];
    char16_t* at = tmp.Characters;
    for (size_t i = 0; i < letters.size(); ++i) {
        tmp.Letters[i].Text = at;
        at = std::copy(letters[i].begin(), letters[i].end(), at);
        *at++ = 0;
    }
    return LineFrag::CContextVariant(tmp);
}

}  // namespace readingtest
