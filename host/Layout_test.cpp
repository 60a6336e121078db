// The host's layout against the lines the renderer drew on the sample page.
#include "host/Layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

TEST(Layout, EmptyPageHasNoBlocks) {
    EXPECT_TRUE(FindLayout(std::vector<Mrw::CRect>{}, 100, 100, 300).blocks.empty());
    EXPECT_TRUE(FindLayout(std::vector<Mrw::CRect>{Mrw::CRect(-10, -10, -5, -5), Mrw::CRect(5, 5, 5, 9)}, 100, 100, 300).blocks.empty());
}

}  // namespace
