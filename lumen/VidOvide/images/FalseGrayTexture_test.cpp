// False-gray detection: the neighbourhood filters against a per-pixel reading of their masks,
// block counting at its thresholds, and whole lines: a gray background dithered by ImageMagick
// is found, plain text is not.
#include "lumen/VidOvide/images/FalseGrayTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "lumen/VidOvide/images/BandFixture_test.h"
#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

// A gray band of text at 300 dpi: the glyph coverage of the fixture's renderer drawn in
// black over a background of the given gray (255 white), dithered by ImageMagick.
class FalseGrayTexture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dir = testing::TempDir() + "lumen-dither-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    CRLEImage DitheredLine(int width, int height, int background, int top, int bottom, int size) {
        const CTextBand band = RenderTextBand("Quarterly figures, gray shaded", width, height, 300,
                                              size, 0, 255, 255, 0.0, 1);
        const std::string in = m_dir + "/in.pgm", out = m_dir + "/out.gray";
        {
            std::ofstream f(in, std::ios::binary);
            f << "P5\n" << width << " " << height << "\n255\n";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int paper = y >= top && y < bottom ? background : 255;
                    const int c = band.coverage[size_t(y) * width + x];
                    f.put(char(paper - paper * c / 255));
                }
        }
        const std::string command =
            "convert '" + in + "' -ordered-dither o8x8 -depth 8 'gray:" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream f(out, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(data.size(), size_t(width) * height);
        Pixels px(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (uint8_t(data[size_t(y) * width + x]) < 128) px.set(x, y);
        return Encode(px);
    }

    std::string m_dir;
};

CRasterImage ToRaster(const Pixels& px) {
    CRasterImage r;
    r.InitBlank(px.w, px.h);
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x)
            if (px.at(x, y)) r.SetPixel(x, y);
    return r;
}

Pixels FromRaster(const CRasterImage& r) {
    Pixels px(r.Width(), r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.Row(y)[x / 8] & (1 << (x % 8))) px.set(x, y);
    return px;
}

// The filters read pixel by pixel: the neighbours going round clockwise from the upper left,
// each mask a run of n of them.
Pixels ReferenceFilter(const Pixels& px, int n) {
    const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    const int dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    Pixels out(px.w, px.h);
    for (int y = 1; y + 1 < px.h; ++y)
        for (int x = 1; x + 1 < px.w; ++x) {
            if (!px.at(x, y)) continue;
            for (int first = 0; first < 8; ++first) {
                bool all = true;
                for (int i = 0; i < n; ++i) all = all && px.at(x + dx[(first + i) % 8], y + dy[(first + i) % 8]);
                if (all) out.set(x, y);
            }
        }
    return out;
}

TEST_F(FalseGrayTexture, FiltersMatchPixelReading) {
    std::mt19937 rng(7);
    for (int w : {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 100, 257}) {
        for (int density : {30, 60, 85}) {
            const Pixels px = RandomPixels(rng, w, 23, density);
            const CRasterImage src = ToRaster(px);
            CRasterImage half, quad;
            half.InitBlank(w, 23);
            quad.InitBlank(w, 23);
            KeepHalfPlanePixels(half, src);
            KeepQuadrantPixels(quad, src);
            EXPECT_EQ(FromRaster(half), ReferenceFilter(px, 5)) << w << " " << density;
            EXPECT_EQ(FromRaster(quad), ReferenceFilter(px, 4)) << w << " " << density;
        }
    }
}

TEST_F(FalseGrayTexture, FiltersRefuseRastersOfOtherSizes) {
    CRasterImage a, b, unset;
    a.InitBlank(10, 10);
    b.InitBlank(11, 10);
    EXPECT_THROW(KeepHalfPlanePixels(b, a), Mrw::CInternalError);
    EXPECT_THROW(KeepQuadrantPixels(a, unset), Mrw::CInternalError);
}

// A raster whose block (0, 0) of 10 x 10 has the given number of black pixels.
CRasterImage BlockWith(int black, int width = 10) {
    CRasterImage r;
    r.InitBlank(width, 10);
    for (int i = 0; i < black; ++i) r.SetPixel(i % 10, i / 10);
    return r;
}

TEST_F(FalseGrayTexture, BlockEdgesAt97And3Percent) {
    struct Case {
        int black;
        CTextureBlockCounts expected;
    } cases[] = {{100, {1, 0, 0}}, {97, {1, 0, 0}}, {96, {0, 1, 0}},
                 {3, {0, 1, 0}},   {2, {0, 0, 1}},  {0, {0, 0, 1}}};
    for (const Case& c : cases) {
        CTextureBlockCounts counts;
        CountBlocks(counts, BlockWith(c.black), 0, 10, 10, 10, 0, 10);
        EXPECT_EQ(counts.full, c.expected.full) << c.black;
        EXPECT_EQ(counts.partial, c.expected.partial) << c.black;
        EXPECT_EQ(counts.empty, c.expected.empty) << c.black;
    }
}

TEST_F(FalseGrayTexture, RemainderColumnsFormABlockOnlyWhenMoreThanThree) {
    // 10 x 5 blocks over 23 and 24 columns: two whole blocks, then 3 (dropped) or 4 (counted).
    for (int width : {23, 24}) {
        CRasterImage r;
        r.InitBlank(width, 10);
        CTextureBlockCounts counts;
        CountBlocks(counts, r, 0, 10, 5, 10, 0, width);
        EXPECT_EQ(counts.empty, width == 23 ? 4 : 6) << width;
        // Block rows that do not fit whole are not counted either.
        CountBlocks(counts, r, 0, 9, 5, 10, 0, width);
        EXPECT_EQ(counts.empty, width == 23 ? 2 : 3) << width;
    }
}

TEST_F(FalseGrayTexture, BlockMixRule) {
    struct Case {
        CTextureBlockCounts counts;
        int reference;
        bool expected;
    } cases[] = {
        {{0, 10, 1}, -1, true},   // mostly partial
        {{0, 10, 2}, -1, false},  // 5 E = F + P
        {{1, 14, 0}, -1, false},  // 15 F = P + E
        {{0, 10, 11}, 1, false},  // 10 R < E
        {{0, 0, 2}, 1, true},     // E < 3 R, whatever the mix
        {{0, 10, 5}, 1, false},   // neither: the mix rule answers
        {{0, 30, 5}, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTextureBlockMix(c.counts, c.reference), c.expected)
            << c.counts.full << " " << c.counts.partial << " " << c.counts.empty << " " << c.reference;
}

TEST_F(FalseGrayTexture, MeanShortRunLength) {
    Pixels px(20, 2);
    for (int x : {0, 2, 3, 5, 6, 7}) px.set(x, 0);  // runs 1, 2, 3
    for (int x = 10; x < 20; ++x) px.set(x, 1);      // 10, never short
    const CRLEImage image = Encode(px);
    EXPECT_DOUBLE_EQ(MeanShortRunLength(image, 4), 2.0);
    EXPECT_DOUBLE_EQ(MeanShortRunLength(image, 3), 1.5);
    EXPECT_DOUBLE_EQ(MeanShortRunLength(image, 1), 0.0);
    EXPECT_DOUBLE_EQ(MeanShortRunLength(Encode(Pixels(5, 5)), 4), 0.0);
}


// A line of 25-pixel text at 300 dpi, 440 pixels wide, whose background rows 10 .. 110 are a
// gray near one half dithered by ImageMagick: the texture stands out above and below the
// letters, which fill every window along the line.
CFalseGrayContext LineContext(CRLEImage image, int resolution, bool forced = false) {
    CFalseGrayContext c;
    c.lineImage = std::move(image);
    c.resolution = resolution;
    c.lineHeight = 25;
    c.forced = forced;
    return c;
}

TEST_F(FalseGrayTexture, DitheredGrayUnderTextIsFound) {
    for (int gray : {132, 136}) {
        CFalseGrayContext c = LineContext(DitheredLine(440, 120, gray, 10, 110, 25), 300);
        EXPECT_TRUE(DetectFalseGray(c)) << gray;
        ASSERT_FALSE(c.filteredImage.IsEmpty());
        EXPECT_EQ(c.filteredImage.GetWidth(), 440);
        EXPECT_EQ(c.filteredImage.GetHeight(), 120);
        // The cleaned line keeps the letters and drops the dots.
        const int before = c.lineImage.GetBlackPixelCount();
        const int after = c.filteredImage.GetBlackPixelCount();
        EXPECT_GT(after, 0);
        EXPECT_LT(after * 10, before) << gray;
        EXPECT_GE(c.blocks.full + c.blocks.partial + c.blocks.empty, 1);
    }
}

TEST_F(FalseGrayTexture, PlainTextIsNot) {
    // The same line on white paper, and at a taller line height the dithered one too: a box
    // not well above the line height holds no texture over it.
    CFalseGrayContext plain = LineContext(DitheredLine(440, 120, 255, 10, 110, 25), 300);
    EXPECT_FALSE(DetectFalseGray(plain));
    CFalseGrayContext tall = LineContext(DitheredLine(440, 120, 132, 10, 110, 25), 300);
    tall.lineHeight = 100;
    EXPECT_FALSE(DetectFalseGray(tall));
    CFalseGrayContext empty = LineContext(Encode(Pixels(440, 120)), 300);
    EXPECT_FALSE(DetectFalseGray(empty));
}

TEST_F(FalseGrayTexture, BlockSizeFollowsResolution) {
    EXPECT_EQ(FalseGrayBlockSize(300).height, 6);
    EXPECT_EQ(FalseGrayBlockSize(300).width, 20);
    EXPECT_EQ(FalseGrayBlockSize(200).height, 4);
    EXPECT_EQ(FalseGrayBlockSize(200).width, 13);
    EXPECT_EQ(FalseGrayBlockSize(150).height, 3);
    // At 150 dpi nothing is ever found, in either mode.
    const CRLEImage line = DitheredLine(440, 120, 132, 10, 110, 25);
    for (bool forced : {false, true}) {
        CFalseGrayContext c = LineContext(line, 150, forced);
        EXPECT_FALSE(DetectFalseGray(c)) << forced;
        EXPECT_EQ(c.blocks.full, -1);
    }
}

TEST_F(FalseGrayTexture, WindowsOfOtherSizesAreRefused) {
    CFalseGrayContext c = LineContext(Encode(Pixels(10, 10)), 300);
    EXPECT_THROW(IsTextWindow(Encode(Pixels(10, 10)), Encode(Pixels(10, 9)), c), Mrw::CInternalError);
}

}  // namespace
