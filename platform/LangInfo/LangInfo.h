// Languages and Unicode scripts of the character tables: ids, names, families and block ranges.
//
// Languages come from the table data/langinfo/languages.txt, compiled into the library; ids are
// 16-bit, below 320, and never depend on the machine or on who runs the program. Scripts are the
// Unicode blocks of the Basic Multilingual Plane as ICU knows them, indexed by ICU's block code.
// Every function is thread-safe; the tables are built once, on first use.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Marrow/UnicodeString.h"

namespace LangInfo {

// One above the highest language id; ids in 0..languagesCount-1 may still be invalid (gaps).
extern const int languagesCount;

// The id of a language name ("EnglishUnitedStates", "Thai", "User"; 8-bit text, compared
// exactly), or -1 when the name is unknown or null.
int16_t GetLanguageId(const char* name);
int16_t GetLanguageId(const Mrw::CUnicodeString& name);
bool IsValidLanguageName(const char* name);
bool IsValidLanguageName(const Mrw::CUnicodeString& name);
bool IsValidLanguageId(int id);
// The name as callers write it; empty for an invalid id.
Mrw::CUnicodeString GetLanguageName(int16_t id);
// The name shown outside the program ("English (United States)"); empty for an invalid id.
Mrw::CUnicodeString GetExternalLanguageName(int16_t id);
// The id of the head of the language's family (a head is its own primary); -1 for an invalid id.
int16_t GetPrimaryLanguage(int16_t id);
// The script the language is written in, as its ISO 15924 code ("Latn", "Cyrl"): ICU's script
// of the language's locale, the first one for a locale written in several; empty for an
// invalid id and for a language without a locale.
std::string_view GetLanguageScript(int16_t id);
// The language named by the environment variable LUMEN_USER_LANGUAGE, else (unset or unknown)
// "EnglishUnitedStates". Never the process locale.
int16_t GetUserDefaultLanguage();

// The number of script indices (ICU block codes); an index is usable when IsValidUnicodeScript.
extern const int scriptsCount;

// True for a block that lies in the Basic Multilingual Plane.
bool IsValidUnicodeScript(int script);
// Names are the Unicode block names without separators ("CJKUnifiedIdeographs", "HangulJamo").
bool IsValidUnicodeScriptName(const char* name);
// The index of a script name, or -1 when it is not a valid name.
int GetUnicodeScript(const char* name);
// The first and last code unit of a valid script; an invalid index is an internal error.
void GetUnicodeScriptSymbolsRange(int script, char16_t& first, char16_t& last);
// The script name as GetUnicodeScript takes it; empty for an invalid index.
Mrw::CUnicodeString GetUnicodeScriptName(int script);
// The Unicode block name with spaces ("CJK Unified Ideographs"); empty for an invalid index.
Mrw::CUnicodeString GetExternalUnicodeScriptName(int script);

}  // namespace LangInfo
