// Character names, name lists, cases, letter sets, conversions and alphabets, on ICU.
#include "platform/LangInfo/UnicodeLangInfo.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ulocdata.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/LangInfo/LangInfoData.h"
#include "platform/Marrow/Exception.h"

namespace UnicodeLangInfo {

namespace {

using Mrw::CUnicodeSet;
using Mrw::CUnicodeString;

// The special characters of the name table, in the Private Use Area (see data/langinfo/README.md).
constexpr char16_t kFirstSpecial = 0xE000;
constexpr char16_t kLastSpecial = 0xE0FF;

[[noreturn]] void NameError(const char16_t* what, const CUnicodeString& name, int line) {
    Mrw::GenerateInternalError(0, what, name, __FILE__, line);
}

// Windows-1251 bytes to UTF-16, one unit a byte, taken from ICU's converter once.
const std::array<char16_t, 256>& Cp1251() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        UErrorCode status = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open("windows-1251", &status);
        if (U_FAILURE(status))
            Mrw::GenerateInternalError(0, u"No windows-1251 converter",
                                       CUnicodeString::FromAscii(u_errorName(status)), __FILE__,
                                       __LINE__);
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            UChar out[4];
            status = U_ZERO_ERROR;
            ucnv_reset(cnv);
            int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &status);
            t[b] = U_SUCCESS(status) && n == 1 ? out[0] : u'\uFFFD';
        }
        ucnv_close(cnv);
        return t;
    }();
    return table;
}

CUnicodeString Decode(std::string_view bytes) {
    const auto& t = Cp1251();
    CUnicodeString s;
    for (unsigned char b : bytes) s += t[b];
    return s;
}

// Names are looked up by a view of the decoded bytes, without making a string of them.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const noexcept {
        return std::hash<std::u16string_view>()(name);
    }
};

struct NameTable {
    std::unordered_map<std::u16string, char16_t, NameHash, std::equal_to<>> byName;
    std::unordered_map<char16_t, CUnicodeString> firstName;
    CUnicodeSet specials;
};

NameTable BuildNameTable() {
    NameTable table;
    std::string_view text = LangInfo::Internal::CharacterNamesText();
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // "#" begins a comment, except that "#" and a tab is the line of the name "#".
        if (line.empty() || (line[0] == '#' && line.substr(0, 2) != "#\t")) continue;
        size_t tab = line.find('\t');
        std::string name(line.substr(0, tab));
        // The build gives every line its code point: a name given alone is looked up in ICU's
        // name table then (platform/LangInfo/generator), not here.
        std::string_view code = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        code = code.substr(0, code.find('\t'));
        unsigned value = 0x10000;
        if (code.size() < 3 || code.substr(0, 2) != "U+" ||
            std::from_chars(code.data() + 2, code.data() + code.size(), value, 16).ptr !=
                code.data() + code.size() ||
            value > 0xFFFF)
            NameError(u"Bad code point in character-names.txt line",
                      CUnicodeString::FromAscii(std::to_string(lineNumber)), __LINE__);
        const char16_t ch = static_cast<char16_t>(value);
        CUnicodeString uname = CUnicodeString::FromUtf8(name);
        if (!table.byName.emplace(std::u16string(uname.View()), ch).second)
            NameError(u"Character name given twice:", uname, __LINE__);
        table.firstName.emplace(ch, uname);
        if (ch >= kFirstSpecial && ch <= kLastSpecial) table.specials.Add(ch);
    }
    return table;
}

const NameTable& Names() {
    static const NameTable table = BuildNameTable();
    return table;
}

char16_t Lookup(std::string_view bytes) {
    const NameTable& t = Names();
    const auto& cp = Cp1251();
    char16_t buffer[32];
    if (bytes.size() <= std::size(buffer)) {
        for (size_t i = 0; i < bytes.size(); ++i) buffer[i] = cp[static_cast<unsigned char>(bytes[i])];
        auto it = t.byName.find(std::u16string_view(buffer, bytes.size()));
        if (it != t.byName.end()) return it->second;
    } else {
        auto it = t.byName.find(Decode(bytes).View());
        if (it != t.byName.end()) return it->second;
    }
    NameError(u"Unknown character name:", Decode(bytes), __LINE__);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

template <typename F>
void ForEachName(const char* names, F f) {
    if (!names) Mrw::GenerateInternalError(0, u"Null name list", {}, __FILE__, __LINE__);
    const char* p = names;
    while (*p) {
        while (*p && IsSpace(*p)) ++p;
        const char* start = p;
        while (*p && !IsSpace(*p)) ++p;
        if (p > start) f(Lookup(std::string_view(start, p - start)));
    }
}

// Sets by general category over the Basic Multilingual Plane.
struct CategorySets {
    CUnicodeSet letters, lower, upper, title, undefinedCase, assigned, graphical;
};

// Built from ICU's ranges of equal general category, so that no code unit is visited alone. A
// private-use code unit is assigned (and graphical, of undefined case) only when it is one of
// the special characters of the name table.
CategorySets BuildCategorySets() {
    struct CContext {
        CategorySets sets;
        const CUnicodeSet* specials;
    } context{{}, &Names().specials};
    auto range = [](const void* data, UChar32 start, UChar32 limit, UCharCategory type) -> UBool {
        auto& ctx = *static_cast<CContext*>(const_cast<void*>(data));
        CategorySets& s = ctx.sets;
        if (start > 0xFFFF) return false;
        const char16_t first = static_cast<char16_t>(start);
        const char16_t last = static_cast<char16_t>(std::min<UChar32>(limit, 0x10000) - 1);
        if (type == U_UNASSIGNED || type == U_SURROGATE) return true;
        if (type == U_PRIVATE_USE_CHAR) {
            for (int c = ctx.specials->Next(first); c >= 0 && c <= last;
                 c = ctx.specials->Next(c + 1)) {
                const char16_t u = static_cast<char16_t>(c);
                s.assigned.Add(u);
                s.graphical.Add(u);
                s.undefinedCase.Add(u);
            }
            return true;
        }
        s.assigned.AddRange(first, last);
        // What u_isgraph answers: every category but controls, formats, surrogates, unassigned
        // code points and separators.
        const uint32_t mask = U_MASK(type);
        if (!(mask & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CN_MASK | U_GC_Z_MASK)))
            s.graphical.AddRange(first, last);
        switch (type) {
            case U_LOWERCASE_LETTER: s.lower.AddRange(first, last); break;
            case U_UPPERCASE_LETTER: s.upper.AddRange(first, last); break;
            case U_TITLECASE_LETTER: s.title.AddRange(first, last); break;
            default: s.undefinedCase.AddRange(first, last); break;
        }
        if (mask & U_GC_L_MASK) s.letters.AddRange(first, last);
        return true;
    };
    u_enumCharTypes(range, &context);
    return context.sets;
}

const CategorySets& Categories() {
    static const CategorySets sets = BuildCategorySets();
    return sets;
}

bool IsTurkic(int16_t language) {
    const std::string& locale = LangInfo::Internal::GetLanguageLocale(language);
    return locale.rfind("tr", 0) == 0 || locale.rfind("az", 0) == 0;
}

// The locale handed to ICU's full case mappings: only the Turkic rules depend on language here,
// so that, say, Greek upper case keeps its accents as the recognizer's letters do.
const char* CaseLocale(int16_t language) { return IsTurkic(language) ? "tr" : ""; }

constexpr char16_t kCapitalSigma = 0x03A3;
constexpr char16_t kFinalSigma = 0x03C2;

bool EndsLongerWord(int mode) { return (mode & 3) == 2; }

}  // namespace

const CUnicodeSet& Letters = Categories().letters;
const CUnicodeSet& LowercaseLetters = Categories().lower;
const CUnicodeSet& UppercaseLetters = Categories().upper;
const CUnicodeSet& TitlecaseLetters = Categories().title;
const CUnicodeSet& UndefinedCaseCharacters = Categories().undefinedCase;
const CUnicodeSet& AssignedCharacters = Categories().assigned;
const CUnicodeSet& GraphicalCharacters = Categories().graphical;

char16_t GetCharacter(const char* name) {
    if (!name) Mrw::GenerateInternalError(0, u"Null character name", {}, __FILE__, __LINE__);
    return Lookup(name);
}

CUnicodeString MakeStringFromNames(const char* names) {
    CUnicodeString s;
    ForEachName(names, [&](char16_t c) { s += c; });
    return s;
}

CUnicodeSet MakeSetFromNames(const char* names) {
    CUnicodeSet set;
    ForEachName(names, [&](char16_t c) { set.Add(c); });
    return set;
}

CUnicodeString NamesUnicodeStr(const CUnicodeSet& set) {
    const NameTable& t = Names();
    CUnicodeString text;
    for (int c = set.Next(0); c >= 0; c = set.Next(c + 1)) {
        if (!text.IsEmpty()) text += u' ';
        auto it = t.firstName.find(static_cast<char16_t>(c));
        if (it != t.firstName.end()) {
            text += it->second;
        } else {
            char hex[16];
            snprintf(hex, sizeof hex, "U+%04X", c);
            text += CUnicodeString::FromAscii(hex);
        }
        if (c == 0xFFFF) break;
    }
    return text;
}

TCharacterCase GetCharacterCase(char16_t ch) { return GetCodePointCase(ch); }

TCharacterCase GetCodePointCase(char32_t codePoint) {
    if (codePoint > 0x10FFFF) return CC_Undefined;
    switch (u_charType(UChar32(codePoint))) {
        case U_LOWERCASE_LETTER: return CC_Lower;
        case U_UPPERCASE_LETTER: return CC_Upper;
        case U_TITLECASE_LETTER: return CC_Title;
        default: return CC_Undefined;
    }
}

char16_t MakeLower(char16_t ch, int16_t language, int mode) {
    if (IsTurkic(language)) {
        if (ch == u'I') return 0x0131;
        if (ch == 0x0130) return u'i';
    }
    if (ch == kCapitalSigma && EndsLongerWord(mode)) return kFinalSigma;
    return static_cast<char16_t>(u_tolower(ch));
}

char16_t MakeUpper(char16_t ch, int16_t language, int /*mode*/) {
    if (ch == u'i' && IsTurkic(language)) return 0x0130;
    return static_cast<char16_t>(u_toupper(ch));
}

char16_t MakeTitle(char16_t ch, int16_t language, int /*mode*/) {
    if (ch == u'i' && IsTurkic(language)) return 0x0130;
    return static_cast<char16_t>(u_totitle(ch));
}

bool AreCaseInsensitiveEqual(char16_t a, char16_t b, int16_t language, int mode) {
    return a == b || MakeLower(a, language, mode) == MakeLower(b, language, mode) ||
           MakeUpper(a, language, mode) == MakeUpper(b, language, mode);
}

CUnicodeString ConvertCharacter(int kind, char16_t ch, int16_t language, int mode) {
    if (kind < 0 || kind > 15 || (kind & 3) == 3) return {};
    std::u16string text(1, ch);
    UErrorCode status = U_ZERO_ERROR;
    if (kind & CK_Compatibility) {
        const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
        UChar out[32];
        int32_t n = U_SUCCESS(status) ? unorm2_normalize(nfkc, text.data(), 1, out, 32, &status) : 0;
        if (U_SUCCESS(status)) text.assign(out, n);
        status = U_ZERO_ERROR;
    }
    int op = kind & 3;
    if (kind & CK_Full) {
        // A cased letter in front gives ICU the context of a word's last letter.
        bool context = op == CK_Lower && EndsLongerWord(mode);
        std::u16string in = context ? u"a" + text : text;
        UChar out[64];
        int32_t n = 0;
        if (op == CK_CaseFold)
            n = u_strFoldCase(out, 64, in.data(), static_cast<int32_t>(in.size()),
                              IsTurkic(language) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I
                                                 : U_FOLD_CASE_DEFAULT,
                              &status);
        else if (op == CK_Lower)
            n = u_strToLower(out, 64, in.data(), static_cast<int32_t>(in.size()),
                             CaseLocale(language), &status);
        else
            n = u_strToUpper(out, 64, in.data(), static_cast<int32_t>(in.size()),
                             CaseLocale(language), &status);
        if (U_FAILURE(status)) return CUnicodeString(text);
        std::u16string result(out, n);
        return CUnicodeString(context ? std::u16string_view(result).substr(1)
                                      : std::u16string_view(result));
    }
    CUnicodeString result;
    for (char16_t c : text) {
        if (op == CK_CaseFold)
            result += static_cast<char16_t>(u_foldCase(
                c, IsTurkic(language) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT));
        else if (op == CK_Lower)
            result += MakeLower(c, language, mode);
        else
            result += MakeUpper(c, language, mode);
    }
    return result;
}

CUnicodeSet GetLanguageAlphabet(int16_t language) {
    static std::mutex lock;
    static std::map<int16_t, CUnicodeSet> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(language);
    if (it != cache.end()) return it->second;
    CUnicodeSet alphabet;
    const std::string& locale = LangInfo::Internal::GetLanguageLocale(language);
    if (!locale.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        ULocaleData* data = ulocdata_open(locale.c_str(), &status);
        USet* set = U_SUCCESS(status)
                        ? ulocdata_getExemplarSet(data, nullptr, 0, ULOCDATA_ES_STANDARD, &status)
                        : nullptr;
        if (set && U_SUCCESS(status)) {
            int32_t items = uset_getItemCount(set);
            for (int32_t i = 0; i < items; ++i) {
                UChar32 first, last;
                UErrorCode itemStatus = U_ZERO_ERROR;
                // Strings (multi-letter exemplars) give a length above 0 and are left out.
                if (uset_getItem(set, i, &first, &last, nullptr, 0, &itemStatus) != 0) continue;
                for (UChar32 c = first; c <= last && c <= 0xFFFF; ++c) {
                    char16_t u = static_cast<char16_t>(c);
                    alphabet.Add(u);
                    alphabet.Add(MakeUpper(u, language, 0));
                    alphabet.Add(MakeTitle(u, language, 0));
                }
            }
        }
        if (set) uset_close(set);
        if (data) ulocdata_close(data);
    }
    cache.emplace(language, alphabet);
    return alphabet;
}

}  // namespace UnicodeLangInfo
