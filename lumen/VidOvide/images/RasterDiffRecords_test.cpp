// Difference-record look-up on a small table written byte by byte.
#include "lumen/VidOvide/images/RasterDiffRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Table {
    std::vector<uint8_t> bytes;
    std::vector<RasterDiffEntry> entries;
    std::vector<int32_t> index = std::vector<int32_t>(RASTER_DIFF_INDEX_SIZE);

    void Entry(int grapheme, int variant) {
        entries.push_back({int16_t(grapheme), int16_t(variant), uint32_t(bytes.size())});
    }
    // Returns the record's offset.
    int Record(int grapheme, int variant, int terms) {
        const int at = int(bytes.size());
        for (int v : {grapheme, variant, 100, 1, 2}) {
            bytes.push_back(uint8_t(v & 0xFF));
            bytes.push_back(uint8_t((v >> 8) & 0xFF));
        }
        bytes.push_back(0);  // kind
        bytes.push_back(uint8_t(terms));
        for (int i = 0; i < terms; ++i) {
            bytes.push_back(uint8_t(i));
            bytes.push_back(0xFF);
        }
        return at;
    }
    RasterDiffTable View() {
        // index[g] = the first entry whose grapheme is g or more.
        size_t e = 0;
        for (int g = 0; g < RASTER_DIFF_INDEX_SIZE; ++g) {
            while (e < entries.size() && entries[e].grapheme < g) ++e;
            index[g] = int32_t(e);
        }
        return {bytes.data(), int(bytes.size()), entries.data(), int(entries.size()), index.data()};
    }
};

int Offset(const RasterDiffTable& t, const uint8_t* r) { return r ? int(r - t.records) : -1; }

TEST(RasterDiffRecords, PairsFoundAndMissing) {
    Table t;
    t.Entry(5, 0);
    const int r50a = t.Record(9, 1, 3);
    const int r50b = t.Record(9, 2, 0);  // found past a record with terms
    t.Entry(5, 2);
    const int r52 = t.Record(9, 1, 1);
    t.Entry(7, -1);
    const int r7 = t.Record(-1, -1, 0);  // a negative stored grapheme is compared with sign
    t.Record(40000 - 65536, 0, 0);       // 40000 stored in 16 bits reads back negative
    t.Entry(20, 0);                       // the last run ends at the end of the bytes
    const int r20 = t.Record(3, 4, 2);
    const RasterDiffTable v = t.View();

    struct Case {
        int32_t g1;
        int16_t v1;
        int32_t g2;
        int16_t v2;
        int expect;
    };
    const Case cases[] = {
        {5, 0, 9, 1, r50a},  {5, 0, 9, 2, r50b},   {5, 2, 9, 1, r52},   {7, -1, -1, -1, r7},
        {20, 0, 3, 4, r20},
        {5, 2, 9, 2, -1},     // the entry's run holds no such record (the previous run does)
        {5, 1, 9, 1, -1},     // entries of the grapheme, none with the first variant
        {6, 0, 9, 1, -1},     // no entries at all
        {7, -1, 40000, 0, -1},  // a grapheme above 32767 is never found in a record
        {RASTER_DIFF_GRAPHEMES, 0, 9, 1, -1},
        {RASTER_DIFF_GRAPHEMES + 5, 0, 9, 1, -1},
        {-1, 0, 9, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offset(v, FindPairRecord(v, {c.g1, c.v1, c.g2, c.v2})), c.expect)
            << c.g1 << "/" << c.v1 << " " << c.g2 << "/" << c.v2;

    EXPECT_EQ(FindRecordInRun(v, 0, 9, 2), r50b);
    EXPECT_EQ(FindRecordInRun(v, 1, 9, 2), -1);
    EXPECT_EQ(FindRecordInRun(v, 4, 9, 2), -1);  // no such entry
    EXPECT_EQ(FindRecordInRun(v, -1, 9, 2), -1);
}

// Offsets and term counts come from the file: a table cut short, or an entry pointing past
// its bytes, finds nothing instead of reading beyond them.
TEST(RasterDiffRecords, TruncatedTablesAreNeverReadPastTheirBytes) {
    Table t;
    t.Entry(5, 0);
    t.Record(9, 1, 0);
    t.Record(9, 2, 4);
    t.Entry(6, 0);
    t.Record(9, 3, 0);
    RasterDiffTable v = t.View();
    ASSERT_NE(FindPairRecord(v, {5, 0, 9, 2}), nullptr);
    ASSERT_NE(FindPairRecord(v, {6, 0, 9, 3}), nullptr);

    // The bytes end inside the second record's terms: that record is not handed out.
    std::vector<uint8_t> cut(t.bytes.begin(), t.bytes.begin() + 12 + 12 + 4);
    v.records = cut.data();
    v.recordBytes = int(cut.size());
    EXPECT_EQ(FindPairRecord(v, {5, 0, 9, 2}), nullptr);
    EXPECT_NE(FindPairRecord(v, {5, 0, 9, 1}), nullptr);
    EXPECT_EQ(FindPairRecord(v, {6, 0, 9, 3}), nullptr);  // its run starts past the bytes

    // The bytes end inside a record's header.
    cut.resize(12 + 6);
    v.records = cut.data();
    v.recordBytes = int(cut.size());
    EXPECT_EQ(FindPairRecord(v, {5, 0, 9, 2}), nullptr);

    // An entry offset far beyond the bytes.
    t.entries[1].offset = 0xFFFFFFF0u;
    v = t.View();
    EXPECT_EQ(FindPairRecord(v, {6, 0, 9, 3}), nullptr);
    EXPECT_NE(FindPairRecord(v, {5, 0, 9, 2}), nullptr);  // its run now ends at the bytes' end
}

}  // namespace
