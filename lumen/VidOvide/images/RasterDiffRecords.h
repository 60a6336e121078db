// Look-up of one record of the raster difference-pattern table, keyed by an ordered pair of
// raster patterns.
//
// Record bytes: records back to back, each 12 + 2 n bytes, little-endian:
//   0  2  grapheme of the second pattern (signed)
//   2  2  variant number of the second pattern (signed; -1 with kind 3)
//   4  2  base value          6  2  divisor (the reader requires 1 or more)
//   8  2  size-term weight   10  1  kind (0 to 3)     11  1  n, the feature term count
//  12  2n terms: feature index (unsigned byte), mask (signed byte)
// Entries (8 bytes): first grapheme, first variant number (signed 16-bit each) and the byte
// offset of the entry's run of records; sorted by grapheme; a run ends where the next
// entry's run begins, the last one at the end of the record bytes.
#pragma once

#include <cstdint>

constexpr int RASTER_DIFF_GRAPHEMES = 131072;                      // graphemes that can be looked up
constexpr int RASTER_DIFF_INDEX_SIZE = RASTER_DIFF_GRAPHEMES + 1;  // entries of the index
constexpr int RASTER_DIFF_RECORD_HEADER = 12;

struct RasterDiffEntry {
    int16_t grapheme;
    int16_t variant;
    uint32_t offset;
};
static_assert(sizeof(RasterDiffEntry) == 8);

// A view of a loaded table; nothing is owned. index has RASTER_DIFF_INDEX_SIZE entries,
// index[g] the first entry whose grapheme is g or more (built by the loader, so within
// 0 .. entryCount and non-decreasing). Offsets come from the file unchecked: the look-ups
// never read outside the record bytes.
struct RasterDiffTable {
    const uint8_t* records = nullptr;
    int recordBytes = 0;
    const RasterDiffEntry* entries = nullptr;
    int entryCount = 0;
    const int32_t* index = nullptr;
};

// The two raster patterns compared, first and second.
struct RasterPairQuery {
    int32_t firstGrapheme;
    int16_t firstVariant;
    int32_t secondGrapheme;
    int16_t secondVariant;
};

// Byte offset of the first record of entry e's run whose stored grapheme and variant, widened
// with sign, equal grapheme and variant; -1 when there is none, when e is not an entry, or
// when the scan meets a record that does not fit in the record bytes (a truncated table).
// A record returned fits whole, its terms included.
int FindRecordInRun(const RasterDiffTable& table, int e, int32_t grapheme, int32_t variant);

// The record of the pair: the first entry of the first grapheme with the first variant
// number, then its record for the second pattern. Null when any step finds nothing; a first
// grapheme outside 0 .. RASTER_DIFF_GRAPHEMES - 1 finds nothing, and a second grapheme above
// 32767 never matches a stored one. Never raises errors.
const uint8_t* FindPairRecord(const RasterDiffTable& table, const RasterPairQuery& query);
