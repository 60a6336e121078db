// The data files of the character tables as compiled into the library, and what the two halves
// of the library share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace LangInfo::Internal {

// The bytes of data/langinfo/character-names.txt and data/langinfo/languages.txt, generated at
// build time from those files (LangInfoData.cpp in the build folder).
extern const unsigned char kCharacterNames[];
extern const size_t kCharacterNamesSize;
extern const unsigned char kLanguages[];
extern const size_t kLanguagesSize;

inline std::string_view CharacterNamesText() {
    return {reinterpret_cast<const char*>(kCharacterNames), kCharacterNamesSize};
}
inline std::string_view LanguagesText() {
    return {reinterpret_cast<const char*>(kLanguages), kLanguagesSize};
}

// The ICU locale of a language ("tr", "en_US"), empty for none or an invalid id. The reference
// lives as long as the process (the table is built once and never changed).
const std::string& GetLanguageLocale(int16_t id);

}  // namespace LangInfo::Internal
