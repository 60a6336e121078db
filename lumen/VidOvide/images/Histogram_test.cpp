// Histogram searches and strip statistics.
#include "lumen/VidOvide/images/Histogram.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/images/HistogramRow.h"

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

}  // namespace
