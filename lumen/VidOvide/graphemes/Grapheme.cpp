// The grapheme catalog read from its data file, and its lookup tables.
#include "lumen/VidOvide/graphemes/Grapheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeData.h"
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
    std::vector<CRow> rows;  // by id up to the largest; an empty name means no row
    // The keys are views of the rows and of the alias texts below, which never move.
    std::vector<std::pair<std::u16string_view, int>> texts;
    std::vector<std::pair<std::string_view, int>> names;
    std::deque<std::u16string> aliasTexts;
    std::deque<std::string> aliasBytes;
    std::vector<unsigned long long> defined = std::vector<unsigned long long>(GraphemeIdsCount / 64);
    // The code units that are a text-table key by themselves (the name, text or alias of a row).
    std::vector<unsigned long long> singleKeys = std::vector<unsigned long long>(65536 / 64);
    int last = 0;

    void Define(int id) { defined[id >> 6] |= 1ULL << (id & 63); }
    bool IsSingleKey(char16_t c) const { return (singleKeys[c >> 6] >> (c & 63)) & 1; }
    CCatalog();
};

[[noreturn]] void BadRow(std::string_view line, const char* what) {
    Mrw::GenerateInternalError(0, Mrw::CUnicodeString::FromUtf8(what),
                               Mrw::CUnicodeString::FromUtf8(line), __FILE__, __LINE__);
}

template <class K>
void SortUnique(std::vector<std::pair<K, int>>& table, const char* what) {
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i].first == table[i - 1].first)
            BadRow(std::string(table[i].first.begin(), table[i].first.end()), what);
}

CCatalog::CCatalog() {
    using namespace Lumen::GraphemeData;
    const std::vector<std::vector<std::string_view>> lines =
        SplitDataLines(View(kData_catalog, kData_catalogSize));
    // Rows up to the largest id only: the ids below the user graphemes are mostly free, and
    // every row read is defined, so a defined id of that range always has its row. A bad id
    // is refused below.
    int largest = 0;
    for (auto& f : lines) {
        int id = 0;
        if (Mrw::TryParseInt(f[0], id) && id < FirstUserGrapheme) largest = std::max(largest, id);
    }
    rows.resize(largest + 1);
    // A row has its name, its text and mostly one alias more.
    texts.reserve(lines.size() * 3);
    names.reserve(lines.size() * 2);
    for (auto& f : lines) {
        std::string line(f[0]);
        if (f.size() != 4) BadRow(line, "catalog row without four fields");
        int id = 0;
        if (!Mrw::TryParseInt(f[0], id) || id < 1 ||
            id >= FirstUserGrapheme || !rows[id].name.IsEmpty())
            BadRow(line, "catalog id out of range or given twice");
        std::u16string text;
        if (!ParseCodePoints(f[2], text)) BadRow(line, "catalog text is not U+XXXX code points");
        CRow& row = rows[id];
        row.name = Mrw::CUnicodeString::FromUtf8(f[1]);
        row.text = Mrw::CUnicodeString(text);
        if (row.name.IsEmpty()) BadRow(line, "catalog row without a name");
        Define(id);
        last = std::max(last, id);
        texts.emplace_back(row.name.View(), id);
        texts.emplace_back(row.text.View(), id);
        std::string_view aliases = f[3];
        bool first = true;
        while (!aliases.empty()) {
            size_t sp = aliases.find(' ');
            Mrw::CUnicodeString alias = Mrw::CUnicodeString::FromUtf8(aliases.substr(0, sp));
            aliases = sp == std::string_view::npos ? std::string_view() : aliases.substr(sp + 1);
            if (first && alias != row.name) BadRow(line, "the first alias is not the name");
            Mrw::CString bytes = Mrw::ToWindows1251(alias, '\0');
            if (static_cast<int>(std::strlen(bytes.Ptr())) != bytes.Length() || bytes.IsEmpty())
                BadRow(line, "alias not expressible in Windows-1251");
            names.emplace_back(aliasBytes.emplace_back(bytes.View()), id);
            // The first alias is the name, whose text key the row holds already.
            if (!first) texts.emplace_back(aliasTexts.emplace_back(alias.View()), id);
            first = false;
        }
        if (first) BadRow(line, "catalog row without aliases");
    }
    SortUnique(texts, "a catalog text or alias names two graphemes");
    SortUnique(names, "a catalog alias names two graphemes");
    for (const auto& [key, id] : texts)
        if (key.size() == 1) singleKeys[key[0] >> 6] |= 1ULL << (key[0] & 63);
    for (int id = FirstUserGrapheme; id <= LastUserGrapheme; ++id) Define(id);
    for (int c = 0x4E00; c <= 0x9FFF; ++c) Define(FirstCharacterGrapheme + c);
}

const CCatalog& Catalog() {
    static const CCatalog catalog;
    return catalog;
}

template <class K, class V>
int Search(const std::vector<std::pair<K, int>>& table, V key) {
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
    if (!rest.Value(value, 16)) return false;
    id = value;
    return value >= 0 && value < GraphemeIdsCount && IsDefinedGrapheme(value);
}

}  // namespace

bool IsDefinedGrapheme(int id) noexcept {
    if (id < 0 || id >= GraphemeIdsCount) return false;
    return (Catalog().defined[id >> 6] >> (id & 63)) & 1;
}

const unsigned long long* DefinedGraphemeWords() noexcept { return Catalog().defined.data(); }
int LastCatalogGrapheme() noexcept { return Catalog().last; }

bool FindGraphemeByName(const char* name, int& id) {
    if (name == nullptr) return false;
    // std::string compares char as unsigned bytes through char_traits<char>::compare (memcmp).
    int found = Search(Catalog().names, std::string_view(name));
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
    if (key.size() >= 2 && key[0] == u'G' && key[1] == u'+')
        return FindCode(Mrw::CUnicodeString(key.substr(2)), id);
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
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) return catalog.rows[id].name;
    return FormatGraphemeCode(id);
}

Mrw::CUnicodeString GetGraphemeText(int id) {
    if (!IsDefinedGrapheme(id)) MRW_INTERNAL_ERROR();
    const CCatalog& catalog = Catalog();
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) return catalog.rows[id].text;
    if (id >= FirstCharacterGrapheme) {
        Mrw::CUnicodeString one = MakeCharacterString(static_cast<char16_t>(id - FirstCharacterGrapheme));
        if (GetGraphemeByText(one) == id) return one;
    }
    return FormatGraphemeCode(id);
}

bool HasNamedGrapheme(int id) {
    if (id < FirstCharacterGrapheme || id >= GraphemeIdsCount) return false;
    const char16_t c = static_cast<char16_t>(id - FirstCharacterGrapheme);
    // A single-unit key of the text table always names a catalog row.
    return c != 0 && Catalog().IsSingleKey(c);
}

bool GetGraphemeCharacter(int id, char16_t& c) noexcept {
    if (!IsDefinedGrapheme(id)) return false;
    const CCatalog& catalog = Catalog();
    if (id < FirstUserGrapheme && !catalog.rows[id].name.IsEmpty()) {
        if (catalog.rows[id].text.Length() != 1) return false;
        c = catalog.rows[id].text[0];
        return true;
    }
    if (id < FirstCharacterGrapheme) return false;
    // The character itself, unless it belongs to a named grapheme (then the text is the code).
    const char16_t unit = static_cast<char16_t>(id - FirstCharacterGrapheme);
    if (unit == 0 || catalog.IsSingleKey(unit)) return false;
    c = unit;
    return true;
}

bool GetCatalogName(int id, std::u16string_view& name) noexcept {
    if (!IsDefinedGrapheme(id) || id >= FirstUserGrapheme) return false;
    const CCatalog& catalog = Catalog();
    if (catalog.rows[id].name.IsEmpty()) return false;
    name = catalog.rows[id].name.View();
    return true;
}

int ToNamedGrapheme(int id) {
    if (!HasNamedGrapheme(id)) return id;
    return GetGraphemeByText(MakeCharacterString(static_cast<char16_t>(id - FirstCharacterGrapheme)));
}
