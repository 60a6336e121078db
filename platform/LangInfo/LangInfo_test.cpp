// Tests of the character tables against ICU and the committed data files.
#include "platform/LangInfo/UnicodeLangInfo.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/LangInfoData.h"
#include "platform/Marrow/Exception.h"

namespace {

using Mrw::CUnicodeString;

// Windows-1251 bytes of a UTF-8 name, as the callers hand names over.
std::string To1251(const std::string& utf8) {
    CUnicodeString u = CUnicodeString::FromUtf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-1251", &status);
    char out[256];
    int32_t n = ucnv_fromUChars(cnv, out, sizeof out, u.Ptr(), u.Length(), &status);
    ucnv_close(cnv);
    EXPECT_TRUE(U_SUCCESS(status)) << utf8;
    return std::string(out, n);
}

std::string DataFile(const char* name) {
    const char* src = std::getenv("LUMEN_SOURCE_DIR");
    EXPECT_NE(src, nullptr) << "LUMEN_SOURCE_DIR is not set";
    return std::string(src ? src : ".") + "/data/langinfo/" + name;
}

struct NameRow {
    std::string name;
    long code;            // -1: resolved through the Unicode name table
    std::string comment;  // the character's Unicode name, "private use", or none
};

std::vector<NameRow> ReadNameFile() {
    std::ifstream in(DataFile("character-names.txt"));
    EXPECT_TRUE(in) << "cannot open character-names.txt";
    std::vector<NameRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || (line[0] == '#' && line.rfind("#\t", 0) != 0)) continue;
        size_t tab = line.find('\t');
        NameRow r{line.substr(0, tab), -1, {}};
        if (tab != std::string::npos) r.code = std::stol(line.substr(tab + 3, 4), nullptr, 16);
        size_t hash = line.find("\t# ");
        if (hash != std::string::npos) r.comment = line.substr(hash + 3);
        rows.push_back(r);
    }
    return rows;
}

TEST(CharacterNames, EveryNameOfTheDataFileResolves) {
    std::vector<NameRow> rows = ReadNameFile();
    ASSERT_GT(rows.size(), 700u);
    for (const NameRow& r : rows) {
        std::string bytes = To1251(r.name);
        char16_t c = 0;
        try {
            c = UnicodeLangInfo::GetCharacter(bytes.c_str());
        } catch (const Mrw::CException& e) {
            ADD_FAILURE() << "name does not resolve: " << r.name << ": " << e.what();
            continue;
        }
        long expected = r.code;
        if (expected < 0) {
            std::string icu;
            for (char ch : r.name) icu += ch == '_' ? ' ' : static_cast<char>(toupper(ch));
            UErrorCode status = U_ZERO_ERROR;
            expected = u_charFromName(U_UNICODE_CHAR_NAME, icu.c_str(), &status);
        }
        EXPECT_EQ(c, expected) << r.name;
        // The comment names the character as ICU's name table does.
        if (r.comment.empty()) continue;
        if (r.comment == "private use") {
            EXPECT_EQ(u_charType(c), U_PRIVATE_USE_CHAR) << r.name;
        } else {
            std::string icu;
            for (char ch : r.comment) icu += static_cast<char>(toupper(ch));
            UErrorCode status = U_ZERO_ERROR;
            EXPECT_EQ(u_charFromName(U_UNICODE_CHAR_NAME, icu.c_str(), &status), c)
                << r.name << " # " << r.comment;
        }
    }
}

TEST(CharacterNames, KnownCodePoints) {
    struct Case {
        const char* utf8;
        char16_t code;
    } cases[] = {
        {"black_up-pointing_triangle", 0x25B2}, {"check_mark", 0x2713}, {"diamonds", 0x2666},
        {"a", u'a'}, {"--", 0x2014}, {"<<", 0xAB}, {"\"1", 0x201E}, {"blt", 0x2022},
        {"blt1", 0xB7}, {"TM", 0x2122}, {"A`", 0xC0}, {"A/", 0xC1}, {"Ao", 0xC5}, {"C,", 0xC7},
        {"Cv", 0x10C}, {"a,", 0x105}, {"l1", 0x142}, {"O\"", 0x150}, {"i.", 0x131},
        {"I.", 0x130}, {"_Ж", 0x416}, {"_ж", 0x436}, {"_Е:", 0x401}, {"_еу", 0x454},
        {"_I:", 0x407}, {"Alpha", 0x391}, {"sigma1", 0x3C2}, {"Sigma", 0x3A3}, {"omega", 0x3C9},
        {"alef", 0x5D0}, {"tav", 0x5EA}, {"2vav", 0x5F0}, {"ar_A", 0x531}, {"ar_f", 0x586},
        {"ar_ev", 0x587}, {"th_5", 0xE55}, {"нм", 0x2116}, {"SPACE", 0x20},
        // The data file's comments also begin with "#"; the name "#" must not be taken for one.
        {"#", u'#'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeLangInfo::GetCharacter(To1251(c.utf8).c_str()), c.code) << c.utf8;
}

TEST(CharacterNames, SpecialsAreDistinctPrivateUse) {
    char16_t unknown = UnicodeLangInfo::GetCharacter("UNKNOWN");
    char16_t carry = UnicodeLangInfo::GetCharacter("CARRY");
    char16_t newLine = UnicodeLangInfo::GetCharacter("NewLine");
    for (char16_t c : {unknown, carry, newLine}) {
        EXPECT_EQ(u_charType(c), U_PRIVATE_USE_CHAR);
        EXPECT_TRUE(UnicodeLangInfo::AssignedCharacters.Has(c));
        EXPECT_TRUE(UnicodeLangInfo::GraphicalCharacters.Has(c));
    }
    EXPECT_NE(unknown, carry);
    EXPECT_NE(carry, newLine);
    EXPECT_NE(unknown, newLine);
}

TEST(CharacterNames, UnknownOrNullNameIsAnInternalErrorNamingIt) {
    try {
        UnicodeLangInfo::MakeSetFromNames("a b no_such_name c");
        FAIL() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_name"), std::string::npos) << e.what();
    }
    EXPECT_THROW(UnicodeLangInfo::GetCharacter("_"  "\x98"), Mrw::CInternalError);  // unmapped byte
    EXPECT_THROW(UnicodeLangInfo::GetCharacter(nullptr), Mrw::CInternalError);
    EXPECT_THROW(UnicodeLangInfo::MakeStringFromNames(nullptr), Mrw::CInternalError);
    EXPECT_THROW(UnicodeLangInfo::GetCharacter("a "), Mrw::CInternalError);
}

TEST(NameLists, WhiteSpaceOrderAndSets) {
    using namespace UnicodeLangInfo;
    EXPECT_EQ(MakeStringFromNames(" \" . . .  "), CUnicodeString(u"\"..."));
    EXPECT_EQ(MakeStringFromNames("( SPACE )"), CUnicodeString(u"( )"));
    EXPECT_EQ(MakeStringFromNames("( # +- #"), CUnicodeString(u"(#\u00B1#"));
    EXPECT_EQ(MakeStringFromNames("\t\n"), CUnicodeString());
    EXPECT_EQ(MakeStringFromNames(To1251("_м / _с _е _к").c_str()), CUnicodeString(u"м/сек"));
    EXPECT_TRUE(MakeSetFromNames("").IsEmpty());
    EXPECT_EQ(MakeSetFromNames(" , .  _ \"1 "), MakeSetFromNames(", . _ \"1"));
    Mrw::CUnicodeSet e = MakeSetFromNames(To1251("_е e").c_str());
    EXPECT_EQ(e.Count(), 2);
    EXPECT_TRUE(e.Has(u'e'));
    EXPECT_TRUE(e.Has(u'е'));
    EXPECT_EQ(NamesUnicodeStr(MakeSetFromNames("b a blt")), CUnicodeString(u"a b blt"));
}

TEST(Cases, CodePointsOfEveryPlane) {
    using namespace UnicodeLangInfo;
    EXPECT_EQ(GetCodePointCase(0x10428), CC_Lower);  // Deseret small long i
    EXPECT_EQ(GetCodePointCase(0x1D400), CC_Upper);  // mathematical bold capital A
    EXPECT_EQ(GetCodePointCase(0x1F600), CC_Undefined);
    EXPECT_EQ(GetCodePointCase(u'a'), CC_Lower);
    EXPECT_EQ(GetCodePointCase(0x110000), CC_Undefined);
    EXPECT_EQ(GetCodePointCase(0xFFFFFFFF), CC_Undefined);
}

TEST(Cases, MatchIcuOverTheBmpForEnglish) {
    using namespace UnicodeLangInfo;
    int16_t en = LangInfo::GetLanguageId("EnglishUnitedStates");
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        char16_t u = static_cast<char16_t>(c);
        int8_t t = u_charType(c);
        TCharacterCase expected = t == U_LOWERCASE_LETTER   ? CC_Lower
                                  : t == U_UPPERCASE_LETTER ? CC_Upper
                                  : t == U_TITLECASE_LETTER ? CC_Title
                                                            : CC_Undefined;
        ASSERT_EQ(GetCharacterCase(u), expected) << c;
        ASSERT_EQ(LowercaseLetters.Has(u), expected == CC_Lower) << c;
        ASSERT_EQ(UppercaseLetters.Has(u), expected == CC_Upper) << c;
        ASSERT_EQ(TitlecaseLetters.Has(u), expected == CC_Title) << c;
        ASSERT_EQ(Letters.Has(u), u_isalpha(c) != 0) << c;
        bool assigned = t != U_UNASSIGNED && t != U_SURROGATE && t != U_PRIVATE_USE_CHAR;
        if (t != U_PRIVATE_USE_CHAR) {
            ASSERT_EQ(AssignedCharacters.Has(u), assigned) << c;
            ASSERT_EQ(UndefinedCaseCharacters.Has(u), assigned && expected == CC_Undefined) << c;
            ASSERT_EQ(GraphicalCharacters.Has(u), assigned && u_isgraph(c)) << c;
        } else {
            // Private use is assigned only for the special characters: those of E000..E0FF that
            // the name table names.
            const bool special =
                c >= 0xE000 && c <= 0xE0FF &&
                !NamesUnicodeStr(Mrw::CUnicodeSet(Mrw::CUnicodeString(std::u16string(1, u))))
                     .View()
                     .starts_with(u"U+");
            ASSERT_EQ(AssignedCharacters.Has(u), special) << c;
            ASSERT_EQ(GraphicalCharacters.Has(u), special) << c;
            ASSERT_EQ(UndefinedCaseCharacters.Has(u), special) << c;
        }
        if (c == 0x3A3) continue;  // capital sigma: checked with the word positions below
        for (int mode = 0; mode < 4; ++mode) {
            ASSERT_EQ(MakeLower(u, en, mode), u_tolower(c)) << c;
            ASSERT_EQ(MakeUpper(u, en, mode), u_toupper(c)) << c;
            ASSERT_EQ(MakeTitle(u, en, mode), u_totitle(c)) << c;
        }
    }
}

TEST(Cases, LanguageAndPositionRules) {
    using namespace UnicodeLangInfo;
    int16_t tr = LangInfo::GetLanguageId("Turkish");
    int16_t en = LangInfo::GetLanguageId("English");
    EXPECT_EQ(MakeUpper(u'i', tr, 0), 0x130);
    EXPECT_EQ(MakeLower(u'I', tr, 0), 0x131);
    EXPECT_EQ(MakeUpper(u'i', en, 0), u'I');
    EXPECT_FALSE(AreCaseInsensitiveEqual(u'i', u'I', tr, 0));
    EXPECT_TRUE(AreCaseInsensitiveEqual(u'i', u'I', en, 0));
    EXPECT_TRUE(AreCaseInsensitiveEqual(u'ǅ', u'ǆ', en, 0));
    EXPECT_FALSE(AreCaseInsensitiveEqual(u'a', u'b', en, 3));
    EXPECT_EQ(MakeLower(0x3A3, en, 2), 0x3C2);  // last letter of a longer word
    EXPECT_EQ(MakeLower(0x3A3, en, 3), 0x3C3);  // a one-letter word
    EXPECT_EQ(MakeLower(0x3A3, en, 0), 0x3C3);
    EXPECT_EQ(MakeUpper(u'a', -5, 0), u'A');  // an invalid language uses the general rules
}

TEST(Cases, ConversionKinds) {
    using namespace UnicodeLangInfo;
    int16_t de = LangInfo::GetLanguageId("German");
    int16_t tr = LangInfo::GetLanguageId("Turkish");
    struct Case {
        int kind;
        char16_t ch;
        int16_t language;
        int mode;
        const char16_t* expected;
    } cases[] = {
        {CK_Upper | CK_Full, u'ß', de, 0, u"SS"},
        {CK_Upper, u'ß', de, 0, u"ß"},
        {CK_CaseFold | CK_Full, u'ß', de, 0, u"ss"},
        {CK_Lower, u'A', de, 0, u"a"},
        {CK_Compatibility, u'ﬁ', de, 0, u"fi"},
        {CK_Compatibility | CK_Upper, u'ﬁ', de, 0, u"FI"},
        {CK_Lower | CK_Full, 0x130, de, 0, u"i\u0307"},
        {CK_Lower | CK_Full, 0x130, tr, 0, u"i"},
        {CK_Lower | CK_Full, 0x3A3, de, 2, u"\u03C2"},
        {CK_Lower | CK_Full, 0x3A3, de, 3, u"\u03C3"},
        {3, u'a', de, 0, u""},
        {16, u'a', de, 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertCharacter(c.kind, c.ch, c.language, c.mode), CUnicodeString(c.expected))
            << "kind " << c.kind << " char " << int(c.ch);
}

TEST(Scripts, RangesAreIcuBlocks) {
    // Every code point lies in the range of its block.
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        const int block = ublock_getCode(c);
        if (block <= UBLOCK_NO_BLOCK) continue;
        ASSERT_TRUE(LangInfo::IsValidUnicodeScript(block)) << c;
        char16_t first, last;
        LangInfo::GetUnicodeScriptSymbolsRange(block, first, last);
        ASSERT_TRUE(c >= first && c <= last) << c;
    }
    int valid = 0;
    for (int s = 0; s < LangInfo::scriptsCount; ++s) {
        if (!LangInfo::IsValidUnicodeScript(s)) continue;
        ++valid;
        char16_t first, last;
        LangInfo::GetUnicodeScriptSymbolsRange(s, first, last);
        ASSERT_LE(first, last);
        EXPECT_EQ(ublock_getCode(first), s);
        EXPECT_EQ(ublock_getCode(last), s);
        if (first > 0) {
            EXPECT_NE(ublock_getCode(first - 1), s);
        }
        if (last < 0xFFFF) {
            EXPECT_NE(ublock_getCode(last + 1), s);
        }
        std::string name = LangInfo::GetUnicodeScriptName(s).ToUtf8();
        EXPECT_EQ(LangInfo::GetUnicodeScript(name.c_str()), s) << name;
    }
    EXPECT_GT(valid, 150);
    EXPECT_FALSE(LangInfo::IsValidUnicodeScript(UBLOCK_NO_BLOCK));
    EXPECT_FALSE(LangInfo::IsValidUnicodeScript(UBLOCK_GOTHIC));  // outside the BMP
    EXPECT_FALSE(LangInfo::IsValidUnicodeScript(-1));
    EXPECT_FALSE(LangInfo::IsValidUnicodeScript(LangInfo::scriptsCount));
    char16_t f, l;
    EXPECT_THROW(LangInfo::GetUnicodeScriptSymbolsRange(-1, f, l), Mrw::CInternalError);
}

TEST(Scripts, CjkNames) {
    struct Case {
        const char* name;
        char16_t first, last;
    } cases[] = {
        {"CJKUnifiedIdeographs", 0x4E00, 0x9FFF}, {"CJKUnifiedIdeographsExtensionA", 0x3400, 0x4DBF},
        {"CJKCompatibilityIdeographs", 0xF900, 0xFAFF}, {"Kanbun", 0x3190, 0x319F},
        {"CJKRadicalsSupplement", 0x2E80, 0x2EFF}, {"KangxiRadicals", 0x2F00, 0x2FDF},
        {"IdeographicDescriptionCharacters", 0x2FF0, 0x2FFF}, {"Bopomofo", 0x3100, 0x312F},
        {"Hiragana", 0x3040, 0x309F}, {"Katakana", 0x30A0, 0x30FF},
        {"HangulSyllables", 0xAC00, 0xD7AF}, {"HangulJamo", 0x1100, 0x11FF},
        {"HangulCompatibilityJamo", 0x3130, 0x318F},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LangInfo::IsValidUnicodeScriptName(c.name)) << c.name;
        char16_t first, last;
        LangInfo::GetUnicodeScriptSymbolsRange(LangInfo::GetUnicodeScript(c.name), first, last);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
    EXPECT_EQ(LangInfo::GetExternalUnicodeScriptName(LangInfo::GetUnicodeScript("HangulJamo")),
              CUnicodeString(u"Hangul Jamo"));
    EXPECT_FALSE(LangInfo::IsValidUnicodeScriptName("Klingon"));
    EXPECT_EQ(LangInfo::GetUnicodeScript(nullptr), -1);
}

TEST(Languages, IdsAreStable) {
    // Ids are stored in user data; they must not move.
    struct Case {
        const char* name;
        int16_t id;
    } cases[] = {{"English", 1}, {"EnglishUnitedStates", 2}, {"EnglishUnitedKingdom", 3},
                 {"Russian", 10}, {"German", 20}, {"French", 21}, {"Thai", 53}, {"User", 300}};
    for (const Case& c : cases) {
        EXPECT_EQ(LangInfo::GetLanguageId(c.name), c.id) << c.name;
        EXPECT_EQ(LangInfo::GetLanguageName(c.id).ToUtf8(), c.name);
    }
    EXPECT_EQ(LangInfo::languagesCount, 301);
}

TEST(Languages, EveryNameOfTheDataFileAndFamilies) {
    std::ifstream in(DataFile("languages.txt"));
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        std::string name = line.substr(line.find('\t') + 1);
        std::string primary = name.substr(name.find('\t') + 1);
        name = name.substr(0, name.find('\t'));
        primary = primary.substr(0, primary.find('\t'));
        int16_t id = LangInfo::GetLanguageId(name.c_str());
        ASSERT_TRUE(LangInfo::IsValidLanguageId(id)) << name;
        EXPECT_LT(id, 320);
        EXPECT_EQ(LangInfo::GetPrimaryLanguage(id), LangInfo::GetLanguageId(primary.c_str()));
        EXPECT_FALSE(LangInfo::GetExternalLanguageName(id).IsEmpty());
        EXPECT_TRUE(UnicodeLangInfo::IsValidLanguageName(CUnicodeString::FromUtf8(name)));
    }
    EXPECT_GT(rows, 40);
    int16_t english = LangInfo::GetLanguageId("English");
    for (const char* v : {"EnglishAustralian", "EnglishCanadian", "EnglishNewZealand",
                          "EnglishSouthAfrica", "EnglishUnitedStates", "EnglishUnitedKingdom"})
        EXPECT_EQ(LangInfo::GetPrimaryLanguage(LangInfo::GetLanguageId(v)), english) << v;
    EXPECT_NE(LangInfo::GetPrimaryLanguage(LangInfo::GetLanguageId("Ukrainian")),
              LangInfo::GetLanguageId("Russian"));
}

TEST(Languages, InvalidNamesAndIds) {
    EXPECT_EQ(LangInfo::GetLanguageId("Klingon"), -1);
    EXPECT_EQ(LangInfo::GetLanguageId(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(LangInfo::GetLanguageId("english"), -1);
    EXPECT_FALSE(LangInfo::IsValidLanguageName("@English"));
    for (int id : {-1, 0, 8, 299, 301, 320, 32767}) {
        EXPECT_FALSE(LangInfo::IsValidLanguageId(id)) << id;
        EXPECT_EQ(LangInfo::GetPrimaryLanguage(static_cast<int16_t>(id)), -1);
        EXPECT_TRUE(LangInfo::GetLanguageName(static_cast<int16_t>(id)).IsEmpty());
        EXPECT_TRUE(UnicodeLangInfo::GetLanguageAlphabet(static_cast<int16_t>(id)).IsEmpty());
    }
}

TEST(Languages, UserDefaultComesFromTheSetting) {
    unsetenv("LUMEN_USER_LANGUAGE");
    EXPECT_EQ(LangInfo::GetUserDefaultLanguage(), LangInfo::GetLanguageId("EnglishUnitedStates"));
    setenv("LUMEN_USER_LANGUAGE", "EnglishCanadian", 1);
    EXPECT_EQ(LangInfo::GetUserDefaultLanguage(), LangInfo::GetLanguageId("EnglishCanadian"));
    setenv("LUMEN_USER_LANGUAGE", "Klingon", 1);
    EXPECT_EQ(LangInfo::GetUserDefaultLanguage(), LangInfo::GetLanguageId("EnglishUnitedStates"));
    unsetenv("LUMEN_USER_LANGUAGE");
}

TEST(Languages, AlphabetsFromExemplars) {
    using UnicodeLangInfo::GetLanguageAlphabet;
    Mrw::CUnicodeSet latin(CUnicodeString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(GetLanguageAlphabet(LangInfo::GetLanguageId("English")), latin);
    Mrw::CUnicodeSet ru = GetLanguageAlphabet(LangInfo::GetLanguageId("Russian"));
    EXPECT_TRUE(ru.Has(u'ё') && ru.Has(u'Ё') && ru.Has(u'я') && ru.Has(u'Я'));
    EXPECT_FALSE(ru.Has(u'a'));
    Mrw::CUnicodeSet tr = GetLanguageAlphabet(LangInfo::GetLanguageId("Turkish"));
    EXPECT_TRUE(tr.Has(0x130) && tr.Has(0x131) && tr.Has(u'ğ') && tr.Has(u'Ğ'));
    EXPECT_FALSE(GetLanguageAlphabet(LangInfo::GetLanguageId("Thai")).IsEmpty());
    EXPECT_TRUE(GetLanguageAlphabet(LangInfo::GetLanguageId("User")).IsEmpty());
}

}  // namespace

namespace {

// The script of every language with a locale is the script ICU's likely subtags give its
// locale; a language without a locale, and an invalid id, have none.
TEST(Languages, ScriptsAreThoseOfIcuLikelySubtags) {
    int checked = 0;
    for (int id = 0; id < LangInfo::languagesCount; ++id) {
        if (!LangInfo::IsValidLanguageId(id)) {
            EXPECT_TRUE(LangInfo::GetLanguageScript(int16_t(id)).empty()) << id;
            continue;
        }
        const std::string locale = LangInfo::Internal::GetLanguageLocale(int16_t(id));
        if (locale.empty()) {
            EXPECT_TRUE(LangInfo::GetLanguageScript(int16_t(id)).empty()) << id;
            continue;
        }
        char full[ULOC_FULLNAME_CAPACITY];
        UErrorCode status = U_ZERO_ERROR;
        uloc_addLikelySubtags(locale.c_str(), full, sizeof full, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
        char script[ULOC_SCRIPT_CAPACITY];
        uloc_getScript(full, script, sizeof script, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
        EXPECT_EQ(LangInfo::GetLanguageScript(int16_t(id)), std::string(script)) << locale;
        ++checked;
    }
    EXPECT_GE(checked, 40);
    EXPECT_EQ(LangInfo::GetLanguageScript(LangInfo::GetLanguageId("Russian")), "Cyrl");
    EXPECT_EQ(LangInfo::GetLanguageScript(LangInfo::GetLanguageId("SerbianLatin")), "Latn");
    EXPECT_EQ(LangInfo::GetLanguageScript(LangInfo::GetLanguageId("Hebrew")), "Hebr");
    EXPECT_TRUE(LangInfo::GetLanguageScript(-1).empty());
    EXPECT_TRUE(LangInfo::GetLanguageScript(10000).empty());
}

}  // namespace
