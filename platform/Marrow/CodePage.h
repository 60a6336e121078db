// Conversions between 8-bit code pages and UTF-16, through ICU converters.
//
// Each converter is opened once per process and kept; a conversion holds that converter's own
// lock, so every function here may be called from any thread.
#pragma once

#include <string_view>

#include "platform/Marrow/String.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// Every byte gives one code unit. Byte 0x98, which the published Windows-1251 table leaves
// undefined, gives U+0098 (ICU's table, as Windows' own conversion does), so every
// byte string survives a round trip through ToWindows1251.
CUnicodeString FromWindows1251(std::string_view bytes);
// One byte per code point. A code point the code page lacks (a surrogate pair counts as one)
// and an unpaired surrogate become replacement; no near look-alike is substituted.
CString ToWindows1251(const CUnicodeString& text, char replacement = '?');

// name: an ICU converter name or alias ("windows-1251", "koi8-r", "utf-8", ...); a name ICU
// does not know is an internal error. A byte sequence the code page does not define becomes
// U+FFFD.
CUnicodeString ConvertFromCodePage(std::string_view name, std::string_view bytes);

}  // namespace Mrw
