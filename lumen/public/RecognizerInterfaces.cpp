// The default bodies of the session interface and the text type names.
#include "lumen/public/RecognizerInterfaces.h"

// The code is the index into the names, so their order has to follow the TEXT_TYPE_ values: 3
// gives "Index".
const char16_t* GetTextTypeName(int textType) noexcept {
    static constexpr const char16_t* kNames[] = {u"Normal", u"Typewriter", u"Matrix",
                                                 u"Index",  u"Handprinted", u"OCR-A",
                                                 u"OCR-B",  u"E-13B",      u"CMC-7"};
    // The range is tested before the array is read, so -1, 9 and the gothic code 10 all give
    // "Unknown".
    return textType >= 0 && textType < 9 ? kNames[textType] : u"Unknown";
}

void IRecognizerSession::AddContextWords(uint32_t, IStringEnumerator*) { MRW_INTERNAL_ERROR(); }
void IRecognizerSession::ClearContextWords(uint32_t) { MRW_INTERNAL_ERROR(); }
void IRecognizerSession::ReloadPatterns() { MRW_INTERNAL_ERROR(); }
void IRecognizerSession::GetLettersWithoutPatterns(int16_t, Mrw::CUnicodeSet&) { MRW_INTERNAL_ERROR(); }
