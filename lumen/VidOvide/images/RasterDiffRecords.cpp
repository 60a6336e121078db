// Raster difference-record look-up: one index step, a scan of the entries of one grapheme and
// a scan of one run of records; no allocation.
#include "lumen/VidOvide/images/RasterDiffRecords.h"

namespace {

inline int32_t ReadInt16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// A run boundary read from the file, kept inside the record bytes.
inline int64_t ClampOffset(uint32_t offset, int recordBytes) {
    return offset < uint32_t(recordBytes) ? int64_t(offset) : int64_t(recordBytes);
}

}  // namespace

int FindRecordInRun(const RasterDiffTable& table, int e, int32_t grapheme, int32_t variant) {
    if (e < 0 || e >= table.entryCount || table.recordBytes <= 0) return -1;
    const int64_t bytes = table.recordBytes;
    int64_t pos = ClampOffset(table.entries[e].offset, table.recordBytes);
    const int64_t end =
        e + 1 < table.entryCount ? ClampOffset(table.entries[e + 1].offset, table.recordBytes) : bytes;
    while (pos < end) {
        if (pos + RASTER_DIFF_RECORD_HEADER > bytes) return -1;
        const uint8_t* r = table.records + pos;
        const int64_t length = RASTER_DIFF_RECORD_HEADER + 2 * int64_t(r[11]);
        if (ReadInt16(r) == grapheme && ReadInt16(r + 2) == variant)
            return pos + length <= bytes ? int(pos) : -1;
        pos += length;
    }
    return -1;
}

const uint8_t* FindPairRecord(const RasterDiffTable& table, const RasterPairQuery& query) {
    const int32_t g = query.firstGrapheme;
    if (g < 0 || g >= RASTER_DIFF_GRAPHEMES) return nullptr;
    const int32_t last = table.index[g + 1];
    for (int32_t e = table.index[g]; e < last; ++e) {
        if (table.entries[e].variant != query.firstVariant) continue;
        const int at = FindRecordInRun(table, e, query.secondGrapheme, query.secondVariant);
        return at < 0 ? nullptr : table.records + at;
    }
    return nullptr;
}
