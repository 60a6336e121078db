// Tests of gray images, band statistics and row binarization against per-pixel definitions.
#include "lumen/VidOvide/images/GrayImage.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "lumen/VidOvide/images/BinarizeRow.h"
#include "lumen/VidOvide/images/GrayStatistics.h"
#include "lumen/VidOvide/images/StripClusters.h"

namespace {

CGrayImage Filled(int w, int h, uint8_t v, int res = 300) {
    CGrayImage img = CGrayImage::Create(w, h, res);
    std::fill(img->Data(), img->Data() + img->DataSize(), v);
    return img;
}

TEST(GrayImage, ExcludeColumnsClipsAndKeepsSharingWhenEmpty) {
    CGrayImage a = Filled(6, 2, 9);
    CGrayImage b = a;
    CGrayImage::ExcludeColumns(b, 4, 4);
    EXPECT_EQ(a.Get(), b.Get());
    CGrayImage::ExcludeColumns(b, -5, 100);
    EXPECT_NE(a.Get(), b.Get());
    for (uint32_t i = 0; i < b->DataSize(); ++i) EXPECT_EQ(b->Data()[i], 1);
    EXPECT_EQ(a->Data()[0], 9);  // the other holder's view is unchanged
}

TEST(GrayImage, MapLevels) {
    CGrayImage src = CGrayImage::Create(256, 1, 300);
    for (int i = 0; i < 256; ++i) src->Data()[i] = uint8_t(i);
    CGrayImage id = CGrayImage::MapLevels(src, 0, 255);
    CGrayImage flat = CGrayImage::MapLevels(src, 1, 1);
    CGrayImage inv = CGrayImage::MapLevels(src, 300, -20);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(id->Data()[i], i);
        EXPECT_EQ(flat->Data()[i], i == 1 ? 1 : 0);
        const int v = std::clamp((300 * (255 - i) - 20 * i) / 255, 0, 255);
        EXPECT_EQ(inv->Data()[i], i == 1 ? 1 : (v == 1 ? 0 : v));
    }
}

TEST(GrayImage, ScaledAndCutImages) {
    CGrayImage src = CGrayImage::Create(5, 4, 200);
    for (int i = 0; i < 20; ++i) src->Data()[i] = uint8_t(10 * i);
    CGrayImage s = CGrayImage::CreateScaled(src, {1, 0, 4, 4}, 3, 7);
    ASSERT_EQ(s->width, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s->Row(y)[x], src->Row((2 + 4 * y) / 7)[1 + x]);
    CGrayImage c = CGrayImage::CreateForRect(src, {2, 1, 4, 3});
    EXPECT_EQ(c->Row(1)[1], src->Row(2)[3]);
    EXPECT_EQ(c->resolution, 200);
    EXPECT_THROW(CGrayImage::CreateForRect(src, {2, 1, 6, 3}), Mrw::CErrorException);
}

TEST(GrayImage, DoubledSmallImageCopiesBlocks) {
    CGrayImage src = CGrayImage::Create(3, 3, 150);
    for (int i = 0; i < 9; ++i) src->Data()[i] = uint8_t(20 * i + 5);
    CGrayImage d = CGrayImage::CreateDoubled(src);
    ASSERT_EQ(d->width, 6);
    EXPECT_EQ(d->resolution, 300);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(d->Row(y)[x], src->Row(y / 2)[x / 2]);
    EXPECT_FALSE(CGrayImage::CreateDoubled(CGrayImage()));
}

// The bitmap of a gray image, read back by netpbm's BMP reader: ink shows as dark gray.
std::vector<int> DecodeBitmapWithNetpbm(const CDibBitmap& bitmap) {
    std::string dir = testing::TempDir() + "lumen-bmp-XXXXXX";
    if (!::mkdtemp(dir.data())) return {};
    const std::string file = std::string(dir) + "/gray.bmp";
    const std::vector<uint8_t> bytes = bitmap.FileBytes();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<int> values;
    const std::string cmd = "bmptopnm " + file + " 2>/dev/null | ppmtopgm 2>/dev/null | pnmtoplainpnm 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::string magic;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) magic.append(buf, n);
        ::pclose(p);
        std::istringstream in(magic);
        in >> magic;
        for (int v; in >> v;) values.push_back(v);
    }
    std::filesystem::remove_all(dir);
    return values;
}

TEST(GrayImageBitmap, RowsArePaddedToWholeWordsAndReadBack) {
    for (int width : {5, 8, 1, 7}) {
        CGrayImage img = CGrayImage::Create(width, 3, 300);
        for (uint32_t i = 0; i < img->DataSize(); ++i) img->Data()[i] = uint8_t(i * 37 + 2);
        Mrw::CPtr<CDibBitmap> bitmap = CGrayImage::CreateBitmap(img);
        EXPECT_EQ(bitmap->Width(), width);
        EXPECT_EQ(bitmap->Height(), 3);
        EXPECT_EQ(bitmap->BitsPerPixel(), 8);
        const size_t stride = size_t(width + 3) / 4 * 4;  // 5 gives 8, 8 stays 8
        ASSERT_EQ(bitmap->Stride(), stride);
        for (int y = 0; y < 3; ++y)
            for (size_t x = 0; x < stride; ++x)
                EXPECT_EQ(bitmap->Bits()[size_t(y) * stride + x], x < size_t(width) ? img->Row(y)[x] : 0)
                    << width << " " << x << " " << y;
        // No resolution; rows top-down.
        const auto& info = bitmap->InfoBlock();
        EXPECT_EQ(info[24] | info[25] | info[28] | info[29], 0);
        EXPECT_FALSE(bitmap->IsBottomUp());
        // The file as an outside reader sees it: width, height, maximum, then gray 255 - ink.
        const std::vector<int> pgm = DecodeBitmapWithNetpbm(*bitmap);
        ASSERT_EQ(pgm.size(), 3u + size_t(width) * 3) << width;
        EXPECT_EQ(pgm[0], width);
        EXPECT_EQ(pgm[1], 3);
        for (uint32_t i = 0; i < img->DataSize(); ++i) EXPECT_EQ(pgm[3 + i], 255 - img->Data()[i]) << width << " " << i;
    }
    EXPECT_THROW(CGrayImage::CreateBitmap(CGrayImage()), Mrw::CInternalError);
    EXPECT_THROW(CGrayImage::CreateBitmap(CGrayImage::Create(0, 4, 300)), Mrw::CInternalError);
}

TEST(GrayStatistics, SlidingMaximum) {
    CSlidingMaximum m(1);
    for (uint8_t v : {10, 20, 5}) m.Push(v);
    EXPECT_EQ(m.Current(), 5);
    EXPECT_EQ(m.SmallestExpired(), 20);
    EXPECT_EQ(m.LargestEver(), 20);
}

TEST(GrayStatistics, CountLimitAndBadResolution) {
    EXPECT_EQ(StripCountLimit(80, 100, 300, 50, 77), 5);
    EXPECT_THROW(StripCountLimit(80, 100, 0, 50, 77), Mrw::CErrorException);
    EXPECT_EQ(SquareRootSearch(0), 0);
    EXPECT_EQ(SquareRootSearch(101), 10);
}

TEST(GrayStatistics, SingleGrayColumnsAndNoCore) {
    // A band without core rows: every row weighs 3; a single gray value g gives
    // Q = max(mean, representative of g's bucket) and no contrast.
    for (int g : {0, 2, 37, 200, 255}) {
        CGrayImage img = Filled(40, 12, uint8_t(g));
        CBinarizationParams params;
        params[0] = params[1] = params[2] = 12;
        CThresholds P = CThresholds::Create(40), Q = CThresholds::Create(40);
        CalculateColumnStatistics(img, params, *P, *Q);
        const int mean = int(ReciprocalMean(int64_t(g) * 36, 36));
        EXPECT_EQ(Q->Data()[7], std::max(mean == 1 ? 2 : mean, BucketValue(GrayBucket(g)))) << g;
        EXPECT_EQ(P->Data()[7], 0) << g;
    }
}

// The runs of a row by the definition: ink where value >= threshold + offset.
std::vector<uint32_t> NaiveRuns(const uint8_t* p, const uint8_t* t, int w, int offset) {
    std::vector<uint32_t> runs;
    for (int x = 0; x < w;) {
        if (int(p[x]) < int(t[x]) + offset) {
            ++x;
            continue;
        }
        int e = x;
        while (e < w && int(p[e]) >= int(t[e]) + offset) ++e;
        runs.push_back(MakeRLERun(x, e));
        x = e;
    }
    return runs;
}

TEST(BinarizeRow, MatchesPerPixelDefinition) {
    std::mt19937 rng(7);
    for (int w : {1, 2, 7, 64, 333})
        for (int offset : {-300, -10, 0, 10, 256}) {
            std::vector<uint8_t> p(static_cast<size_t>(w)), t(static_cast<size_t>(w));
            for (auto& v : p) v = uint8_t(rng());
            for (auto& v : t) v = uint8_t(rng());
            std::vector<uint32_t> out(size_t((w + 1) / 2));
            uint32_t* end = BinarizeRow(out.data(), p.data(), t.data(), w, offset);
            EXPECT_EQ(std::vector<uint32_t>(out.data(), end), NaiveRuns(p.data(), t.data(), w, offset))
                << w << " " << offset;
        }
}

// The whole-image form gives a valid run-length image of the gray image's size, row by row
// the per-pixel runs.
TEST(BinarizeRow, WholeImageAndEdgeRows) {
    CGrayImage img = Filled(9, 2, 100);
    img->Row(1)[4] = 0;
    CThresholds t = CThresholds::Create(9);
    std::fill(t->Data(), t->Data() + 9, 100);
    const CRLEImage r = BinarizeGrayImage(img, t, 0);
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.GetWidth(), 9);
    EXPECT_EQ(r.GetHeight(), 2);
    const uint32_t want[] = {MakeRLERun(0, 9), RLE_LINE_END, MakeRLERun(0, 4), MakeRLERun(5, 9), RLE_LINE_END};
    ASSERT_EQ(r.GetRunDataLength(), 5);
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), r.GetRunData()));
    EXPECT_EQ(BinarizeGrayImage(Filled(9, 2, 255), t, 156).GetBlackPixelCount(), 0);
    EXPECT_THROW(BinarizeGrayImage(img, CThresholds::Create(3), 0), Mrw::CErrorException);
    EXPECT_THROW(BinarizeGrayImage(Filled(RLE_MAX_SIZE + 1, 1, 0), CThresholds::Create(RLE_MAX_SIZE + 1), 0),
                 Mrw::CErrorException);

    std::mt19937 rng(3);
    CGrayImage noisy = Filled(301, 40, 0);
    CThresholds levels = CThresholds::Create(301);
    for (uint32_t i = 0; i < noisy->DataSize(); ++i) noisy->Data()[i] = uint8_t(rng());
    for (int x = 0; x < 301; ++x) levels->Data()[x] = uint8_t(rng());
    const CRLEImage big = BinarizeGrayImage(noisy, levels, -10);
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.GetRunDataLength(), big.GetCapacity());  // the body holds exactly the words used
    const uint32_t* line = big.GetRunData();
    for (int y = 0; y < 40; ++y) {
        std::vector<uint32_t> got;
        for (; *line != RLE_LINE_END; ++line) got.push_back(*line);
        ++line;
        ASSERT_EQ(got, NaiveRuns(noisy->Row(y), levels->Data(), 301, -10)) << "row " << y;
    }
}

TEST(BinarizeRow, MaskedForms) {
    const uint8_t p[12] = {200, 200, 200, 200, 0, 0, 200, 200, 200, 0, 200, 200};
    const uint8_t t[12] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    const uint32_t mask[] = {MakeRLERun(1, 3), MakeRLERun(5, 8), MakeRLERun(10, 12), RLE_LINE_END};
    uint32_t out[8];
    const uint32_t* m = mask;
    uint32_t* end = BinarizeRowInMask(out, m, t, p, 10, 0);
    ASSERT_EQ(end - out, 2);  // the mask run at 10 starts at the end x
    EXPECT_EQ(out[0], MakeRLERun(1, 3));  // stops at the mask run's end
    EXPECT_EQ(out[1], MakeRLERun(6, 8));
    EXPECT_EQ(m, mask + 2);
    const uint32_t forced[] = {MakeRLERun(4, 6), RLE_LINE_END};
    const uint32_t* f = forced;
    m = mask;
    end = BinarizeRowInMaskWithForced(out, f, m, t, p, 12, 0);
    ASSERT_EQ(end - out, 3);
    EXPECT_EQ(out[1], MakeRLERun(5, 8));  // forced ink joins the tested run
}

TEST(StripClusters, SingleHumpAndInsertRules) {
    int32_t h[64] = {};
    const int hump[] = {2, 4, 10, 40, 80, 40, 10, 4, 2};
    for (int i = 0; i < 9; ++i) h[20 + i] = hump[i];
    CStripDesc s;
    s.width = 1, s.height = 1, s.resolution = 300;
    BuildClusters(s, h);
    ASSERT_EQ(s.clusters.size(), 1u);
    EXPECT_EQ(s.clusters[0].low, 23);  // first count above a quarter of the hump over its ends
    EXPECT_EQ(s.clusters[0].high, 25);
    EXPECT_EQ(s.clusters[0].mean, 24);

    CStripDesc l;
    l.width = 80, l.height = 100, l.resolution = 300;
    int32_t S1[65] = {}, S3[65] = {};
    int at = 1;
    for (int w : {2, 3, 4, 5, 6}) {
        for (int i = 0; i < w; ++i) S1[at + i] = 100000;
        at += w + 6;
    }
    BuildLevelRanges(l, S1, S3);
    ASSERT_EQ(l.levelRanges.size(), 4u);
    EXPECT_EQ(l.levelRanges[0].high - l.levelRanges[0].low, 3);

    CStripDesc g;
    g.InsertGrayRange(10, 20, {});
    g.InsertGrayRange(30, 40, {});
    g.InsertGrayRange(15, 35, {});
    ASSERT_EQ(g.grayRanges.size(), 1u);
    EXPECT_EQ(g.grayRanges[0].low, 10);
    EXPECT_EQ(g.grayRanges[0].high, 40);
    g.open = false;
    EXPECT_THROW(g.InsertGrayRange(1, 2, {}), Mrw::CInternalError);
    EXPECT_THROW(CCluster().GetComponent(5), Mrw::CInternalError);
}

}  // namespace
