// The catalog tables made at build time are what reading the catalog's data file at start-up
// made: the same rows, and the same key tables in the same order, every entry.
#include "lumen/VidOvide/graphemes/CatalogTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Format.h"

namespace {

using namespace Lumen;

// Reads the catalog's data file into plain containers and compares them entry by entry with the
// generated tables. ReadCatalog collects the rows by id and the text and name keys, then sorts the
// keys and drops repeats, which gives the order the generated arrays must have. The test compares
// counts first, then every position, and finally looks each name up through FindGraphemeByName.
struct SReadCatalog {
    std::map<int, std::pair<std::u16string, std::u16string>> rows;
    std::vector<std::pair<std::u16string, int>> texts;
    std::vector<std::pair<std::string, int>> names;
};

template <class K>
void SortUnique(std::vector<std::pair<K, int>>& table) {
    // Pairs sort by key and then by id, so only a repeat of both is dropped. A key shared by two
    // ids stays twice and is caught by the test of neighbouring texts.
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
}

// The catalog as the library read it from the data file at every load.
SReadCatalog ReadCatalog() {
    SReadCatalog catalog;
    for (const auto& f : GraphemeData::SplitDataLines(
             GraphemeData::View(GraphemeData::kData_catalog, GraphemeData::kData_catalogSize))) {
        // The function returns a value, so it cannot use the fatal ASSERT macros; the bad row is
        // recorded as a failure and then skipped.
        EXPECT_EQ(f.size(), 4u) << f[0];
        if (f.size() != 4) continue;
        int id = 0;
        EXPECT_TRUE(Mrw::TryParseInt(f[0], id)) << f[0];
        std::u16string text;
        EXPECT_TRUE(GraphemeData::ParseCodePoints(f[2], text)) << f[0];
        const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(f[1]);
        // The map keeps the rows in ascending id order, the order expected of kRows.
        catalog.rows[id] = {std::u16string(name.View()), text};
        catalog.texts.emplace_back(name.View(), id);
        catalog.texts.emplace_back(text, id);
        std::string_view aliases = f[3];
        // Every alias becomes a name key, but the first one is not added as a text key. For the
        // aliases "x y z" the names gain x, y and z, the texts y and z.
        for (bool first = true; !aliases.empty(); first = false) {
            const size_t sp = aliases.find(' ');
            const Mrw::CUnicodeString alias = Mrw::CUnicodeString::FromUtf8(aliases.substr(0, sp));
            // Without a further space the rest becomes empty, which ends the loop.
            aliases = sp == std::string_view::npos ? std::string_view() : aliases.substr(sp + 1);
            const Mrw::CString bytes = Mrw::ToWindows1251(alias, '\0');
            // Equal lengths show that the bytes hold no zero, so the lookup by C string at the end
            // of the test sees the whole key.
            EXPECT_EQ(std::strlen(bytes.Ptr()), static_cast<size_t>(bytes.Length())) << f[0];
            catalog.names.emplace_back(std::string(bytes.View()), id);
            if (!first) catalog.texts.emplace_back(alias.View(), id);
        }
    }
    SortUnique(catalog.texts);
    // std::string compares its bytes as unsigned, which matches the order of the generated name
    // keys even above 0x7F.
    SortUnique(catalog.names);
    return catalog;
}

TEST(CatalogTables, EqualWhatTheDataFileReadsAs) {
    using namespace Lumen::CatalogTables;
    const SReadCatalog read = ReadCatalog();

    // The counts are fatal checks because the loops below index both sides by the generated count.
    ASSERT_EQ(static_cast<size_t>(kRowCount), read.rows.size());
    auto row = read.rows.begin();
    for (int i = 0; i < kRowCount; ++i, ++row) {
        EXPECT_EQ(kRows[i].id, row->first) << i;
        EXPECT_EQ(Units(kRows[i].name, kRows[i].nameLength), row->second.first) << row->first;
        EXPECT_EQ(Units(kRows[i].text, kRows[i].textLength), row->second.second) << row->first;
    }

    ASSERT_EQ(static_cast<size_t>(kTextCount), read.texts.size());
    for (int i = 0; i < kTextCount; ++i) {
        EXPECT_EQ(Units(kTexts[i].start, kTexts[i].length), read.texts[i].first) << i;
        EXPECT_EQ(kTexts[i].id, read.texts[i].second) << i;
    }
    // No key names two graphemes, so every key finds its own.
    for (int i = 1; i < kTextCount; ++i)
        EXPECT_NE(read.texts[i].first, read.texts[i - 1].first) << i;

    ASSERT_EQ(static_cast<size_t>(kNameCount), read.names.size());
    for (int i = 0; i < kNameCount; ++i) {
        EXPECT_EQ(NameBytes(kNames[i]), read.names[i].first) << i;
        EXPECT_EQ(kNames[i].id, read.names[i].second) << i;
        int id = 0;
        // Goes through the library's own search, so a key must be found by lookup as well as stand
        // in the right place.
        EXPECT_TRUE(FindGraphemeByName(read.names[i].first.c_str(), id));
        EXPECT_EQ(id, read.names[i].second);
    }
}

}  // namespace
