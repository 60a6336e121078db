// The host's layout on a drawn page with exact truth: a running head and page number, a
// letter-spaced heading over a rule, two columns, a framed figure of random dots beside a
// block, and specks of 1 to 6 pixels (made by tools/make_layout_fixture.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Layout.h"
#include "host/PageImage.h"

#include <leptonica/allheaders.h>

#include <cstdint>

namespace {

struct SFixture {
    std::vector<Mrw::CRect> lines;
    Mrw::CRect figure, rule;
};

SFixture ReadFixture(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    SFixture f;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream s(text);
        std::string mark, name;
        Mrw::CRect b;
        if (text.rfind("# figure ", 0) == 0 || text.rfind("# rule ", 0) == 0) {
            s >> mark >> name >> b.left >> b.top >> b.right >> b.bottom;
            (name == "figure" ? f.figure : f.rule) = b;
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        s >> b.left >> b.top >> b.right >> b.bottom;
        EXPECT_FALSE(s.fail()) << text;
        f.lines.push_back(b);
    }
    return f;
}

bool Near(const Mrw::CRect& a, const Mrw::CRect& b, int d) {
    return std::abs(a.left - b.left) <= d && std::abs(a.top - b.top) <= d && std::abs(a.right - b.right) <= d &&
           std::abs(a.bottom - b.bottom) <= d;
}

TEST(LayoutPage, EveryDrawnLineOnceNothingInTheFigure) {
    const std::string dir = std::string(LUMEN_HOST_TESTDATA) + "/../layout";
    const CPageImage page = CPageImage::Load(dir + "/page.tif", 0);
    const SFixture truth = ReadFixture(dir + "/page-lines.txt");
    ASSERT_GT(truth.lines.size(), 20u);
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    std::vector<SLayoutLine> found;
    for (const SLayoutBlock& block : layout.blocks)
        for (const SLayoutLine& line : block.lines) found.push_back(line);
    for (const Mrw::CRect& t : truth.lines) {
        int matches = 0;
        for (const SLayoutLine& l : found) matches += Near(l.box, t, 2);
        EXPECT_EQ(matches, 1) << "line " << t.left << " " << t.top << " " << t.right << " " << t.bottom;
    }
    for (const SLayoutLine& l : found) {
        bool drawn = false;
        for (const Mrw::CRect& t : truth.lines) drawn = drawn || Near(l.box, t, 2);
        EXPECT_TRUE(drawn) << "found a line that was not drawn: " << l.box.left << " " << l.box.top << " "
                           << l.box.right << " " << l.box.bottom;
    }
    // The rule and the frame are separators or pictures, and the frame's dots are no text.
    bool rule = false, figure = false;
    for (const Mrw::CRect& s : layout.separators) rule = rule || Near(s, truth.rule, 2);
    for (const auto* list : {&layout.separators, &layout.pictures})
        for (const Mrw::CRect& p : *list) figure = figure || Near(p, truth.figure, 2);
    EXPECT_TRUE(rule);
    EXPECT_TRUE(figure);
}

// Running head and page number stand apart, the columns are read left then right, and the
// letter-spaced heading is one line.
TEST(LayoutPage, BlocksInReadingOrder) {
    const std::string dir = std::string(LUMEN_HOST_TESTDATA) + "/../layout";
    const CPageImage page = CPageImage::Load(dir + "/page.tif", 0);
    const SFixture truth = ReadFixture(dir + "/page-lines.txt");
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    ASSERT_GE(layout.blocks.size(), 5u);
    auto blockOf = [&](const Mrw::CRect& t) {
        for (std::size_t k = 0; k < layout.blocks.size(); ++k)
            for (const SLayoutLine& l : layout.blocks[k].lines)
                if (Near(l.box, t, 2)) return int(k);
        return -1;
    };
    const int head = blockOf(truth.lines[0]), number = blockOf(truth.lines[1]), heading = blockOf(truth.lines[2]);
    EXPECT_NE(head, number);
    EXPECT_EQ(layout.blocks[heading].lines.size(), 1u);
    // Body lines: within a column top to bottom, the left column's before the right one's.
    int last = -1, lastTop = -1, lastLeft = -1;
    for (std::size_t i = 3; i < truth.lines.size(); ++i) {
        const Mrw::CRect& t = truth.lines[i];
        if (t.top >= 2000) break;  // the block beside the figure
        const int k = blockOf(t);
        ASSERT_GE(k, 0);
        EXPECT_GE(k, last);
        if (k == last && t.left == lastLeft) { EXPECT_GT(t.top, lastTop); }
        last = k, lastTop = t.top, lastLeft = t.left;
    }
}

}  // namespace

namespace {

// A page that is all picture gives no lines: a halftone screen (a dot of random size in every
// 4 x 4 cell) and a dark scan with light specks.
TEST(LayoutPage, AllPictureGivesNoLines) {
    std::uint32_t state = 12345;
    auto random = [&](int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % std::uint32_t(n));
    };
    CPixPtr halftone(pixCreate(1700, 2200, 1));
    for (int y = 0; y < 2200; y += 4)
        for (int x = 0; x < 1700; x += 4) {
            const int size = 1 + random(3);
            pixRasterop(halftone.get(), x, y, size, size, PIX_SET, nullptr, 0, 0);
        }
    CPixPtr dark(pixCreate(1700, 2200, 1));
    pixSetAll(dark.get());
    for (int k = 0; k < 40000; ++k) pixRasterop(dark.get(), random(1698), random(2198), 2, 2, PIX_CLR, nullptr, 0, 0);
    for (Pix* page : {halftone.get(), dark.get()}) {
        const SPageLayout layout = FindLayout(page, 200);
        std::size_t lines = 0;
        for (const SLayoutBlock& block : layout.blocks) lines += block.lines.size();
        EXPECT_EQ(lines, 0u);
    }
}

}  // namespace
