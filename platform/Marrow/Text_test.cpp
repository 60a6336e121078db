// 8-bit strings, code pages, formatting and numbers as text.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/String.h"

using namespace Mrw;

namespace {

// Converts with glibc's iconv; false when iconv refuses the input.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    // Failing to open the converter throws, so it cannot be mistaken for refused input, which
    // returns false.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // Four output bytes for each input byte is ample here: one code page byte becomes two bytes of
    // UTF-16.
    std::string buf(in.size() * 4 + 8, '\0');
    // iconv takes a pointer to non-const text but does not write to the input.
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = buf.data();
    size_t ol = buf.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Closed before the result is examined, so both returns below release the converter.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return false;
    // iconv has advanced op past the last byte written, so the range from buf to op is the output.
    out.assign(buf.data(), op);
    return true;
}

// The low byte comes first: U+0416 gives the bytes 16 04. This matches iconv's UTF-16LE, which has
// no byte order mark.
std::string Utf16Le(char16_t c) { return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)}; }

// Turns the outcome of f into text that can be compared: the id of a CErrorException, "internal"
// for a CInternalError, or "" when nothing is thrown. param is written only in the first case.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f, CUnicodeString* param = nullptr) {
    try {
        f();
    } catch (const CErrorException& e) {
        if (param) *param = e.Param(0);
        return e.Id().ToUtf8();
    } catch (const CInternalError&) {
        return "internal";
    }
    return "";
}

}  // namespace

TEST(String, BytesCompareUnsignedAndIndexIsChecked) {
    CString cyr("\xF0");  // a Windows-1251 letter sorts after every ASCII byte
    EXPECT_LT(CString("z"), cyr);
    EXPECT_LT(CString("ab"), CString("abc"));
    EXPECT_EQ(CString("abc") + 'd', CString("abcd"));
    // Index 1 is where the terminating zero lies; it can be reached through Ptr() but is not a
    // valid index.
    EXPECT_THROW(cyr[1], CInternalError);
    EXPECT_THROW(cyr.SetAt(-1, 'x'), CInternalError);

    CString s("  name\xA0\t");
    s.Trim();  // 0xA0 (no-break space in Windows-1251) is a byte like any other
    EXPECT_EQ(s, CString("name\xA0"));
    CString t("abcdef");
    EXPECT_EQ(t.Mid(4, 100), CString("ef"));
    EXPECT_EQ(t.Left(-2), CString());
    EXPECT_EQ(t.Find("cd"), 2);
    t.Insert(3, t.View());  // text from itself
    // "abc", then the whole old text, then "def": the inserted bytes must be those from before the
    // insertion.
    EXPECT_EQ(t, CString("abcabcdefdef"));
    // The explicit length keeps the inner zero byte; the constructor that takes only a pointer
    // would stop after "a".
    CString zero("a\0b", 3);
    EXPECT_EQ(zero.Length(), 3);
}

TEST(CodePage, Windows1251BytesMatchIconv) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    CUnicodeString decoded = FromWindows1251(all);
    ASSERT_EQ(decoded.Length(), 256);
    // Bytes go to iconv one at a time, so a refusal points to a single byte instead of failing the
    // whole string.
    for (int b = 0; b < 256; ++b) {
        std::string want;
        if (!Iconv("UTF-16LE", "CP1251", std::string(1, static_cast<char>(b)), want)) {
            // The one byte the table leaves open passes through as its C1 control.
            EXPECT_EQ(b, 0x98);
            EXPECT_EQ(decoded[b], 0x98);
            continue;
        }
        EXPECT_EQ(Utf16Le(decoded[b]), want) << "byte " << b;
    }
    // The round trip covers all 256 bytes, including 0 and the 0x98 that iconv refuses.
    EXPECT_EQ(ToWindows1251(decoded).View(), all);
}

TEST(CodePage, Windows1251EncodingMatchesIconvWithReplacement) {
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogates are not characters on their own, so iconv is no reference for them; the cases
        // after the loop cover them.
        if (u >= 0xD800 && u < 0xE000) continue;
        char16_t c = static_cast<char16_t>(u);
        std::string want;
        // Where iconv has no byte for the character, the replacement '#' is expected. U+0098 is
        // the exception: it must go back to byte 0x98, the reverse of the decoding test.
        if (!Iconv("CP1251", "UTF-16LE", Utf16Le(c), want)) want = u == 0x98 ? "\x98" : "#";
        // ASSERT ends the test at the first mismatch, where EXPECT could report thousands of
        // characters.
        ASSERT_EQ(ToWindows1251(CUnicodeString(&c, 1), '#').View(), want) << std::hex << u;
    }
    // A pair is one code point; an unpaired surrogate is one unit.
    EXPECT_EQ(ToWindows1251(u"a\U0001F600b\xD800" u"c\xDC00"_us).View(), "a?b?c?");
    EXPECT_EQ(ToWindows1251(u"x\xD800"_us).View(), "x?");  // cut off at the end
    EXPECT_EQ(ToWindows1251(u"Жук"_us).View(), "\xC6\xF3\xEA");
    EXPECT_EQ(ToWindows1251({}).View(), "");
}

TEST(CodePage, OtherCodePagesAndUnknownNames) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string want;
    ASSERT_TRUE(Iconv("UTF-16LE", "KOI8-R", all, want));
    CUnicodeString koi = ConvertFromCodePage("koi8-r", all);
    std::string got;
    // Spells out our UTF-16 units as bytes in iconv's order, so that the two results can be
    // compared directly.
    for (char16_t c : koi.View()) got += Utf16Le(c);
    EXPECT_EQ(got, want);
    // 0xFF cannot occur in UTF-8 and becomes U+FFFD; decoding then resumes, and D0 B6 still gives
    // its letter.
    EXPECT_EQ(ConvertFromCodePage("utf-8", "a\xFF\xD0\xB6"), u"a\xFFFDж"_us);
    EXPECT_EQ(ErrorOf([] { ConvertFromCodePage("no-such-code-page", "a"); }), "internal");
}

// Each thread asks for its own replacement byte; a converter shared without its lock would
// hand out another thread's.
TEST(CodePage, ConcurrentConversionsKeepTheirReplacement) {
    std::vector<std::thread> threads;
    // One counter for each thread. Elements of a vector<int> are separate objects, so the threads
    // can write them without a lock.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            // Threads 0 to 3 use the marks 'A' to 'D'.
            const char mark = static_cast<char>('A' + t);
            for (int i = 0; i < 2000; ++i) {
                // U+4E2D has no Windows-1251 byte, so the second byte of the result must be this
                // thread's own mark.
                if (ToWindows1251(u"x\x4E2D"_us, mark).View() != std::string{'x', mark}) ++bad[t];
                if (FromWindows1251("\xC6") != u"Ж"_us) ++bad[t];
            }
        });
    }
    // The counters may be read only after the joins, and a thread still joinable when destroyed
    // would end the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}

namespace {

// Our formatting of one value against glibc's snprintf of the same format.
template <class T>
void ExpectLikePrintf(const char* format, T value) {
    // The longest result is DBL_MAX with %f: 309 digits, a point and 6 decimals, well within 512
    // bytes.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    EXPECT_EQ(Format(format, value).ToUtf8(), std::string(buf)) << format;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
TEST(Format, NumbersAndTextLikePrintf) {
    const char* intFormats[] = {"%d", "%5d|", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%.0d",
                                "%x", "%#x", "%X", "%08X", "%#010x", "%o", "%#o", "%u",
                                "%+.4i", "%-#8o|", "%3.1x"};
    // INT_MIN is included because its magnitude does not fit an int. The value 0 matters for
    // "%.0d", which prints nothing for it, and for "%#x", which omits the prefix.
    for (const char* f : intFormats)
        for (int v : {0, 1, -1, 42, -42, 255, INT_MIN, INT_MAX}) ExpectLikePrintf(f, v);
    for (long long v : {LLONG_MIN, LLONG_MAX, 0LL}) {
        ExpectLikePrintf("%lld", v);
        ExpectLikePrintf("%llx", v);
    }
    ExpectLikePrintf("%lu", ULONG_MAX);
    const char* doubleFormats[] = {"%f", "%.2f", "%e", "%g", "%10.3e|", "%-+9.1f|", "%G",
                                   "%012.4f", "% .0e", "%.10g", "%E", "%F", "%8f"};
    // -0.0 must keep its sign, and the infinities must be padded with spaces even under the 0 flag
    // of "%012.4f".
    for (const char* f : doubleFormats)
        for (double v : std::initializer_list<double>{0.0, -0.0, 1.0, -2.5, 3.14159265358979, 1e-10, 123456789.125, DBL_MAX,
                         DBL_MIN, INFINITY, -INFINITY})
            ExpectLikePrintf(f, v);
    // The precision cuts the text before the width pads it: "%6.2s|" turns "abcdefgh" into four
    // spaces and "ab|".
    for (const char* f : {"%s|", "%6s|", "%-6s|", "%.2s|", "%6.2s|", "%.0s|"})
        for (const char* v : {"", "abc", "abcdefgh"}) ExpectLikePrintf(f, v);
    ExpectLikePrintf("%c|%%", 'A');
}
#pragma GCC diagnostic pop

TEST(Format, WideTextAndTheSystemsMessages) {
    CUnicodeString word(u"Жук");
    EXPECT_EQ(Format(u"%s build version: %s", "Quillon", word), u"Quillon build version: Жук"_us);
    // Width counts characters, not UTF-8 bytes: the Cyrillic letter takes two bytes in UTF-8 but
    // still gets four spaces.
    EXPECT_EQ(Format("[%-5s|%5s]", u"ж", std::u16string_view(u"ab")), u"[ж    |   ab]"_us);
    EXPECT_EQ(Format("%s%s", "\xD0\xB6", std::string("!")), u"ж!"_us);  // 8-bit text is UTF-8
    // The middle argument lies beyond 16 bits, so a single %c yields two UTF-16 units.
    EXPECT_EQ(Format(u"%c%c%c", u'Ж', U'\U0001F600', 'a'), u"Ж\U0001F600a"_us);
    EXPECT_EQ(Format("Unknown exception 0x%08X.", 0xC0000094u), u"Unknown exception 0xC0000094."_us);
    EXPECT_EQ(Format("%x", int8_t{-1}), u"ff"_us);  // two's complement in the argument's width
    // The argument's own type decides the sign, so an unsigned value above INT_MAX stays positive
    // under %d.
    EXPECT_EQ(Format("%d", 4000000000u), u"4000000000"_us);
    // The width 4 pads the 7 on the left; the width -3 means left-justified in 3 columns, giving
    // "8" and two spaces. 0.125 is an exact tie and rounds to the even digit, 0.12.
    EXPECT_EQ(Format("[%*d|%-*d|%.*f]", 4, 7, -3, 8, 2, 0.125), u"[   7|8  |0.12]"_us);
    // A zero inside the format does not end it: 4 units go in and 3 come out. The expected literal
    // is split because \05 would be read as one octal escape.
    EXPECT_EQ(Format(CUnicodeString(u"a\0%d", 4), 5), CUnicodeString(u"a\0" u"5", 3));
    EXPECT_EQ(UnicodeFormatAddress(std::uintptr_t{0xABC}), u"0x0000000000000ABC"_us);
}

TEST(Format, MismatchesAreInternalErrors) {
    // The argument types are checked strictly: an integer is not converted for %f, nor a number
    // for %s. 0x110000 is the first value above the Unicode range.
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"text for %d", [] { Format("%d", "x"); }},
        {"number for %s", [] { Format("%s", 1); }},
        {"integer for %f", [] { Format("%f", 1); }},
        {"missing argument", [] { Format("%d %d", 1); }},
        {"missing width", [] { Format("%*d", 5); }},
        {"extra argument", [] { Format("%d", 1, 2); }},
        {"unknown conversion", [] { Format("%q", 1); }},
        {"trailing percent", [] { Format("50%"); }},
        {"%#f", [] { Format("%#f", 1.0); }},
        {"%c beyond Unicode", [] { Format("%c", 0x110000); }},
        {"null format", [] { Format(static_cast<const char*>(nullptr)); }},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), "internal") << c.what;
}

TEST(Text, WhiteSpace) {
    // The loop also visits the literal's terminating zero, which is not white space; the test for
    // c skips it.
    for (char16_t c : u"\t\n\v\f\r \x85\xA0\x1680\x2000\x200A\x2028\x2029\x202F\x205F\x3000")
        if (c) {
            EXPECT_TRUE(IsSpace(c)) << std::hex << int(c);
        }
    // The zero-width space U+200B and U+FEFF do not count as white space, despite their invisible
    // look.
    for (char16_t c : {u'a', u'0', u'\0', u'\x200B', u'\xFEFF', u'\xD800', u'_'})
        EXPECT_FALSE(IsSpace(c)) << std::hex << int(c);
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(IsSpace(c));
    // The overload for 8-bit text rejects the bytes 0x85 and 0xA0, although the char16_t overload
    // accepts U+0085 and U+00A0.
    for (char c : {'\xA0', '\x85', 'a', '\0'}) EXPECT_FALSE(IsSpace(c));
}

TEST(Text, ParsingNumbers) {
    // fitsInt separates the two widths: "80000000" in radix 16 is 2147483648, which the 64-bit
    // parser accepts and the int parsers refuse. Where ok is false, value is not used.
    struct Case {
        const char* text;
        int radix;
        bool ok;
        int64_t value;
        bool fitsInt;
    } cases[] = {
        {"0", 10, true, 0, true},
        {"-2147483648", 10, true, INT_MIN, true},
        {"2147483647", 10, true, INT_MAX, true},
        {"2147483648", 10, true, 2147483648LL, false},
        {"-2147483649", 10, true, -2147483649LL, false},
        {"007", 10, true, 7, true},
        {"1F", 16, true, 31, true},
        {"1f", 16, true, 31, true},
        {"-1F", 16, true, -31, true},
        {"7FFFFFFF", 16, true, INT_MAX, true},
        {"80000000", 16, true, 0x80000000LL, false},
        {"777", 8, true, 511, true},
        {"zz", 36, true, 36 * 35 + 35, true},
        {"9223372036854775807", 10, true, INT64_MAX, false},
        {"-9223372036854775808", 10, true, INT64_MIN, false},
        {"9223372036854775808", 10, false, 0, false},
        {"8", 8, false, 0, false},
        {"0x1F", 16, false, 0, false},
        {"+5", 10, false, 0, false},
        {" 5", 10, false, 0, false},
        {"5 ", 10, false, 0, false},
        {"5a", 10, false, 0, false},
        {"", 10, false, 0, false},
        {"-", 10, false, 0, false},
        {"--1", 10, false, 0, false},
        {"1.0", 10, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " radix " + std::to_string(c.radix));
        CUnicodeString wide = CUnicodeString::FromUtf8(c.text);
        // No case has the value -99, so a write on failure would show.
        int64_t v64 = -99;
        EXPECT_EQ(TryParseInt64(wide.View(), v64, c.radix), c.ok);
        EXPECT_EQ(v64, c.ok ? c.value : -99);  // unchanged on failure
        int v = -99;
        EXPECT_EQ(TryParseInt(wide.View(), v, c.radix), c.ok && c.fitsInt);
        EXPECT_EQ(TryParseInt(std::string_view(c.text), v, c.radix), c.ok && c.fitsInt);
        // The wide, 8-bit and CString routes must accept and refuse exactly the same texts.
        EXPECT_EQ(CString(c.text).Value(v, c.radix), c.ok && c.fitsInt);
        if (c.ok && c.fitsInt) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(ParseInt(wide.View(), c.radix), c.value);
        } else {
            CUnicodeString param;
            EXPECT_EQ(ErrorOf([&] { ParseInt(wide.View(), c.radix); }, &param), "ERR_BAD_NUMBER");
            // The error carries the complete text that was refused, not just the part where
            // parsing stopped.
            EXPECT_EQ(param, wide);
            EXPECT_EQ(ErrorOf([&] { ParseInt(std::string_view(c.text), c.radix); }), "ERR_BAD_NUMBER");
        }
    }
    int v = 0;
    EXPECT_FALSE(TryParseInt(u"\x0663"_us.View(), v));  // a digit of another script
    EXPECT_FALSE(TryParseInt(u"\xFF11"_us.View(), v));  // a full-width digit
    // Radixes 1 and 37 lie just outside the range. They are the caller's mistake, so even the Try
    // functions throw instead of returning false.
    EXPECT_EQ(ErrorOf([&] { TryParseInt(u"1"_us.View(), v, 1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { TryParseInt("1", v, 37); }), "internal");
}

TEST(Text, NumbersToTextReadBack) {
    EXPECT_EQ(NumberToText(-255, 16), u"-ff"_us);
    // The largest unsigned value would come out as -1 if it were passed on as int64_t.
    EXPECT_EQ(NumberToText(UINT64_MAX), u"18446744073709551615"_us);
    for (int radix = 2; radix <= 36; ++radix) {
        // INT64_MIN has no positive counterpart, so neither direction may simply negate it. In
        // radix 2 it also gives the longest text: a minus and 64 digits.
        for (int64_t v : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}, int64_t{123456789}}) {
            int64_t back = 0;
            ASSERT_TRUE(TryParseInt64(NumberToText(v, radix).View(), back, radix)) << radix;
            EXPECT_EQ(back, v);
        }
    }
    EXPECT_EQ(ErrorOf([] { NumberToText(1, 0); }), "internal");
}
