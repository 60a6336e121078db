// The host's layout against the lines the renderer drew on the sample page.
#include "host/Layout.h"
#include "host/Components.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/HostError.h"
#include "host/PageImage.h"

namespace {

struct STruthLine {
    int block, line;
    Mrw::CRect box;
    int base;
};

std::vector<STruthLine> ReadTruth(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<STruthLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        STruthLine t{};
        s >> t.block >> t.line >> t.box.left >> t.box.top >> t.box.right >> t.box.bottom >> t.base;
        EXPECT_FALSE(s.fail()) << text;
        lines.push_back(t);
    }
    return lines;
}

TEST(Layout, SamplePageBlocksAndLinesMatchWhatWasDrawn) {
    const std::string dir = LUMEN_HOST_TESTDATA;
    const CPageImage page = CPageImage::Load(dir + "/page.tif", 0);
    EXPECT_TRUE(page.ResolutionFromFile());
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    const std::vector<STruthLine> truth = ReadTruth(dir + "/page-lines.txt");
    ASSERT_FALSE(truth.empty());
    ASSERT_EQ(int(layout.blocks.size()), truth.back().block + 1);
    for (const STruthLine& t : truth) {
        SCOPED_TRACE("block " + std::to_string(t.block) + " line " + std::to_string(t.line));
        const SLayoutBlock& block = layout.blocks[t.block];
        ASSERT_LT(t.line, int(block.lines.size()));
        const SLayoutLine& l = block.lines[t.line];
        EXPECT_NEAR(l.box.left, t.box.left, 2);
        EXPECT_NEAR(l.box.top, t.box.top, 2);
        EXPECT_NEAR(l.box.right, t.box.right, 2);
        EXPECT_NEAR(l.box.bottom, t.box.bottom, 2);
        EXPECT_NEAR(l.base, t.base, 2);
        // What the recognizer relies on of a host line.
        EXPECT_LE(l.upper, l.top);
        EXPECT_LT(l.top, l.base);
        EXPECT_LE(l.base, l.lower);
        EXPECT_LT(l.left, l.right);
        EXPECT_TRUE(block.box.left <= l.left && l.right <= block.box.right && block.box.top <= l.upper &&
                    l.lower <= block.box.bottom);
    }
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        const int drawn = int(std::count_if(truth.begin(), truth.end(), [&](auto& t) { return t.block == int(b); }));
        EXPECT_EQ(int(layout.blocks[b].lines.size()), drawn) << "block " << b;
    }
}

TEST(Layout, LineBandsDoNotReachIntoNeighbourInk) {
    // Three lines of letter-sized boxes with a dot above the middle one.
    std::vector<Mrw::CRect> boxes;
    for (int line = 0; line < 3; ++line)
        for (int x = 0; x < 10; ++x) boxes.emplace_back(100 + 30 * x, 100 + 40 * line, 120 + 30 * x, 130 + 40 * line);
    boxes.emplace_back(150, 134, 154, 138);  // a dot between the first and the second line
    const SPageLayout layout = FindLayout(boxes, 1000, 1000, 300);
    ASSERT_EQ(layout.blocks.size(), 1u);
    const auto& lines = layout.blocks[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].base, 130 + 40 * int(k));
        if (k > 0) {
            EXPECT_GE(lines[k].upper, lines[k - 1].box.bottom);
        }
        if (k + 1 < lines.size()) {
            EXPECT_LE(lines[k].lower, lines[k + 1].box.top);
        }
    }
}

// Two columns of lines with a caption across their gutter, its letters some tall and some
// short: the columns are cut apart above and below the caption, and the caption stays one
// line, its tall letters with its short ones (not split off into the rows above it).
TEST(Layout, CaptionAcrossTheGutterStaysOneLine) {
    std::vector<Mrw::CRect> boxes;
    // Letters 18 wide, every third one 22 tall (an ascender), the others 16, on base lines 36
    // apart; tall letters are kept off the caption's middle, which crosses the gutter.
    const auto line = [&](int from, int to, int base, bool caption) {
        for (int x = from, k = 0; x + 18 <= to; x += 22, ++k) {
            const bool tall = k % 3 == 0 && !(caption && x > 500 && x < 700);
            boxes.emplace_back(x, base - (tall ? 22 : 16), x + 18, base);
        }
    };
    const int caption = 100 + 36 * 10;
    for (int row = 0; row < 21; ++row) {
        const int base = 100 + 36 * row;
        if (base == caption) {
            line(100, 1100, base, true);
            continue;
        }
        line(100, 500, base, false);
        line(700, 1100, base, false);
    }
    const SPageLayout layout = FindLayout(boxes, 1200, 1200, 300);
    int across = 0;
    for (const SLayoutBlock& block : layout.blocks)
        for (const SLayoutLine& l : block.lines)
            if (l.box.top < caption && l.box.bottom > caption - 10) {
                ++across;
                EXPECT_EQ(l.box.left, 100);
                EXPECT_GE(l.box.right, 1080);
                EXPECT_EQ(l.box.top, caption - 22);
            }
    EXPECT_EQ(across, 1);
    // The columns apart above and below it.
    int narrow = 0;
    for (const SLayoutBlock& block : layout.blocks) narrow += block.box.Width() < 500;
    EXPECT_GE(narrow, 4);
}

TEST(Layout, EmptyPageHasNoBlocks) {
    EXPECT_TRUE(FindLayout(std::vector<Mrw::CRect>{}, 100, 100, 300).blocks.empty());
    EXPECT_TRUE(FindLayout(std::vector<Mrw::CRect>{Mrw::CRect(-10, -10, -5, -5), Mrw::CRect(5, 5, 5, 9)}, 100, 100, 300).blocks.empty());
}

// A page of dots every other pixel of every row: half of its pixels are runs.
CPixPtr Dots(int width, int height) {
    CPixPtr pix(pixCreate(width, height, 1));
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y)
        for (int w = 0; w < wpl; ++w) data[std::size_t(y) * wpl + w] = 0xAAAAAAAA;
    return pix;
}

class HostLimits : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = testing::TempDir() + "lumen-limits-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    int Lumen(const std::string& args) {
        const std::string command = std::string(LUMEN_HOST_COMMAND) + " -q " + args + " >" + dir + "/out 2>" + dir + "/err";
        const int raw = std::system(command.c_str());
        std::ifstream in(dir + "/err");
        err.assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir, err;
};

TEST_F(HostLimits, LayoutCountsRunsAgainstTheLimitOfThePageSize) {
    EXPECT_EQ(MaxPageRuns(2550, 3300), 2805000);  // a letter page at 300 dpi
    EXPECT_EQ(MaxPageRuns(100, 100), 40000);
    EXPECT_EQ(MaxPageRuns(32766, 32766), 6000000);
    // Dots: refused with the reason, whatever part of the page they cover.
    const CPixPtr dots = Dots(1000, 1000);
    try {
        FindLayout(dots.get(), 300);
        ADD_FAILURE() << "a page of dots was read";
    } catch (const CHostError& e) {
        EXPECT_NE(std::string(e.what()).find("more than 333333 runs of black pixels"), std::string::npos) << e.what();
    }
    // Under the limit the page is read: 7000 squares in 80 lines, 42000 runs.
    CPixPtr grid(pixCreate(1400, 1120, 1));
    for (int y = 0; y < 1120; y += 14)
        for (int x = 0; x < 1400; x += 16) pixRasterop(grid.get(), x, y, 8, 6, PIX_SET, nullptr, 0, 0);
    const SPageLayout layout = FindLayout(grid.get(), 300);
    std::size_t lines = 0;
    for (const auto& b : layout.blocks) lines += b.lines.size();
    EXPECT_EQ(lines, 80u);
    // What Leptonica cannot label is an error, never an empty page.
    EXPECT_THROW(FindLayout(nullptr, 300), CHostError);
    CPixPtr gray(pixCreate(10, 10, 8));
    EXPECT_THROW(FindLayout(gray.get(), 300), CHostError);
}

// The largest page of dots: a small PNG whose labelling alone would take gigabytes.
TEST_F(HostLimits, LargestPageOfDotsIsRefused) {
    const CPixPtr dots = Dots(CPageImage::MaxSide, CPageImage::MaxSide);
    const std::string file = dir + "/dots.png";
    ASSERT_EQ(pixWrite(file.c_str(), dots.get(), IFF_PNG), 0);
    for (const char* mode : {"-L ", ""}) {
        EXPECT_EQ(Lumen(mode + file), 1);
        EXPECT_EQ(err, "lumen: " + file +
                           ": the page holds more than 6000000 runs of black pixels, more than a page of text or "
                           "halftone of its size; it looks like noise\n");
    }
}

// A resolution from the file has the bounds of --resolution; the option replaces it.
TEST_F(HostLimits, ResolutionFromTheFileHasTheBoundsOfTheOption) {
    CPixPtr page(pixRead(LUMEN_HOST_TESTDATA "/page.tif"));
    ASSERT_TRUE(page);
    const struct {
        int dpi;
        int status;
    } cases[] = {{9600, 0}, {9601, 1}, {60000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        pixSetResolution(page.get(), c.dpi, c.dpi);
        const std::string file = dir + "/page.tif";
        ASSERT_EQ(pixWrite(file.c_str(), page.get(), IFF_TIFF_G4), 0);
        EXPECT_EQ(Lumen("-L " + file), c.status) << err;
        if (c.status != 0) {
            EXPECT_EQ(err, "lumen: " + file + ": has a resolution of " + std::to_string(c.dpi) +
                               " dpi, more than the 9600 Lumen reads; give one with --resolution\n");
        }
        EXPECT_EQ(Lumen("-L -r 300 " + file), 0) << err;
    }
}

}  // namespace
