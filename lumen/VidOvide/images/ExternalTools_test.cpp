// Run images against outside implementations: PBM files of the netpbm tools, read and written
// both ways, and Leptonica's rank-2 reduction for the halving.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/VidOvide/images/RLEImage.h"

namespace {

class ExternalTools : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dir = testing::TempDir() + "lumen-pbm-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    void Run(const std::string& command) const {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string m_dir;
};

// Raw PBM: "P4", width, height, one white space, rows of (width + 7) / 8 bytes, black 1.
CRLEImage ReadPbm(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data.substr(0, 2), "P4") << path;
    size_t pos = 2;
    auto number = [&] {
        while (pos < data.size() && (isspace(uint8_t(data[pos])) || data[pos] == '#')) {
            if (data[pos] == '#') pos = data.find('\n', pos);
            ++pos;
        }
        int v = 0;
        while (pos < data.size() && isdigit(uint8_t(data[pos]))) v = v * 10 + (data[pos++] - '0');
        return v;
    };
    const int w = number(), h = number();
    ++pos;
    EXPECT_EQ(data.size() - pos, size_t((w + 7) / 8) * h) << path;
    std::vector<uint32_t> words(size_t(h) * ((w + 3) / 2));
    uint32_t* end = BitsToRLELines(reinterpret_cast<const uint8_t*>(data.data() + pos), w, words.data(), true, 1, h);
    return CRLEImage::FromRunWords(w, h, words.data(), size_t(end - words.data()));
}

void WritePbm(const CRLEImage& image, const std::string& path) {
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<uint8_t> bits(size_t((w + 7) / 8) * h);
    RLELinesToBits(image.GetRunData(), bits.data(), w, true, 1, h);
    std::ofstream f(path, std::ios::binary);
    f << "P4\n" << w << " " << h << "\n";
    f.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
}

TEST_F(ExternalTools, NetpbmAgreesOnTextImages) {
    Run("printf 'Lumen reads bilevel pages.\\nOdd widths: 0123456789 {}\\n' | pbmtext -builtin bdf > " + Path("text.pbm"));
    const CRLEImage text = ReadPbm(Path("text.pbm"));
    ASSERT_GT(text.GetBlackPixelCount(), 100);
    ASSERT_NE(text.GetWidth() % 8, 0) << "want a width that leaves padding bits";

    // Our writing read back by netpbm: a plain copy reproduces the image.
    WritePbm(text, Path("ours.pbm"));
    Run("pamflip -null " + Path("ours.pbm") + " > " + Path("copy.pbm"));
    EXPECT_TRUE(ReadPbm(Path("copy.pbm")).IsEqual(text));

    struct {
        const char* tool;
        CRLEImage ours;
    } cases[] = {
        {"pamflip -transpose", text.Transpose()},
        {"pamflip -lr", [&] {
             CRLEImage m = text;
             m.MirrorHorizontally();
             return m;
         }()},
        {"pamcut -left 5 -top 3 -width 40 -height 11", text.CropToRect(Mrw::CRect(5, 3, 45, 14))},
        {"pamenlarge 2", text.DoubleSize()},
    };
    for (const auto& c : cases) {
        Run(std::string(c.tool) + " " + Path("text.pbm") + " > " + Path("theirs.pbm"));
        const CRLEImage theirs = ReadPbm(Path("theirs.pbm"));
        EXPECT_TRUE(c.ours.IsEqual(theirs)) << c.tool;
        // And netpbm reads what we wrote of the result.
        WritePbm(c.ours, Path("result.pbm"));
        Run("pamflip -null " + Path("result.pbm") + " > " + Path("back.pbm"));
        EXPECT_TRUE(ReadPbm(Path("back.pbm")).IsEqual(theirs)) << c.tool;
    }
}

TEST(Leptonica, HalvingIsRankTwoReduction) {
    std::mt19937 rng(23);
    for (int iter = 0; iter < 60; ++iter) {
        const int w = 2 + iter * 7 % 190, h = 2 + iter % 37;
        const Pixels px = RandomPixels(rng, w, h, 20 + iter % 60);
        PIX* pix = pixCreate(w, h, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (px.at(x, y)) pixSetPixel(pix, x, y, 1);
        PIX* reduced = pixReduceRankBinary2(pix, 2, nullptr);
        ASSERT_NE(reduced, nullptr);
        const Pixels ours = Decode(Encode(px).HalveSize());
        // Leptonica drops an odd last column; we keep it, so compare the columns both have.
        ASSERT_EQ(int(pixGetWidth(reduced)), w / 2);
        ASSERT_EQ(ours.h, int(pixGetHeight(reduced)));
        for (int y = 0; y < ours.h; ++y)
            for (int x = 0; x < w / 2; ++x) {
                l_uint32 v;
                pixGetPixel(reduced, x, y, &v);
                ASSERT_EQ(ours.at(x, y), v != 0) << w << "x" << h << " at " << x << "," << y;
            }
        pixDestroy(&reduced);
        pixDestroy(&pix);
    }
}

}  // namespace
