#include "lumen/VidOvide/classifiers/RasterCompare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/images/DrawnRows_test.h"

using namespace classifiers_test;

namespace {

// Run words of rows drawn with '#' for black.
CRLEImage Draw(const std::vector<std::string>& rows, int width) {
    const std::vector<uint32_t> words = DrawnRowWords(rows);
    return CRLEImage::FromRunWords(width, int(rows.size()), words.data(), words.size());
}

// A record whose template holds value v[r][x] at row r, column x, with the given checkpoint
// thresholds, laid out by hand: the reference for the layout and the sum.
struct CTemplate {
    CRasterParams params;
    std::vector<std::vector<int>> values;  // R x C, each 0..255 / C
    std::vector<int16_t> thresholds;       // per row (used where M has the row's bit)

    std::vector<uint8_t> Record() const {
        std::vector<uint8_t> rec(size_t(RasterRecordSize(params)), 0xAA);
        size_t off = 11;
        for (int r = 0; r < params.rows; ++r) {
            int sum = 0;
            rec[off] = 0;
            for (int x = 0; x < params.columns; ++x) rec[off + size_t(x) + 1] = uint8_t(sum += values[size_t(r)][size_t(x)]);
            off += size_t(params.columns) + 1;
            if ((uint32_t(params.checkpoints) >> r) & 1) {
                off += off & 1;
                rec[off] = uint8_t(thresholds[size_t(r)] & 0xFF);
                rec[off + 1] = uint8_t(uint16_t(thresholds[size_t(r)]) >> 8);
                off += 2;
            }
        }
        return rec;
    }
    // The values under the black pixels, pixel by pixel, stopping after a checkpoint row whose
    // threshold the sum does not exceed.
    int Reference(const std::vector<std::string>& rows, bool earlyExit) const {
        int sum = 0;
        for (int r = 0; r < params.rows; ++r) {
            if (size_t(r) < rows.size())
                for (int x = 0; x < params.columns && size_t(x) < rows[size_t(r)].size(); ++x)
                    if (rows[size_t(r)][size_t(x)] == '#') sum += values[size_t(r)][size_t(x)];
            if (earlyExit && ((uint32_t(params.checkpoints) >> r) & 1) && sum <= thresholds[size_t(r)]) break;
        }
        return sum;
    }
};

TEST(RasterCompare, RecordSizeRule) {
    const struct {
        int R, C;
        uint32_t M;
        int S;
    } cases[] = {
        {0, 5, 0, 12},          // no rows
        {0, 5, 1, 12},          // no rows: the mask is never read
        {1, 1, 0, 16},          // 11 + 2 = 13
        {1, 1, 1, 16},          // 13, even 14, + 2
        {1, 2, 1, 16},          // 14, + 2
        {2, 3, 1, 24},          // 15, 16 + 2, + 4 = 22
        {2, 3, 2, 24},          // 15, 19, 20 + 2 = 22
        {3, 4, 0, 28},          // 11 + 15 = 26
        {16, 16, 0, 284},       // 11 + 272 = 283
        {32, 32, 0, 1068},      // 11 + 1056 = 1067
        {32, 32, 0xFFFFFFFF, 1164},  // 44 + 2, then 36 a row: 1162
        {32, 32, 0x80000000, 1072},  // the last row's bit
    };
    for (auto k : cases) {
        CRasterParams p{k.R, k.C, 0, int32_t(k.M)};
        EXPECT_EQ(RasterRecordSize(p), k.S) << k.R << "x" << k.C << " M=" << k.M;
    }
}

TEST(RasterCompare, SumsAgreeWithPixelReference) {
    std::mt19937 rng(7);
    // Also prepared again and again into one context, as the recognizers reuse theirs: nothing
    // of an earlier fragment or grid may be left in it.
    CRasterCompareCode reused;
    for (int trial = 0; trial < 300; ++trial) {
        CTemplate t;
        t.params.rows = 1 + int(rng() % 32);
        t.params.columns = 1 + int(rng() % 32);
        t.params.checkpoints = int32_t(rng());
        const int maxValue = 255 / t.params.columns;
        t.values.assign(size_t(t.params.rows), std::vector<int>(size_t(t.params.columns)));
        for (auto& row : t.values)
            for (int& v : row) v = int(rng() % uint32_t(maxValue + 1));
        for (int r = 0; r < t.params.rows; ++r) t.thresholds.push_back(int16_t(int(rng() % 400) - 50));
        std::vector<std::string> rows;
        const int density = int(rng() % 100);
        for (int r = 0; r < t.params.rows; ++r) {
            std::string row;
            for (int x = 0; x < t.params.columns; ++x) row += int(rng() % 100) < density ? '#' : '.';
            rows.push_back(row);
        }
        const CRLEImage fragment = Draw(rows, t.params.columns);
        const std::vector<uint8_t> record = t.Record();
        for (bool early : {false, true}) {
            CRasterCompareCode code;
            CRasterCompareCode::Prepare(fragment, t.params, early, code);
            const int expected = t.Reference(rows, early);
            ASSERT_EQ(code.Compare(record.data()), expected) << trial;
            ASSERT_EQ(CRasterCompareCode::CompareInterpreted(code, record.data()), expected) << trial;
            CRasterCompareCode::Release(code);
            CRasterCompareCode::Prepare(fragment, t.params, early, reused);
            ASSERT_EQ(reused.Compare(record.data()), expected) << trial;
            ASSERT_EQ(CRasterCompareCode::CompareInterpreted(reused, record.data()), expected) << trial;
        }
    }
}

TEST(RasterCompare, CheckpointsAndEmptyFragments) {
    CTemplate t;
    t.params = {3, 4, 0, 0b011};
    t.values = {{1, 2, 3, 4}, {5, 5, 5, 5}, {7, 7, 7, 7}};
    t.thresholds = {3, 20, 0};
    const std::vector<uint8_t> record = t.Record();
    const struct {
        std::vector<std::string> rows;
        bool early;
        int sum;
    } cases[] = {
        {{"....", "....", "...."}, true, 0},    // empty: stops at the first checkpoint (0 <= 3)
        {{"....", "....", "...."}, false, 0},
        {{"##..", "####", "####"}, true, 3},    // 3 equals the threshold: stops
        {{"###.", "####", "####"}, true, 54},   // 6 > 3, 26 > 20, then row 2
        {{"###.", "#...", "####"}, true, 11},   // 11 <= 20 stops after row 1
        {{"###.", "#...", "####"}, false, 39},  // early exit off: thresholds skipped, not tested
    };
    for (const auto& k : cases) {
        CRasterCompareCode code;
        CRasterCompareCode::Prepare(Draw(k.rows, 4), t.params, k.early, code);
        EXPECT_EQ(code.Compare(record.data()), k.sum);
        EXPECT_EQ(CRasterCompareCode::CompareInterpreted(code, record.data()), k.sum);
    }
    // Prepared twice without a release: allowed, nothing module-wide is held.
    CRasterCompareCode a, b;
    CRasterCompareCode::Prepare(Draw(cases[3].rows, 4), t.params, true, a);
    CRasterCompareCode::Prepare(Draw(cases[3].rows, 4), t.params, false, b);
    EXPECT_EQ(a.Compare(record.data()), 54);
    EXPECT_EQ(b.Compare(record.data()), 54);
}

TEST(RasterCompare, FragmentsAreClippedToTheGrid) {
    CTemplate t;
    t.params = {3, 4, 0, 0};
    t.values = {{1, 2, 3, 4}, {5, 5, 5, 5}, {7, 7, 7, 7}};
    t.thresholds = {0, 0, 0};
    const std::vector<uint8_t> record = t.Record();
    // A wider, shorter fragment: columns past C and the missing third line count nothing.
    const std::vector<std::string> wide = {"..########", "#.#.#.#.#."};
    CRasterCompareCode code;
    CRasterCompareCode::Prepare(Draw(wide, 10), t.params, false, code);
    EXPECT_EQ(code.Compare(record.data()), t.Reference(wide, false));
    EXPECT_EQ(code.Compare(record.data()), 7 + 10);
    // Run words outside the grid, and more runs than a row of C columns can hold.
    const uint32_t words[] = {MakeRLERun(-5, 1), MakeRLERun(2, 3), MakeRLERun(3, 4), MakeRLERun(30, 40),
                              RLE_LINE_END, RLE_LINE_END, RLE_LINE_END};
    CRLEImageData* data = CRLEImageData::Create(int(std::size(words)));
    CRLEImage odd(data);
    std::copy(std::begin(words), std::end(words), odd.GetWritableRunData());
    odd.GetData()->SetSize(40, 3);
    CRasterCompareCode clipped;
    CRasterCompareCode::Prepare(odd, t.params, false, clipped);
    // (0,1) and (2,3) kept: at most two runs in four columns.
    EXPECT_EQ(clipped.Compare(record.data()), 1 + 3);
    EXPECT_EQ(CRasterCompareCode::CompareInterpreted(clipped, record.data()), 1 + 3);
    EXPECT_EQ(ErrorOf([&] { CRasterCompareCode::Prepare(CRLEImage(), t.params, false, clipped); }), "internal");
    EXPECT_EQ(ErrorOf([&] { CRasterCompareCode::Prepare(odd, {33, 4, 0, 0}, false, clipped); }), "internal");
}

}  // namespace
