// Small tools of the engine frame: shared data folders, fixed-point text, the default interface
// font, rectangle unions and the wrapping of long text into lines.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/UnicodeString.h"

// The folder that the key names in section "Folders" of "SharedFiles.ini" in the module
// folder (defaultValue when the file or the key is missing). An empty entry gives the module
// folder itself; a relative one is taken from the module folder. A file that is not a valid
// INI file raises its error.
Mrw::CUnicodeString GetSharedFolder(const Mrw::CUnicodeString& key,
                                    const Mrw::CUnicodeString& defaultValue);
// The same with the module folder given, so that callers and tests may name it.
Mrw::CUnicodeString GetSharedFolder(const Mrw::CUnicodeString& moduleFolder,
                                    const Mrw::CUnicodeString& key,
                                    const Mrw::CUnicodeString& defaultValue);

// The folder of the module that holds this code, ending in a separator.
Mrw::CUnicodeString GetPublicModuleFolder();

// A number with 10 fractional bits as text: "+inf" for 2147483647, "-inf" for -2147483648,
// else value / 1024 with three decimals ("%.3f").
Mrw::CUnicodeString FixedPointToText(int32_t value);

// A font record as the window layer takes it: 92 bytes, little-endian.
//   0  4  height: negative, the character height in pixels
//   4  4  width, 0: from the height           8  4  escapement, tenths of a degree
//   12 4  orientation, tenths of a degree     16 4  weight, 100 .. 900 (400 regular, 700 bold)
//   20 1  italic    21 1  underline    22 1  strike-out    23 1  character set (1: default)
//   24 1  output precision    25 1  clip precision    26 1  quality (0 each: default)
//   27 1  pitch and family: 2 variable pitch with 0x20 sans serif, or 1 fixed pitch with 0x30
//   28 64 face name: at most 31 UTF-16 units, then 0
struct CLogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};
};
static_assert(sizeof(CLogFont) == 92);

// The default interface font: the face that fontconfig chooses for "sans-serif" on this
// system, at the pixel size, weight and slant it gives; the default character set, default
// precisions and quality, no underline, strike-out or rotation. An internal error when
// fontconfig gives no face. Thread-safe.
CLogFont GetDefaultInterfaceFont();

// The bounding rectangle of the array; empty (all zeros) for an empty array. Empty members
// count for nothing.
Mrw::CRect UnionRects(const Mrw::CArray<Mrw::CRect>& rects);

// A rectangle of 16-bit coordinates, right and bottom exclusive.
struct CRect16 {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    constexpr bool IsEmpty() const { return left >= right || top >= bottom; }
    friend bool operator==(const CRect16&, const CRect16&) = default;
};
// An empty operand yields the other one; two empty ones yield all zeros; else the smallest
// left and top and the largest right and bottom.
CRect16 UnionRect(const CRect16& a, const CRect16& b);

// Cuts text into pieces of at most width characters, moving a cut that falls inside a word
// back to just after the piece's last space (a piece without a space is cut at the width);
// the pieces are trimmed and the non-empty ones joined with separator. A width below 1 or a
// null separator is an internal error.
Mrw::CUnicodeString WrapText(const Mrw::CUnicodeString& text, const char16_t* separator, int width);
