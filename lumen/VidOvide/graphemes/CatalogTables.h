// The grapheme catalog's lookup tables, generated from data/graphemes/catalog.txt by
// make_catalog_tables.py when the library is built, so that a load reads them as they are.
#pragma once

#include <cstdint>
#include <string_view>

namespace Lumen::CatalogTables {

// A catalog row: its id, and its name and text as ranges of kUnits.
struct SRow {
    int32_t id;
    uint32_t name, nameLength;
    uint32_t text, textLength;
};

// A key (a range of kUnits for a text key, of kNameBytes for a name key) and its grapheme.
struct SKey {
    uint32_t start, length;
    int32_t id;
};

extern const char16_t kUnits[];
extern const unsigned char kNameBytes[];
// Rows in ascending id order.
extern const SRow kRows[];
extern const int kRowCount;
// Text keys (every name, text and further alias of a row) sorted by their code units, and name
// keys (every alias as its Windows-1251 bytes) sorted by unsigned bytes; no key twice.
extern const SKey kTexts[];
extern const int kTextCount;
extern const SKey kNames[];
extern const int kNameCount;

inline std::u16string_view Units(uint32_t start, uint32_t length) { return {kUnits + start, length}; }
inline std::string_view NameBytes(const SKey& key) {
    return {reinterpret_cast<const char*>(kNameBytes) + key.start, key.length};
}

}  // namespace Lumen::CatalogTables
