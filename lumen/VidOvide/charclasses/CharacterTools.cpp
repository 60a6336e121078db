// Digit values and case variants of single characters.
#include "lumen/VidOvide/charclasses/CharacterTools.h"

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

int DigitValue(char16_t c) {
    MRW_ASSERT(c >= u'0' && c <= u'9');
    return c - u'0';
}

char16_t DigitCharacter(int n) {
    MRW_ASSERT(n >= 0 && n <= 9);
    return static_cast<char16_t>(u'0' + n);
}

int GetCaseVariants(char16_t c, int16_t language, int flags, char16_t* out) {
    MRW_ASSERT(out != nullptr);
    int n = 0;
    char16_t lower = UnicodeLangInfo::MakeLower(c, language, flags);
    if (lower != c) out[n++] = lower;
    char16_t upper = UnicodeLangInfo::MakeUpper(c, language, flags);
    if (upper != c && upper != lower) out[n++] = upper;
    char16_t title = UnicodeLangInfo::MakeTitle(c, language, flags);
    if (title != upper && title != c && title != lower) out[n++] = title;
    out[n] = 0;
    return n;
}

}  // namespace Lumen
