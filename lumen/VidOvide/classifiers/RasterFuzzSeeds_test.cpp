// Writes the stored inputs of the fuzz targets raster_base and raster_compare into
// testdata/fuzz when LUMEN_WRITE_FUZZ_SEEDS is set (on purpose only; the replays check them):
// a written raster base and damaged copies of it, and compare inputs of a few shapes.
#include <cstdlib>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Works on its own copy of b, so the good file's bytes stay intact for the next variant. The
// length never changes: bytes that would land past the end are dropped.
Bytes Put(Bytes b, size_t at, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size() && at + i < b.size(); ++i) b[at + i] = bytes[i];
    return b;
}

TEST(RasterFuzzSeeds, WrittenOnRequest) {
    const char* write = std::getenv("LUMEN_WRITE_FUZZ_SEEDS");
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    // Both variables are needed, since the second one locates the folder that is written to.
    if (!write || !source) GTEST_SKIP() << "set LUMEN_WRITE_FUZZ_SEEDS to write the seeds";
    const std::filesystem::path root = std::filesystem::path(source) / "testdata" / "fuzz";
    CScratchFolder scratch("rasterseeds");
    CGridSetPoolUser pool;
    // RasterDifference looks a pair up under its lower grapheme, so the pair below is stored under
    // a, and the patterns run in ascending order.
    const int a = std::min(GetGraphemeByName("a"), GetGraphemeByName("b"));
    const int b = std::max(GetGraphemeByName("a"), GetGraphemeByName("b"));

    CRasterBaseContents contents;
    contents.params = {3, 4, 0, 0b010};
    for (int i = 0; i < 3; ++i) {
        CRasterPatternSource p;
        p.grapheme = i < 2 ? a : b;
        // Gives the identifiers (a, 0), (a, 1) and (b, 0).
        p.number = i % 2;
        p.scale = 1 << 20;
        p.base = int16_t(300 + 100 * i);
        p.patternByte = uint8_t(i);
        p.values.assign(12, uint8_t(i + 1));
        p.thresholds.assign(3, int16_t(2));
        contents.patterns.push_back(p);
    }
    CGeometryRanges ranges;
    ranges.ranges[0] = {10, 200};
    contents.geometry = {{a, ranges}};
    // The terms use pixels 5 and 11; 11 is the last index of the 3 x 4 grid.
    contents.pairs = {{{a, 0}, CRasterPairRecord{{b, 0}, 3, 2, 1, 0, {{5, -1}, {11, 3}}}}};
    CNormalizedWeightsTable weights;
    CNormalizedWeights w;
    w.noWeights = false;
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(10 * (k + 1));
    weights.Set(a, w);
    contents.weights = &weights;
    CRasterPatterns::Write(U(scratch / "good.pts"), contents);
    const Bytes good = ReadBytes(scratch / "good.pts");
    // S is 32 here: row sums at 11 and 16, a threshold at 22, the last row at 24 to 29, then
    // padding.
    const size_t S = size_t(RasterRecordSize(contents.params)), records = 56, pairs = records + 3 * S + 48 * size_t(a + 1);
    // Most variants damage one field. The falling row puts 250 in the first record's P_0[1], ahead
    // of a 2. The pixel variant skips the 4-byte size and the 12-byte record head to set the first
    // term's pixel to 12, one past the grid. The pair record takes 12 + 2 * 2 = 16 bytes, which
    // places the curve count after it, the entry count and one 8-byte entry.
    const std::vector<std::pair<std::string, Bytes>> base = {
        {"good", good},
        {"truncated", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
        {"record-count-past-end", Put(good, 8, {0, 0, 1, 0})},
        {"geometry-count-past-end", Put(good, 12, {0, 0, 2, 0})},
        {"descending-index", Put(good, records + 2 * S, {0, 0})},
        {"row-sums-falling", Put(good, records + 11 + 1, {250})},
        {"pixel-index-past-grid", Put(good, pairs + 4 + 12, {12})},
        {"pair-bytes-past-end", Put(good, pairs, {0, 0, 0, 1})},
        {"curve-count-past-end", Put(good, pairs + 4 + 16 + 4 + 8, {0, 0, 0, 1})},
    };
    std::filesystem::create_directories(root / "raster_base");
    for (const auto& [name, bytes] : base) WriteBytes(root / "raster_base" / name, bytes);

    std::filesystem::create_directories(root / "raster_compare");
    // The fixed seed makes each run write the same bytes.
    std::mt19937 rng(11);
    for (int i = 0; i < 4; ++i) {
        Bytes bytes = {uint8_t(rng() % 32), uint8_t(rng() % 32), 0x55, 0x55, 0, 0, uint8_t(i & 1), 20};
        for (int k = 0; k < 80; ++k) bytes.push_back(k % 4 == 3 ? 0 : uint8_t(rng() % 12));
        // Rises by one every three bytes up to 133, so the values never fall or wrap.
        for (int k = 0; k < 400; ++k) bytes.push_back(uint8_t(k / 3));
        WriteBytes(root / "raster_compare" / ("shape" + std::to_string(i)), bytes);
    }
}

}  // namespace
