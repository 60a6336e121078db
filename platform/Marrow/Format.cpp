// printf-style formatting into UTF-16, white space, and numbers read from and written as text.
#include "platform/Marrow/Format.h"

#include <unicode/uchar.h>

#include <charconv>
#include <string>

namespace Mrw {

namespace {

// Widths and precisions beyond this are a fault of the format, not a request for memory.
constexpr int kMaxWidth = 1 << 20;

// Callers rely on this never returning: FormatInteger, FormatChar and FormatText leave a variable
// unset on the branch that ends here.
[[noreturn]] void BadFormat(std::u16string_view format) {
    GenerateInternalError(0, u"The format does not fit its arguments:", CUnicodeString(format),
                          __FILE__, __LINE__);
}

// One parsed conversion: the flags, width and precision between the percent sign and the
// conversion letter. Width 0 means no padding. Precision keeps -1 apart from 0, because an
// explicit 0 changes the output, for instance by printing no digits for an integer zero.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // none
};

// Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
// signed.
void AppendAscii(std::u16string& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

// prefix (sign, "0x") then body, padded to the width: zeros between them when zeroFill,
// otherwise blanks on the left or (left-justified) on the right.
void AppendPadded(std::u16string& out, const Spec& spec, std::u16string_view prefix,
                  std::u16string_view body, bool zeroFill) {
    size_t length = prefix.size() + body.size();
    // The comparison comes before the subtraction because both are unsigned; text longer than the
    // width would otherwise wrap to a huge pad. Width is a minimum and never truncates.
    size_t pad = static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    // Left-justification is tested first, so it overrides zero filling, as in printf.
    if (spec.left) {
        out += prefix;
        out += body;
        out.append(pad, u' ');
    } else if (zeroFill) {
        out += prefix;
        out.append(pad, u'0');
        out += body;
    } else {
        out.append(pad, u' ');
        out += prefix;
        out += body;
    }
}

// Splits the value into a sign and an unsigned magnitude, turns the magnitude into digits, applies
// the precision to the digits and leaves the width to AppendPadded. The argument's own kind
// decides how the value is read, so an unsigned argument under %d prints as a non-negative number.
void FormatInteger(std::u16string& out, const Spec& spec, char16_t conv, const CFormatArg& arg,
                   std::u16string_view format) {
    if (arg.GetKind() != CFormatArg::kSigned && arg.GetKind() != CFormatArg::kUnsigned)
        BadFormat(format);
    bool negative = false;
    uint64_t magnitude;
    if (arg.GetKind() == CFormatArg::kUnsigned) {
        magnitude = arg.Unsigned();
    } else if (conv == u'd' || conv == u'i') {
        negative = arg.Signed() < 0;
        // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude 2^63
        // has no signed counterpart.
        magnitude = negative ? 0 - static_cast<uint64_t>(arg.Signed()) : arg.Signed();
    } else {
        // Two's complement in the argument's own width, as printf shows an int.
        uint64_t mask = arg.Size() >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * arg.Size())) - 1;
        // A 4-byte -1 under %x has the mask 0xFFFFFFFF and prints ffffffff, not sixteen f's.
        // Eight-byte arguments take the all-ones mask directly, since shifting a 64-bit value by
        // 64 is undefined.
        magnitude = static_cast<uint64_t>(arg.Signed()) & mask;
    }
    int base = conv == u'o' ? 8 : (conv == u'x' || conv == u'X') ? 16 : 10;
    // The longest case is octal, where 64 bits need 22 digits.
    char buf[32];
    char* end = std::to_chars(buf, buf + sizeof buf, magnitude, base).ptr;
    std::u16string digits;
    // A zero value with precision 0 yields no digits at all, as in printf; the width and any sign
    // still apply.
    if (!(spec.precision == 0 && magnitude == 0)) {
        for (char* p = buf; p < end; ++p)
            digits.push_back(static_cast<char16_t>(conv == u'X' && *p >= 'a' ? *p - 'a' + 'A' : *p));
    }
    // Precision is a minimum digit count: 42 under %.5d becomes 00042.
    if (spec.precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), u'0');
    std::u16string prefix;
    if (conv == u'd' || conv == u'i') {
        if (negative) prefix = u"-";
        else if (spec.plus) prefix = u"+";
        else if (spec.space) prefix = u" ";
    } else if (spec.alt) {
        // The octal marker is a digit, not a prefix, so it is added only if the precision has not
        // already put a zero in front: 8 under %#.3o is 010 and stays so. It also gives %#.0o of
        // zero its single 0.
        if (conv == u'o' && (digits.empty() || digits[0] != u'0')) digits.insert(0, 1, u'0');
        if (conv == u'x' && magnitude != 0) prefix = u"0x";
        if (conv == u'X' && magnitude != 0) prefix = u"0X";
    }
    // An explicit precision switches the zero flag off, so %08.3d of 5 is padded with blanks to
    // 005.
    AppendPadded(out, spec, prefix, digits, spec.zero && spec.precision < 0);
}

void FormatChar(std::u16string& out, const Spec& spec, const CFormatArg& arg,
                std::u16string_view format) {
    // A one-byte signed argument is read as 0 to 255, so a char holding -23 becomes U+00E9. Wider
    // negative values turn into huge unsigned ones and fail the range check below.
    uint64_t cp;
    if (arg.GetKind() == CFormatArg::kUnsigned) cp = arg.Unsigned();
    else if (arg.GetKind() == CFormatArg::kSigned)
        cp = arg.Size() == 1 ? static_cast<unsigned char>(arg.Signed()) : static_cast<uint64_t>(arg.Signed());
    else BadFormat(format);
    if (cp > 0x10FFFF) BadFormat(format);
    char16_t units[2];
    std::u16string_view body;
    // Code points above the 16-bit range become a surrogate pair. For U+1F600 the offset is
    // 0xF600, giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        body = {units, 2};
    } else {
        units[0] = static_cast<char16_t>(cp);
        body = {units, 1};
    }
    AppendPadded(out, spec, {}, body, false);
}

void FormatText(std::u16string& out, const Spec& spec, const CFormatArg& arg,
                std::u16string_view format) {
    // Declared outside the branch because text may view its contents until the final append.
    CUnicodeString decoded;
    std::u16string_view text;
    if (arg.GetKind() == CFormatArg::kUtf16) {
        text = arg.Utf16();
    } else if (arg.GetKind() == CFormatArg::kUtf8) {
        decoded = CUnicodeString::FromUtf8(arg.Utf8());
        text = decoded.View();
    } else {
        BadFormat(format);
    }
    // Precision is a maximum here and counts UTF-16 units after decoding, not bytes of the UTF-8
    // input.
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
        text = text.substr(0, static_cast<size_t>(spec.precision));
    AppendPadded(out, spec, {}, text, false);
}

void FormatDouble(std::u16string& out, const Spec& spec, char16_t conv, const CFormatArg& arg,
                  std::u16string_view format) {
    if (arg.GetKind() != CFormatArg::kDouble || spec.alt) BadFormat(format);
    // Setting bit 0x20 lowers an ASCII letter, so F, E and G share the styles of f, e and g; the
    // capitals are restored after conversion.
    char16_t lower = conv | 0x20;
    std::chars_format style = lower == u'f'   ? std::chars_format::fixed
                              : lower == u'e' ? std::chars_format::scientific
                                              : std::chars_format::general;
    int precision = spec.precision < 0 ? 6 : spec.precision;
    // The largest double has 309 digits before the point in fixed style; 400 covers those, the
    // sign, the point and an exponent, with the precision added for the fraction.
    std::string buf(static_cast<size_t>(precision) + 400, '\0');
    auto result = std::to_chars(buf.data(), buf.data() + buf.size(), arg.Double(), style, precision);
    if (result.ec != std::errc()) MRW_INTERNAL_ERROR();
    buf.resize(static_cast<size_t>(result.ptr - buf.data()));
    bool negative = !buf.empty() && buf[0] == '-';
    // The sign moves to the prefix so that zeros can go between it and the digits: -3.14159 under
    // %08.2f gives -0003.14.
    if (negative) buf.erase(0, 1);
    // Infinity and NaN are written without digits, and so are padded with blanks even when the
    // zero flag is set.
    bool finite = buf.find_first_of("0123456789") != std::string::npos;
    if (conv != lower)
        for (char& c : buf)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::u16string body;
    AppendAscii(body, buf);
    std::u16string_view prefix = negative ? u"-" : spec.plus ? u"+" : spec.space ? u" " : u"";
    AppendPadded(out, spec, prefix, body, spec.zero && finite);
}

// Digits at format[i], or '*' taking an int argument.
int ReadCount(std::u16string_view format, size_t& i, const CFormatArg* args, int count, int& next) {
    if (i < format.size() && format[i] == u'*') {
        ++i;
        // The count must be a signed argument, and it is consumed here, ahead of the value being
        // converted.
        if (next >= count || args[next].GetKind() != CFormatArg::kSigned) BadFormat(format);
        int64_t v = args[next++].Signed();
        // Checked while still 64 bits wide, so the narrowing to int cannot change the value.
        if (v > kMaxWidth || v < -kMaxWidth) BadFormat(format);
        return static_cast<int>(v);
    }
    int v = 0;
    for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
        v = v * 10 + (format[i] - u'0');
        // Testing after each digit keeps v small enough that the next multiplication by ten cannot
        // overflow an int.
        if (v > kMaxWidth) BadFormat(format);
    }
    // With no digits present the result is 0, which means no width, or, after a point, precision
    // 0.
    return v;
}

// std::from_chars and std::to_chars require a radix from 2 to 36, so this runs before either is
// called with a caller's radix.
void CheckRadix(int radix) {
    if (radix < 2 || radix > 36) MRW_INTERNAL_ERROR();
}

// Succeeds only if the entire text is one number that fits T. std::from_chars skips no blanks and
// takes neither a leading plus nor a 0x prefix, so " 7", "+7" and "7 " all fail. On failure value
// keeps what it had.
template <class T>
bool ParseWhole(std::string_view text, T& value, int radix) {
    CheckRadix(radix);
    if (text.empty()) return false;
    T parsed;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, radix);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

template <class T>
bool ParseWhole(std::u16string_view text, T& value, int radix) {
    CheckRadix(radix);
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        // Without this test the cast could turn a foreign character into a digit: U+0131 would be
        // cut to 0x31, the digit 1.
        if (c > 0x7F) return false;  // no digit, sign or letter of any radix lies there
        narrow.push_back(static_cast<char>(c));
    }
    return ParseWhole(std::string_view(narrow), value, radix);
}

// The two overloads let ParseOrRaise put either kind of text into its error message.
CUnicodeString Shown(std::u16string_view text) { return CUnicodeString(text); }
CUnicodeString Shown(std::string_view text) { return CUnicodeString::FromUtf8(text); }

template <class T, class Text>
T ParseOrRaise(Text text, int radix) {
    T value = 0;
    if (!ParseWhole(text, value, radix)) GenerateCheck(ERR_BAD_NUMBER, Shown(text));
    return value;
}

template <class T>
CUnicodeString ToText(T value, int radix) {
    CheckRadix(radix);
    // Radix 2 is the longest case: 64 digits and a sign.
    char buf[72];
    char* end = std::to_chars(buf, buf + sizeof buf, value, radix).ptr;
    return CUnicodeString::FromAscii(std::string_view(buf, static_cast<size_t>(end - buf)));
}

}  // namespace

// A null pointer prints as "(null)", since a string_view must not be built from one.
CFormatArg::CFormatArg(const char* text) noexcept
    : m_kind(kUtf8), m_utf8(text ? std::string_view(text) : std::string_view("(null)")) {}

CFormatArg::CFormatArg(const char16_t* text) noexcept
    : m_kind(kUtf16), m_utf16(text ? std::u16string_view(text) : std::u16string_view(u"(null)")) {}

// Walks the format once, copying plain text and consuming arguments strictly left to right: a '*'
// width, then a '*' precision, then the value. Too few arguments, too many, or one of the wrong
// kind all end in BadFormat.
CUnicodeString FormatArgs(std::u16string_view format, const CFormatArg* args, int count) {
    std::u16string out;
    out.reserve(format.size() + 16);
    int next = 0;
    size_t i = 0;
    while (i < format.size()) {
        char16_t c = format[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (i >= format.size()) BadFormat(format);
        if (format[i] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat. Leading zeros are taken here, so %010d is
        // the zero flag with width 10.
        for (; i < format.size(); ++i) {
            char16_t f = format[i];
            if (f == u'-') spec.left = true;
            else if (f == u'+') spec.plus = true;
            else if (f == u' ') spec.space = true;
            else if (f == u'#') spec.alt = true;
            else if (f == u'0') spec.zero = true;
            else break;
        }
        spec.width = ReadCount(format, i, args, count, next);
        if (spec.width < 0) {  // a negative '*' width means left-justified
            spec.left = true;
            spec.width = -spec.width;
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            spec.precision = ReadCount(format, i, args, count, next);
            if (spec.precision < 0) spec.precision = -1;  // a negative '*' precision is none
        }
        // Length modifiers are accepted and ignored, because each argument carries its own kind
        // and size.
        while (i < format.size() && std::u16string_view(u"hljztL").find(format[i]) != std::u16string_view::npos)
            ++i;
        if (i >= format.size()) BadFormat(format);
        char16_t conv = format[i++];
        if (next >= count) BadFormat(format);
        const CFormatArg& arg = args[next++];
        switch (conv) {
            case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
                FormatInteger(out, spec, conv, arg, format);
                break;
            case u'c':
                FormatChar(out, spec, arg, format);
                break;
            case u's':
                FormatText(out, spec, arg, format);
                break;
            case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
                FormatDouble(out, spec, conv, arg, format);
                break;
            default:
                BadFormat(format);
        }
    }
    // Leftover arguments count as a mismatch too, unlike in printf.
    if (next != count) BadFormat(format);
    return CUnicodeString(std::u16string_view(out));
}

// The 0x is literal text so that it stays lower case beside capital digits; 0x1F gives
// 0x000000000000001F.
CUnicodeString UnicodeFormatAddress(std::uintptr_t address) {
    return Format(u"0x%016X", static_cast<uint64_t>(address));
}

// Uses the Unicode White_Space property, which includes the no-break space U+00A0. A lone
// surrogate is not a space.
bool IsSpace(char16_t ch) noexcept { return u_isUWhiteSpace(ch); }

// These return false for malformed or out-of-range text and leave value alone, but a bad radix is
// still an internal error.
bool TryParseInt(std::u16string_view text, int& value, int radix) { return ParseWhole(text, value, radix); }
bool TryParseInt(std::string_view text, int& value, int radix) { return ParseWhole(text, value, radix); }
bool TryParseInt64(std::u16string_view text, int64_t& value, int radix) { return ParseWhole(text, value, radix); }
bool TryParseInt64(std::string_view text, int64_t& value, int radix) { return ParseWhole(text, value, radix); }

// The raising forms report ERR_BAD_NUMBER with the offending text, for overflow as well as for
// malformed input.
int ParseInt(std::u16string_view text, int radix) {
    return ParseOrRaise<int>(text, radix);
}
int ParseInt(std::string_view text, int radix) {
    return ParseOrRaise<int>(text, radix);
}
int64_t ParseInt64(std::u16string_view text, int radix) {
    return ParseOrRaise<int64_t>(text, radix);
}
int64_t ParseInt64(std::string_view text, int radix) {
    return ParseOrRaise<int64_t>(text, radix);
}

CUnicodeString SignedToText(int64_t value, int radix) { return ToText(value, radix); }
CUnicodeString UnsignedToText(uint64_t value, int radix) { return ToText(value, radix); }

}  // namespace Mrw
