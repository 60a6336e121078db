// The grapheme catalog and its lookup tables, generated from its data file at build time.
#include "lumen/VidOvide/graphemes/Grapheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lumen/VidOvide/graphemes/CatalogTables.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/String.h"

namespace {

struct CRow {
    Mrw::CUnicodeString name;
    Mrw::CUnicodeString text;
};

struct CCatalog {
    // Holds a slot for id gaps too, so a row is told by its non-empty name and not by its index
    // being in range.
    std::vector<CRow> rows;  // by id up to the largest; an empty name means no row
    // The keys are views of the generated tables, which never move.
    std::vector<std::pair<std::u16string_view, int>> texts;
    std::vector<std::pair<std::string_view, int>> names;
    std::vector<unsigned long long> defined = std::vector<unsigned long long>(GraphemeIdsCount / 64);
    // The code units that are a text-table key by themselves (the name, text or alias of a row).
    std::vector<unsigned long long> singleKeys = std::vector<unsigned long long>(65536 / 64);
    int last = 0;

    // Word id / 64, bit id % 64: id 70 sets bit 6 of word 1. There is no range check, so callers
    // pass ids below GraphemeIdsCount.
    void Define(int id) { defined[id >> 6] |= 1ULL << (id & 63); }
    bool IsSingleKey(char16_t c) const { return (singleKeys[c >> 6] >> (c & 63)) & 1; }
    CCatalog();
};

// The rows were checked and the key tables sorted when the library was built.
CCatalog::CCatalog() {
    using namespace Lumen::CatalogTables;
    // Takes the last row's id as the largest, so kRows must be in ascending id order or the writes
    // below would run past the vector. With no rows one empty slot remains.
    rows.resize(kRowCount == 0 ? 1 : kRows[kRowCount - 1].id + 1);
    for (int i = 0; i < kRowCount; ++i) {
        const SRow& r = kRows[i];
        rows[r.id].name = Mrw::CUnicodeString(Units(r.name, r.nameLength));
        rows[r.id].text = Mrw::CUnicodeString(Units(r.text, r.textLength));
        Define(r.id);
        last = std::max(last, r.id);
    }
    texts.reserve(kTextCount);
    for (int i = 0; i < kTextCount; ++i) {
        texts.emplace_back(Units(kTexts[i].start, kTexts[i].length), kTexts[i].id);
        // Filled from the same entries as texts, so a set bit means that Search finds this unit in
        // the text table. HasNamedGrapheme and GetGraphemeCharacter rely on that to skip the
        // search.
        if (kTexts[i].length == 1) {
            const char16_t c = kUnits[kTexts[i].start];
            singleKeys[c >> 6] |= 1ULL << (c & 63);
        }
    }
    names.reserve(kNameCount);
    for (int i = 0; i < kNameCount; ++i) names.emplace_back(NameBytes(kNames[i]), kNames[i].id);
    // These ids and the ideographs below are defined without touching rows, so code that reads
    // rows[id] must first rule them out.
    for (int id = FirstUserGrapheme; id <= LastUserGrapheme; ++id) Define(id);
    // Marks 65536 + 0x4E00 = 85504 up to 65536 + 0x9FFF = 106495.
    for (int c = 0x4E00; c <= 0x9FFF; ++c) Define(FirstCharacterGrapheme + c);
}

const CCatalog& Catalog() {
    // Built once, on the first call, even when several threads arrive together. It is const from
    // then on, so the word pointers and name views handed out stay valid.
    static const CCatalog catalog;
    return catalog;
}

template <class K, class V>
int Search(const std::vector<std::pair<K, int>>& table, V key) {
    // Binary search over the half-open range low..high. The table must be sorted by the same
    // compare used here, since a differently ordered one would miss keys that are present. Ids are
    // not negative, so -1 can mean not found.
    size_t low = 0, high = table.size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        int c = table[middle].first.compare(key);
        if (c == 0) return table[middle].second;
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return -1;
}

template <class S>
bool FindCode(const S& rest, int& id) {
    int value = 0;
    // Text that does not parse leaves id alone, while a parsed but undefined value is stored
    // before the false answer. "14E00" gives 85504, the first ideograph, and true.
    if (!rest.Value(value, 16)) return false;
    id = value;
    return value >= 0 && value < GraphemeIdsCount && IsDefinedGrapheme(value);
}

}  // namespace

bool IsDefinedGrapheme(int id) noexcept {
    // Must come before the shift, because a negative or too large id would index outside the bit
    // words.
    if (id < 0 || id >= GraphemeIdsCount) return false;
    return (Catalog().defined[id >> 6] >> (id & 63)) & 1;
}

const unsigned long long* DefinedGraphemeWords() noexcept { return Catalog().defined.data(); }
const unsigned long long* SingleKeyUnitWords() noexcept { return Catalog().singleKeys.data(); }
int LastCatalogGrapheme() noexcept { return Catalog().last; }

bool FindGraphemeByName(const char* name, int& id) {
    if (name == nullptr) return false;
    // std::string compares char as unsigned bytes through char_traits<char>::compare (memcmp).
    int found = Search(Catalog().names, std::string_view(name));
    // The table is asked before the code form, so a catalog alias that itself began with "G+"
    // would win over the number.
    if (found >= 0) {
        id = found;
        return true;
    }
    if (name[0] == 'G' && name[1] == '+') return FindCode(Mrw::CString(name + 2), id);
    return false;
}

int GetGraphemeByName(const char* name) {
    int id = 0;
    if (!FindGraphemeByName(name, id))
        Mrw::GenerateInternalError(0, u"unknown grapheme name",
                                   Mrw::FromWindows1251(name ? name : ""), __FILE__, __LINE__);
    return id;
}

bool FindGraphemeByText(const char16_t* text, int& id) {
    if (text == nullptr) return false;
    std::u16string_view key(text);
    int found = Search(Catalog().texts, key);
    if (found >= 0) {
        id = found;
        return true;
    }
    // The length test protects key[1] and sends a lone "G" on to the single-unit case below.
    if (key.size() >= 2 && key[0] == u'G' && key[1] == u'+')
        return FindCode(Mrw::CUnicodeString(key.substr(2)), id);
    // Reached only when the unit is no key of the table. U+4E00 gives 85504 and true; a unit
    // outside the ideographs still stores 65536 + c in id but answers false.
    if (key.size() == 1) {
        id = FirstCharacterGrapheme + key[0];
        return IsDefinedGrapheme(id);
    }
    return false;
}

int GetGraphemeByText(const char16_t* text) {
    int id = 0;
    if (!FindGraphemeByText(text, id))
        Mrw::GenerateInternalError(0, u"unknown grapheme text", Mrw::CUnicodeString(text), __FILE__,
                                   __LINE__);
    return id;
}

Mrw::CUnicodeString FormatGraphemeCode(int id) {
    char buffer[16];
    // Five digits are a minimum, not a limit: 63 gives "G+0003F". Even eight digits need 11 bytes
    // with the terminator, so the buffer cannot overflow.
    std::snprintf(buffer, sizeof buffer, "G+%05X", static_cast<unsigned>(id));
    return Mrw::CUnicodeString::FromAscii(buffer);
}

Mrw::CUnicodeString MakeCharacterString(char16_t c) {
    MRW_ASSERT(c != 0);
    return Mrw::CUnicodeString(c);
}

Mrw::CUnicodeString GetGraphemeName(int id) {
    if (!IsDefinedGrapheme(id)) MRW_INTERNAL_ERROR();
    const CCatalog& catalog = Catalog();
    // The id test has to come first: rows ends at the largest row id, and a user or character id
    // could lie past it. Below FirstUserGrapheme a defined id always has a slot, since the row
    // loop is what defines it. User grapheme 0x4000 falls through to "G+04000".
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) return catalog.rows[id].name;
    return FormatGraphemeCode(id);
}

Mrw::CUnicodeString GetGraphemeText(int id) {
    if (!IsDefinedGrapheme(id)) MRW_INTERNAL_ERROR();
    const CCatalog& catalog = Catalog();
    // The name decides whether there is a row, so a row whose text is empty returns that empty
    // text and not the code.
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) return catalog.rows[id].text;
    if (id >= FirstCharacterGrapheme) {
        Mrw::CUnicodeString one = MakeCharacterString(static_cast<char16_t>(id - FirstCharacterGrapheme));
        // Looks the character up again to keep texts unambiguous. If U+4E00 were a key of a
        // catalog row, the lookup would give that row's id, and 85504 would get the text
        // "G+14E00", which leads back to it.
        if (GetGraphemeByText(one) == id) return one;
    }
    return FormatGraphemeCode(id);
}

bool HasNamedGrapheme(int id) {
    // Leaves an offset of 0 to 65535, so the cast loses nothing. Whether id is defined is not
    // asked: a character id outside the ideographs can have a named grapheme too.
    if (id < FirstCharacterGrapheme || id >= GraphemeIdsCount) return false;
    const char16_t c = static_cast<char16_t>(id - FirstCharacterGrapheme);
    // A single-unit key of the text table always names a catalog row.
    return c != 0 && Catalog().IsSingleKey(c);
}

bool GetGraphemeCharacter(int id, char16_t& c) noexcept {
    if (!IsDefinedGrapheme(id)) return false;
    const CCatalog& catalog = Catalog();
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) {
        // A longer or empty row text answers false and leaves c as it was.
        if (catalog.rows[id].text.Length() != 1) return false;
        c = catalog.rows[id].text[0];
        return true;
    }
    // What remains below the character range has the code form as its text, which is longer than
    // one unit.
    if (id < FirstCharacterGrapheme) return false;
    // The character itself, unless it belongs to a named grapheme (then the text is the code).
    const char16_t unit = static_cast<char16_t>(id - FirstCharacterGrapheme);
    // Gives the same verdict as the lookup in GetGraphemeText without building a string; the two
    // must change together.
    if (unit == 0 || catalog.IsSingleKey(unit)) return false;
    c = unit;
    return true;
}

bool GetCatalogName(int id, std::u16string_view& name) noexcept {
    if (!IsDefinedGrapheme(id) || id >= FirstUserGrapheme) return false;
    const CCatalog& catalog = Catalog();
    if (catalog.rows[id].name.IsEmpty()) return false;
    // The view is taken from the row inside the static catalog. Taken from the copy that
    // GetGraphemeName returns, it would dangle.
    name = catalog.rows[id].name.View();
    return true;
}

int ToNamedGrapheme(int id) {
    // Other ids come back unchanged, even undefined ones. Past this test the unit is known to be a
    // text key, so the lookup below cannot fail.
    if (!HasNamedGrapheme(id)) return id;
    return GetGraphemeByText(MakeCharacterString(static_cast<char16_t>(id - FirstCharacterGrapheme)));
}
