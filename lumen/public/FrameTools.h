// Small tools of the engine frame: shared data folders, fixed-point text, rectangle unions
// and the wrapping of long text into lines.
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
