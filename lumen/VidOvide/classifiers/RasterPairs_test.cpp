/*
 * Builds a three-record pair table in the fixture and checks lookup, measures, filtering and the
 * stored form against values worked out by hand. Stored writes a table to bytes and ReadError
 * loads bytes back and returns the error text, so the storage tests can alter single bytes between
 * the two. The byte positions in the damage test follow from the fixture's records, so a change to
 * their number, order or term counts moves them.
 */
#include "lumen/VidOvide/classifiers/RasterPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

using namespace classifiers_test;

namespace {

// The default weight of 50 is above the limit of 30, so a test that leaves it out measures only
// while at least one distance is 400 or less.
CRecVariant Raster(int grapheme, int number, int distance, int weight = 50) {
    CRecVariant v;
    v.flags = RVF_REstimate;
    v.grapheme = grapheme;
    v.weight = int16_t(weight);
    v.r[1] = int16_t(distance);
    v.r[2] = int16_t(number);
    return v;
}

std::vector<uint8_t> Stored(const CRasterDiffPatterns& table) {
    std::vector<uint8_t> blob;
    Mrw::CMemoryFile file(blob);
    Mrw::CArchive archive(file, Mrw::CArchive::store);
    table.Write(archive);
    archive.Close();
    return blob;
}

// Returns an empty string when the read succeeds. The table is copied to out even after an error.
// The blob is taken by value, so a test can load the same bytes several times.
std::string ReadError(std::vector<uint8_t> blob, const CPatternList* filter, CRasterDiffPatterns* out = nullptr,
                      int cells = 64) {
    Mrw::CMemoryFile file(blob);
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    CRasterDiffPatterns table;
    const std::string e = ErrorOf([&] { table.Read(archive, filter, cells); });
    if (out) *out = table;
    return e;
}

// The order of the ids is not assumed from the names, because a pair is valid only with its first
// grapheme below the second.
std::array<int, 3> Sorted(std::array<int, 3> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The ids are declared before a, b and c because members are initialised in declaration order; the
// constructor body then uses the finished ids to build the pairs. The result has two entries: (a,
// 0) with two records and (a, 1) with one.
class RasterPairs : public testing::Test {
protected:
    RasterPairs() {
        CRasterPairRecord r;
        r.second = {b, 1};
        r.bias = 10;
        r.scale = 4;
        r.coefficient = 3;
        r.kind = 0;
        // Three terms make the record 12 + 2·3 = 18 bytes; the copies r2 and whole have the same
        // length.
        r.terms = {{0, -1}, {1, 5}, {2, 0x7F}};
        CRasterPairRecord r2 = r;
        r2.second = {c, 0};
        r2.kind = 2;
        CRasterPairRecord whole = r;
        whole.second = {c, -1};
        whole.kind = 3;
        pairs = CRasterDiffPatterns::Build({{{a, 0}, r}, {{a, 0}, r2}, {{a, 1}, whole}});
    }
    // Three letters in rising id order.
    std::array<int, 3> ids = Sorted({GetGraphemeByName("a"), GetGraphemeByName("b"), GetGraphemeByName("c")});
    int a = ids[0], b = ids[1], c = ids[2];
    CRasterDiffPatterns pairs;
};

// The cases cover the sign, the cap, a zero distance and truncation. For 21/20 the first division
// gives 2048 / 20 = 102 and the second 102 / 8 = 12; for 5/0 the divisor becomes 1, so 10240 / 8 =
// 1280.
TEST_F(RasterPairs, RelationOfTwoDistances) {
    const struct {
        int da, db, relation;
    } cases[] = {{30, 20, 128}, {20, 30, -128}, {1000, 1, 2048}, {1, 1000, -2048}, {5, 0, 1280}, {0, 5, -1280},
                 {7, 7, 0},     {21, 20, 12}};
    for (auto k : cases)
        EXPECT_EQ(RasterRelation(Raster(a, 0, k.da), Raster(b, 0, k.db)), k.relation) << k.da << "/" << k.db;
    CRecVariant plain = Raster(a, 0, 30);
    plain.flags = 0;
    EXPECT_EQ(RasterRelation(plain, Raster(b, 0, 20)), 0);
}

TEST_F(RasterPairs, DifferenceMeasure) {
    // Cells: black, black, white, ...
    int8_t cells[64] = {-1, -1, 0};
    // sum = 10 + (-1 & -1) + (-1 & 5) + (0 & 127) = 14; relation 30/20 = 128;
    // ((128·3 + 14·256)·8) / 4 = 7936.
    const CRecVariant va = Raster(a, 0, 30), vb = Raster(b, 1, 20);
    EXPECT_EQ(RasterDifference(pairs, va, vb, cells), 7936);
    // Swapped: the pair is looked up with a first and negated; the relation turns with it.
    const int32_t swapped = RasterDifference(pairs, vb, va, cells);
    EXPECT_EQ(swapped, -7936);
    // No value: same grapheme, kind 2 and 3 records, missing pairs, missing raster data.
    EXPECT_EQ(RasterDifference(pairs, va, Raster(a, 1, 20), cells), kNoRasterDifference);
    EXPECT_EQ(RasterDifference(pairs, va, Raster(c, 0, 20), cells), kNoRasterDifference);
    EXPECT_EQ(RasterDifference(pairs, Raster(a, 1, 30), Raster(c, -1, 20), cells), kNoRasterDifference);
    EXPECT_EQ(RasterDifference(pairs, va, Raster(b, 2, 20), cells), kNoRasterDifference);
    CRecVariant plain = vb;
    plain.flags = 0;
    EXPECT_EQ(RasterDifference(pairs, va, plain, cells), kNoRasterDifference);
    // Both far: only weak variants are measured.
    EXPECT_EQ(RasterDifference(pairs, Raster(a, 0, 500, 30), Raster(b, 1, 450, 10), cells), kNoRasterDifference);
    // The limit is strict: with both distances above 400, a weight of 29 is still measured while
    // 30 on the line before is not.
    EXPECT_NE(RasterDifference(pairs, Raster(a, 0, 500, 29), Raster(b, 1, 450, 10), cells), kNoRasterDifference);
}

TEST_F(RasterPairs, StoredSectionAndFilter) {
    const std::vector<uint8_t> blob = Stored(pairs);
    CRasterDiffPatterns back;
    ASSERT_EQ(ReadError(blob, nullptr, &back), "");
    // Storing the loaded table again must give the same bytes, which covers the order and offsets
    // as well as the contents.
    EXPECT_EQ(Stored(back), blob);
    EXPECT_NE(back.Find(a, 0, b, 1), nullptr);
    EXPECT_NE(back.Find(a, 1, c, -1), nullptr);
    EXPECT_EQ(back.Find(a, 0, b, 0), nullptr);
    // Find takes the pair as given; putting the smaller grapheme first is left to
    // RasterDifference.
    EXPECT_EQ(back.Find(b, 0, a, 0), nullptr);

    // A filter without c's patterns keeps (a, 0) with its b record only and drops (a, 1).
    CPatternList list;
    list.Graphemes().Add(a);
    list.Graphemes().Add(b);
    CRasterDiffPatterns filtered;
    ASSERT_EQ(ReadError(blob, &list, &filtered), "");
    EXPECT_EQ(filtered.EntryCount(), 1);
    EXPECT_NE(filtered.Find(a, 0, b, 1), nullptr);
    EXPECT_EQ(filtered.Find(a, 0, c, 0), nullptr);
    EXPECT_EQ(filtered.Find(a, 1, c, -1), nullptr);
    // Excluding the first pattern drops the entry; the copy filters the same way.
    list.AddExcludedPattern({a, 0});
    // Both entries go: (a, 0) by the exclusion, and (a, 1) because its only record names c, which
    // the list lacks.
    EXPECT_EQ(pairs.CopyThrough(&list).EntryCount(), 0);
    EXPECT_EQ(pairs.CopyThrough(nullptr).EntryCount(), 2);
}

TEST_F(RasterPairs, DamagedSectionsAreBadArchives) {
    const std::vector<uint8_t> good = Stored(pairs);
    // Layout: 4 count, records (18, 18, 18 bytes), 4 count, two 8-byte entries.
    const size_t records = 4, entries = 4 + 54 + 4;
    // 54 record bytes and the two counts put the entries at 62, and the whole section at 78 bytes.
    ASSERT_EQ(good.size(), entries + 16);
    // Overwrites bytes in a copy without changing its length, so one case does not affect the
    // next.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> m = good;
        for (size_t i = 0; i < bytes.size(); ++i) m[at + i] = bytes[i];
        return m;
    };
    // Offsets here are relative to the fixture: the second entry starts at 36, after two records
    // of 18 bytes, so raising the first entry's offset to 40 makes the offsets fall. Nine entries
    // would need 72 bytes where 16 are left, and pixel index 64 is the first one outside 64 cells.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"byte count past the end", with(0, {0xFF, 0xFF, 0, 0})},
        {"negative byte count", with(0, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"entry count past the end", with(entries - 4, {9, 0, 0, 0})},
        {"offset past the records", with(entries + 8 + 4, {0xFF, 0, 0, 0})},
        {"offsets falling", with(entries + 4, {40, 0, 0, 0})},
        {"descending entries", with(entries + 8, {0, 0})},
        {"kind 3 with a pattern number", with(records + 10, {3})},
        {"kind 7", with(records + 10, {7})},
        {"scale 0", with(records + 6, {0, 0})},
        {"term count past the record", with(records + 11, {4})},
        {"pixel index past the raster", with(records + 12, {64})},
        {"pair out of order", with(records, {uint8_t(a & 0xFF), uint8_t(a >> 8)})},
        {"undefined first grapheme", with(entries, {0xFF, 0x7F})},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    // Each case is run with a filter too, since the reader must check a record before it decides
    // whether to keep it.
    CPatternList everything;
    everything.Graphemes().AddAll();
    for (const auto& k : cases) {
        EXPECT_EQ(ReadError(k.bytes, nullptr), "ERR_BAD_ARCHIVE") << k.what;
        EXPECT_EQ(ReadError(k.bytes, &everything), "ERR_BAD_ARCHIVE") << k.what << " (filtered)";
    }
    // A non-empty table is not read into.
    Mrw::CMemoryFile file(good.data(), good.size());
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    EXPECT_EQ(ErrorOf([&] { pairs.Read(archive, nullptr, 64); }), "internal");
}

}  // namespace
