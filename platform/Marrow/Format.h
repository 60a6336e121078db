// printf-style formatting into UTF-16, white space, and numbers read from and written as text.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/String.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// One argument of Format. Arguments keep their type, so a conversion is checked against the
// value it is given instead of being trusted as in C varargs; a string keeps a view of the
// caller's text, which lives until the end of the call.
class CFormatArg {
public:
    enum Kind { kSigned, kUnsigned, kDouble, kUtf8, kUtf16 };

    template <std::integral T>
    CFormatArg(T value) noexcept : m_size(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = kSigned;
            m_signed = value;
        } else {
            m_kind = kUnsigned;
            m_unsigned = value;
        }
    }
    template <class E>
        requires std::is_enum_v<E>
    CFormatArg(E value) noexcept : CFormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
    CFormatArg(double value) noexcept : m_kind(kDouble), m_double(value) {}
    // 8-bit text is taken as UTF-8 (decode other code pages first, see CodePage.h). A null
    // pointer prints as "(null)".
    CFormatArg(const char* text) noexcept;
    CFormatArg(std::string_view text) noexcept : m_kind(kUtf8), m_utf8(text) {}
    CFormatArg(const CString& text) noexcept : CFormatArg(text.View()) {}
    CFormatArg(const char16_t* text) noexcept;
    CFormatArg(std::u16string_view text) noexcept : m_kind(kUtf16), m_utf16(text) {}
    CFormatArg(const CUnicodeString& text) noexcept : CFormatArg(text.View()) {}

    Kind GetKind() const noexcept { return m_kind; }
    int Size() const noexcept { return m_size; }  // bytes of an integer argument
    int64_t Signed() const noexcept { return m_signed; }
    uint64_t Unsigned() const noexcept { return m_unsigned; }
    double Double() const noexcept { return m_double; }
    std::string_view Utf8() const noexcept { return m_utf8; }
    std::u16string_view Utf16() const noexcept { return m_utf16; }

private:
    Kind m_kind;
    int m_size = 0;
    union {
        int64_t m_signed;
        uint64_t m_unsigned;
        double m_double;
        std::string_view m_utf8;
        std::u16string_view m_utf16;
    };
};

// Formats as printf does in the C locale: %[flags][width][.precision][length]conversion with
// flags "-+ #0", width and precision as digits or '*' (an int argument), length modifiers
// (h hh l ll j z t L) accepted and ignored since every argument carries its type, and
//   d i        a signed or unsigned integer, printed as its own value;
//   u o x X    an integer; a negative signed one shows as its two's complement in its own
//              width (-1 given as an int prints as ffffffff);
//   c          an integer taken as a character: a byte (char) as its unsigned value, else a
//              code unit or a code point (above U+FFFF written as a surrogate pair);
//   f F e E g G  a floating-point value (the '#' flag is not supported);
//   s          any text: const char*, std::string_view, CString (all UTF-8), const char16_t*,
//              std::u16string_view or CUnicodeString. There is no %ls: %s takes both widths.
//              Width and precision count UTF-16 units;
//   %%         a percent sign.
// A format that does not fit its arguments (an unknown conversion, a missing or an extra
// argument, a number for %s or text for %d) is an internal error. No %n, no %p.
CUnicodeString FormatArgs(std::u16string_view format, const CFormatArg* args, int count);

// The format is UTF-16 or UTF-8 text; a null format is an internal error.
template <class... Args>
CUnicodeString Format(const CUnicodeString& format, const Args&... args) {
    const CFormatArg list[sizeof...(Args) + 1] = {CFormatArg(args)..., CFormatArg(0)};
    return FormatArgs(format.View(), list, static_cast<int>(sizeof...(Args)));
}
template <class... Args>
CUnicodeString Format(const char16_t* format, const Args&... args) {
    if (!format) MRW_INTERNAL_ERROR();
    const CFormatArg list[sizeof...(Args) + 1] = {CFormatArg(args)..., CFormatArg(0)};
    return FormatArgs(format, list, static_cast<int>(sizeof...(Args)));
}
template <class... Args>
CUnicodeString Format(const char* format, const Args&... args) {
    if (!format) MRW_INTERNAL_ERROR();
    return Format(CUnicodeString::FromUtf8(format), args...);
}

// An address as "0x" and 16 upper-case hexadecimal digits.
CUnicodeString UnicodeFormatAddress(std::uintptr_t address);
inline CUnicodeString UnicodeFormatAddress(const volatile void* address) {
    return UnicodeFormatAddress(reinterpret_cast<std::uintptr_t>(address));
}

// White space: the Unicode White_Space property (ICU u_isUWhiteSpace): tab to carriage return,
// space, U+0085, no-break space, U+1680, U+2000..U+200A, the line and paragraph separators,
// U+202F, U+205F and U+3000. Surrogates are never space. Independent of any locale.
bool IsSpace(char16_t ch) noexcept;
// The C locale's set: space, tab, line feed, vertical tab, form feed, carriage return. A byte
// of 0x80 or above (a letter of an 8-bit code page) is never space.
constexpr bool IsSpace(char ch) noexcept {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Reads the whole text as an integer in radix (2..36) with std::from_chars rules: an optional
// '-', then digits (letters of either case above 9); no blanks, no '+', no "0x" prefix, no
// other character. Empty text, junk and a value out of the type's range fail. A radix outside
// 2..36 is an internal error.
// The Try forms answer false on failure and leave value unchanged.
bool TryParseInt(std::u16string_view text, int& value, int radix = 10);
bool TryParseInt(std::string_view text, int& value, int radix = 10);
bool TryParseInt64(std::u16string_view text, int64_t& value, int radix = 10);
bool TryParseInt64(std::string_view text, int64_t& value, int radix = 10);
// These raise ERR_BAD_NUMBER with the text as its parameter on failure.
int ParseInt(std::u16string_view text, int radix = 10);
int ParseInt(std::string_view text, int radix = 10);
int64_t ParseInt64(std::u16string_view text, int radix = 10);
int64_t ParseInt64(std::string_view text, int radix = 10);

// The value in radix (2..36, else an internal error) with lower-case letters and a '-' for a
// negative value; what TryParseInt reads back.
CUnicodeString SignedToText(int64_t value, int radix);
CUnicodeString UnsignedToText(uint64_t value, int radix);
template <std::integral T>
CUnicodeString NumberToText(T value, int radix = 10) {
    if constexpr (std::is_signed_v<T>)
        return SignedToText(value, radix);
    else
        return UnsignedToText(value, radix);
}

}  // namespace Mrw
