// The data files of data/graphemes as compiled into the library, and a reader of their lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace Lumen::GraphemeData {

extern const unsigned char kData_catalog[];
extern const std::size_t kData_catalogSize;
extern const unsigned char kData_translations[];
extern const std::size_t kData_translationsSize;
extern const unsigned char kData_grid_accents[];
extern const std::size_t kData_grid_accentsSize;
extern const unsigned char kData_letter_accents[];
extern const std::size_t kData_letter_accentsSize;
extern const unsigned char kData_accent_marks[];
extern const std::size_t kData_accent_marksSize;
extern const unsigned char kData_accent_confusions[];
extern const std::size_t kData_accent_confusionsSize;

inline std::string_view View(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The tab-separated fields of every line of a data file, skipping blank lines and comments:
// lines that start with '#' other than "#" and a tab (a row of the name "#"). The views point
// into text.
std::vector<std::vector<std::string_view>> SplitDataLines(std::string_view text);

// "U+XXXX U+YYYY" as UTF-16 text; false on anything else (empty, junk, a value above U+FFFF).
bool ParseCodePoints(std::string_view field, std::u16string& out);

}  // namespace Lumen::GraphemeData

namespace Lumen::GraphemeData {
// The grapheme of a name written in UTF-8 in a data file (looked up as its Windows-1251 bytes,
// as the recognizer's own names are), or -1 when it is unknown or not Windows-1251.
int GraphemeOfDataName(std::string_view utf8);
// A character field: "U+XXXX", else a character name of the character tables (an unknown name
// is an internal error there).
char16_t CharacterOfDataField(std::string_view field);
}  // namespace Lumen::GraphemeData
