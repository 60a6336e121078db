// Histogram searches and strip statistics.
#include "lumen/VidOvide/images/Histogram.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/images/BinarizerHistogram.h"
#include "lumen/VidOvide/images/HistogramRow.h"

#include <cstdlib>
#include <random>

namespace {

CHistogram Make(std::initializer_list<int> counts, int min = 0) {
    CHistogram h(min, min + int(counts.size()) - 1);
    int v = min;
    for (int c : counts) h[v++] = c;
    return h;
}

TEST(Histogram, Searches) {
    CHistogram one(5, 5);
    one[5] = 2;
    EXPECT_EQ(one.FindMaximum(0, 100), 5);
    EXPECT_THROW(CHistogram(3, 2), Mrw::CInternalError);
    const CHistogram h = Make({3, 3, 1});
    EXPECT_EQ(h.FindMaximum(0, 2), 0);
    EXPECT_EQ(h.FindLastMaximum(0, 2), 1);
    EXPECT_EQ(h.FindMinimum(-5, 9), 2);
    int s = -1, e = -1;
    EXPECT_TRUE(Make({5, 4, 6, 6, 2}).FindFirstPeak(0, 4, s, e));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 3);
    EXPECT_FALSE(Make({5, 4, 3}).FindFirstPeak(0, 2, s, e));
    const CHistogram t = Make({0, 2, 5, 1, 0}, 10);
    EXPECT_EQ(t.FindFirstAbove(8, 20, 1), 11);
    EXPECT_EQ(t.FindFirstAbove(8, 20, 9), 21);
    EXPECT_EQ(t.FindFirstAbove(5, 4, 0), 5);
    EXPECT_EQ(t.FindFirstBelow(11, 13, 2), 13);
    EXPECT_EQ(t.FindLastAbove(20, 8, 1), 12);
    EXPECT_EQ(t.FindLastAbove(20, 8, 9), 7);
    EXPECT_EQ(t.FindLastAbove(3, 4, 0), 3);
    EXPECT_EQ(t.FindFirstRiseAbove(9, 20, 2), 11);
    EXPECT_EQ(t.FindFirstRiseBelow(9, 20, -3), 12);
    EXPECT_EQ(t.FindFirstRiseAbove(9, 20, 50), 20);
    EXPECT_EQ(t.FindFirstRiseBelow(4, 4, 0), 4);
}

TEST(Histogram, SmoothBins65CountsOnlyEntriesInsideTheWindow) {
    int32_t b[65];
    for (int i = 0; i < 65; ++i) b[i] = i;
    SmoothBins65(b, 1, 63, 2);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], (0 + 1 + 2 + 3) / 4);
    EXPECT_EQ(b[10], 10);
    EXPECT_EQ(b[63], (61 + 62 + 63 + 64) / 4);
    EXPECT_EQ(b[64], 64);
}

TEST(HistogramRow, StripGeometryAndConstantGray) {
    Mrw::CPtr<CGrayImageBody> image = CGrayImage::Create(uint32_t(1000 * 4));
    image->width = 1000;
    image->height = 4;
    image->resolution = 300;
    std::fill(image->Data(), image->Data() + image->DataSize(), uint8_t(100));
    CHistogramRow row(image, 0, 1000);
    EXPECT_EQ(row.StripWidth(), 80);
    EXPECT_EQ(row.StripCount(), 12);
    EXPECT_EQ(row.FirstStripStart(), 20);
    row.Accumulate(image->Data(), 4);
    const int level = 100 / 4;
    // Every cell of a constant strip: 3 rows x 79 columns, both pairs similar.
    EXPECT_EQ(row.LevelCounts(3)[level], 3 * 79);
    EXPECT_EQ(row.SimilarCounts(3)[level], 4 * 3 * 79);
    for (int k = 0; k < 65; ++k) {
        EXPECT_EQ(row.GradientSums(3)[k], 0);
        EXPECT_EQ(row.SignSums(3)[k], 0) << k;  // +1 and -1 of every pair cancel
    }
    EXPECT_EQ(row.Ones(0), 0);
    row.Finish();
    EXPECT_GT(row.SimilarCounts(3)[level], 0);
    EXPECT_THROW(CHistogramRow(Mrw::CPtr<CGrayImageBody>(), 0, 10), Mrw::CInternalError);
    // A range narrower than a strip is one strip; a band of one row adds only to the ones.
    CHistogramRow narrow(image, 5, 50);
    image->Data()[6] = 1;
    narrow.Accumulate(image->Data(), 1);
    EXPECT_EQ(narrow.StripCount(), 0);
    EXPECT_EQ(narrow.Ones(0), 1);
    EXPECT_EQ(narrow.LevelCounts(0)[level], 0);
}

// The binarizer's strip statistics count pixel pairs by levels first; a plain per-pixel sum
// of every pair's contributions must give the same level, similar, gradient and sign counts.
TEST(BinarizerHistogram, PairStatisticsMatchPerPixelSums) {
    std::mt19937 rng(11);
    for (auto [w, h, range] : {std::tuple{50, 30, 256}, std::tuple{200, 41, 100}, std::tuple{333, 7, 40}}) {
        CGrayImage img = CGrayImage::Create(w, h, 300);
        for (uint32_t i = 0; i < img->DataSize(); ++i) img->Data()[i] = uint8_t(int(rng() % unsigned(range)));
        for (int y = 0; y < h; ++y)  // flat patches, where all four pixels of a cell agree
            for (int x = 0; x < w / 4; ++x) img->Row(y)[x] = 120;
        CBinarizerHistogram hist(img, 0, w);
        hist.Reset();
        hist.Accumulate(img->Data(), h);
        const int W = hist.StripWidth(), n = hist.StripCount();
        const int first = w >= W ? (w % W) / 2 : 0;
        for (int k = 0; k < n; ++k) {
            const int x0 = w < W ? 0 : first + k * W, x1 = w < W ? w : x0 + W;
            int lmin = 63, lmax = 0;
            for (int y = 0; y < h - 1; ++y)
                for (int x = x0; x < x1; ++x) {
                    lmin = std::min(lmin, img->Row(y)[x] >> 2);
                    lmax = std::max(lmax, img->Row(y)[x] >> 2);
                }
            const int t = lmax - lmin < 32 ? 3 : 4;
            std::vector<int32_t> L(64), S(64), G(65), Sg(65);
            auto pair = [&](int a, int b) {
                const int d = b - a;
                if (std::abs(d) <= t) ++S[size_t(a)], ++S[size_t(b)];
                G[size_t(a) + 1] += d, G[size_t(b) + 1] -= d;
                Sg[size_t(a) + 1] += d < 0 ? -1 : 1, Sg[size_t(b) + 1] -= d < 0 ? -1 : 1;
            };
            for (int y = 1; y < h; ++y)
                for (int x = x0; x + 1 < x1; ++x) {
                    const int p = img->Row(y)[x + 1] >> 2;
                    ++L[size_t(p)];
                    pair(p, img->Row(y)[x] >> 2);
                    pair(p, img->Row(y - 1)[x + 1] >> 2);
                }
            for (int i = 2; i <= 64; ++i) G[size_t(i)] += G[size_t(i) - 1], Sg[size_t(i)] += Sg[size_t(i) - 1];
            EXPECT_EQ(std::vector<int32_t>(hist.LevelCounts(k), hist.LevelCounts(k) + 64), L) << w << " strip " << k;
            EXPECT_EQ(std::vector<int32_t>(hist.SimilarCounts(k), hist.SimilarCounts(k) + 64), S) << w;
            EXPECT_EQ(std::vector<int32_t>(hist.GradientSums(k), hist.GradientSums(k) + 65), G) << w;
            EXPECT_EQ(std::vector<int32_t>(hist.SignSums(k), hist.SignSums(k) + 65), Sg) << w;
        }
    }
}

// The binarizer counts cells sixteen at a time and derives their topology from the sorted
// levels of the cell; the plain per-cell strip statistics with the corner tables must agree on
// every block. The cases take the one-by-one path (a range under 17 columns), leftover cells,
// excluded pixels, bands tall enough to empty the 16-bit counters more than once, and strips
// too wide for them.
TEST(BinarizerHistogram, AccumulateMatchesPlainStripStatistics) {
    struct Case {
        int width, height, resolution, first, last, range;
    };
    const Case kCases[] = {
        {16, 9, 300, 0, 16, 256},       {1000, 13, 300, 3, 997, 256}, {250, 900, 300, 0, 250, 64},
        {333, 7, 200, 10, 333, 40},     {90, 5, 300, 1, 90, 8},       {35010, 3, 140000, 5, 35010, 256},
    };
    std::mt19937 rng(5);
    for (const Case& c : kCases) {
        CGrayImage img = CGrayImage::Create(c.width, c.height, c.resolution);
        for (uint32_t i = 0; i < img->DataSize(); ++i) img->Data()[i] = uint8_t(rng() % unsigned(c.range));
        for (int y = 0; y < c.height; ++y)  // flat patches and a margin of excluded pixels
            for (int x = 0; x < c.width / 5; ++x) img->Row(y)[x] = x < c.width / 10 ? kExcludedPixel : 200;
        CBinarizerHistogram fast(img, c.first, c.last);
        CHistogramRow plain(img, c.first, c.last);
        fast.Reset();
        fast.Accumulate(img->Data(), c.height);
        plain.Accumulate(img->Data(), c.height);
        ASSERT_EQ(fast.StripCount(), std::max(1, plain.StripCount())) << c.width;
        auto block = [](const int32_t* b, int n) { return std::vector<int32_t>(b, b + n); };
        for (int k = 0; k < fast.StripCount(); ++k) {
            EXPECT_EQ(fast.Ones(k), plain.Ones(k)) << c.width << " strip " << k;
            EXPECT_EQ(block(fast.LevelCounts(k), 64), block(plain.LevelCounts(k), 64)) << c.width << " strip " << k;
            EXPECT_EQ(block(fast.SimilarCounts(k), 64), block(plain.SimilarCounts(k), 64)) << c.width;
            EXPECT_EQ(block(fast.GradientSums(k), 65), block(plain.GradientSums(k), 65)) << c.width;
            EXPECT_EQ(block(fast.SignSums(k), 65), block(plain.SignSums(k), 65)) << c.width;
            EXPECT_EQ(block(fast.TopologyCounts(k), 65), block(plain.TopologyCounts(k), 65)) << c.width << " strip " << k;
        }
    }
}

}  // namespace
