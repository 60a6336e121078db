// Characters of the character tables: names, name lists, cases, letter sets, conversions and the
// alphabets of languages.
//
// Character names come from data/langinfo/character-names.txt (compiled into the library; see
// data/langinfo/README.md for the notations). Name lists are 8-bit Windows-1251 text, names
// separated by white space. A name that does not resolve is an internal error that carries the
// name. Characters are UTF-16 code units of the Basic Multilingual Plane. Every function is
// thread-safe; tables are built once, on first use.
#pragma once

#include <cstdint>

#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace UnicodeLangInfo {

using LangInfo::GetExternalLanguageName;
using LangInfo::GetExternalUnicodeScriptName;
using LangInfo::GetLanguageId;
using LangInfo::GetLanguageName;
using LangInfo::IsValidLanguageName;

// The character of one name. A null or unknown name is an internal error.
char16_t GetCharacter(const char* name);
// The characters of the names in list order, one per name. Null is an internal error; an empty
// or blank list gives the empty string.
Mrw::CUnicodeString MakeStringFromNames(const char* names);
// The set of the characters of the names. Null is an internal error; a blank list gives the
// empty set.
Mrw::CUnicodeSet MakeSetFromNames(const char* names);
// A readable text of a set: the name of each member in ascending order (the first name the table
// gives it, else "U+XXXX"), separated by single spaces.
Mrw::CUnicodeString NamesUnicodeStr(const Mrw::CUnicodeSet& set);

// The letter case of a character, by its Unicode general category.
enum TCharacterCase { CC_Undefined = 0, CC_Lower = 1, CC_Upper = 2, CC_Title = 3 };
TCharacterCase GetCharacterCase(char16_t ch);
// The same for any code point, the planes beyond the BMP included; CC_Undefined for a value
// that is no code point.
TCharacterCase GetCodePointCase(char32_t codePoint);

// Case mappings of one character for a language and a position mode: bit 0 (1) the character
// starts a word, bit 1 (2) it ends one. Turkish and Azerbaijani map dotted and dotless i as their
// languages write them; a capital sigma that ends a word of two or more letters (mode 2) lowers to
// the final sigma. Other characters follow the simple Unicode mappings. An invalid language id
// uses the language-independent rules.
char16_t MakeLower(char16_t ch, int16_t language, int mode);
char16_t MakeUpper(char16_t ch, int16_t language, int mode);
char16_t MakeTitle(char16_t ch, int16_t language, int mode);
// True when the two characters are equal or become equal under MakeLower or MakeUpper.
bool AreCaseInsensitiveEqual(char16_t a, char16_t b, int16_t language, int mode);

// Conversion kinds of ConvertCharacter, combined as bits.
enum TConversionKind {
    CK_CaseFold = 0,       // low bits 0: case folding
    CK_Lower = 1,          // low bits 1: to lower case
    CK_Upper = 2,          // low bits 2: to upper case (low bits 3 is no conversion: empty result)
    CK_Full = 4,           // full mappings, which may give several characters ("ß" to "SS")
    CK_Compatibility = 8,  // compatibility decomposition first (ligature "ﬁ" to "fi")
};
// The text that ch becomes under the conversion kind (0..15) for a language and position mode
// (as MakeLower). A kind with both low bits set, or outside 0..15, gives the empty string.
Mrw::CUnicodeString ConvertCharacter(int kind, char16_t ch, int16_t language, int mode);

// Predefined sets over the Basic Multilingual Plane, by Unicode general category: letters (L*),
// lower-case (Ll), upper-case (Lu), title-case (Lt); characters without case are the assigned
// characters that are none of the three; assigned characters are all but unassigned, surrogate
// and private-use code points, plus the special characters of the name table; graphical
// characters are those ICU calls graphic (u_isgraph), private use again limited to the specials.
extern const Mrw::CUnicodeSet& Letters;
extern const Mrw::CUnicodeSet& LowercaseLetters;
extern const Mrw::CUnicodeSet& UppercaseLetters;
extern const Mrw::CUnicodeSet& TitlecaseLetters;
extern const Mrw::CUnicodeSet& UndefinedCaseCharacters;
extern const Mrw::CUnicodeSet& AssignedCharacters;
extern const Mrw::CUnicodeSet& GraphicalCharacters;

// The letters of a language: ICU's standard exemplar characters of the language's locale with
// their upper- and title-case forms. Empty for a language without a locale and for an invalid id.
Mrw::CUnicodeSet GetLanguageAlphabet(int16_t language);

}  // namespace UnicodeLangInfo
