// Text types and line styles: the name of a block's text type, by which pattern sets are
// looked up, and the line-style word that travels with every line request and chooses the
// line class.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

class IRecognizerParams;

namespace Lumen {

// Line-style bits.
enum : uint32_t {
    LS_MATRIX = 0x20,
    LS_TYPEWRITER = 0x40,
    LS_STYLE_KIND_2 = 0x100,
    LS_STYLE_KIND_3 = 0x200,
    LS_INDEX = 0x400,
    LS_STYLE_KIND_4 = 0x800,
    LS_OCR_A = 0x2000,
    LS_OCR_B = 0x4000,
    LS_E13B = 0x8000,
    LS_CMC7 = 0x10000,
    LS_GOTHIC = 0x20000,
    LS_THAI = 0x40000,
    LS_STYLE_VALUE = 0x1000000,
    LS_FAX = 0x2000000,
    LS_BLOCK_FLAG = 0x4000000,
};

// The name of text type code 0..10 ("Normal" .. "Gothic"); code 9, negative codes and codes
// above 10 are an internal error.
Mrw::CUnicodeString GetTextTypeName(int code);

// The line-style word of a block: the text type's bits (replaced by LS_FAX when
// "ForceFaxTextStyle" is set), the style kind's bit, LS_STYLE_VALUE when the parameters'
// style value is 10 or more, LS_BLOCK_FLAG when blockFlag. Null parameters, a text type
// without a style (4, 9, above 10) and a style kind outside 1..4 are internal errors.
uint32_t GetLineStyle(const IRecognizerParams* params, int styleKind, bool blockFlag);

}  // namespace Lumen
