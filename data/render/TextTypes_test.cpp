// Tests of what sets the text types apart: rows doubled for low fax, the underline through the
// descenders, dot-matrix print from a bitmap strike, and the drop capital of a page.
#include "data/render/TextTypes.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>

#include "data/render/RenderFixture_test.h"
#include "data/render/WordText.h"

namespace LumenRender {
namespace {

TEST(TextTypes, LowFaxSendsEveryRowTwice) {
    const std::string text = Sample("latin");
    SRenderRequest low = TypeRequest("FaxLow", text), fine = TypeRequest("Fax", text);
    SRenderResult lo = Render(low), fi = Render(fine);
    EXPECT_EQ(lo.truth.xDpi, 204);
    EXPECT_EQ(lo.truth.yDpi, 196);
    EXPECT_EQ(lo.truth.renderedYDpi, 98);
    ASSERT_EQ(lo.gray.height % 2, 0);
    int w = lo.gray.width;
    for (int y = 0; y < lo.gray.height; y += 2) {
        ASSERT_TRUE(std::equal(lo.gray.ink.begin() + y * w, lo.gray.ink.begin() + (y + 1) * w,
                               lo.gray.ink.begin() + (y + 1) * w))
            << "gray row " << y;
        ASSERT_TRUE(std::equal(lo.bits.bits.begin() + y * w, lo.bits.bits.begin() + (y + 1) * w,
                               lo.bits.bits.begin() + (y + 1) * w))
            << "bit row " << y;
    }
    for (const auto& m : lo.masks) {
        EXPECT_EQ(m.box.top % 2, 0);
        EXPECT_EQ(m.box.Height() % 2, 0);
    }
    const SLineTruth &l = lo.truth.blocks[0].lines[0], &f = fi.truth.blocks[0].lines[0];
    EXPECT_EQ(l.baseline % 2, 0);
    EXPECT_EQ(l.bandTop % 2, 0);
    EXPECT_EQ(l.bandBottom % 2, 0);
    // The same 204 dpi across, the same height within the rounding of the half resolution.
    ASSERT_EQ(l.clusters.size(), f.clusters.size());
    for (std::size_t i = 0; i < l.clusters.size(); ++i)
        EXPECT_DOUBLE_EQ(l.clusters[i].penX, f.clusters[i].penX);
    EXPECT_NEAR(l.baseline - l.top, f.baseline - f.top, 2);
    EXPECT_NEAR(l.capHeight, f.capHeight, 2);
    EXPECT_NEAR(l.box.Height(), f.box.Height(), 3);

    // A page keeps the size and margins asked for; an odd height cannot be doubled.
    low.layout = ELayout::page;
    low.page.width = 900;
    low.page.height = 400;
    low.page.marginTop = 40;
    SRenderResult page = Render(low);
    EXPECT_EQ(page.gray.height, 400);
    EXPECT_EQ(page.truth.height, 400);
    EXPECT_GE(page.truth.blocks[0].lines[0].bandTop, 40);
    EXPECT_LT(page.truth.blocks[0].lines[0].bandTop, 40 + 6);
    low.page.height = 401;
    EXPECT_EQ(ErrorId([&] { Render(low); }), "ERR_RENDER_BAD_PARAMETER");
}

TEST(TextTypes, UnderlineCrossesTheDescenders) {
    SRenderRequest r = TypeRequest("Underline", "gjpqy typography");
    SRenderResult out = Render(r);
    const SLineTruth& l = out.truth.blocks[0].lines[0];
    ASSERT_TRUE(l.hasUnderline);
    EXPECT_GT(l.underline.top, l.baseline);
    EXPECT_NEAR(l.underline.left, l.left, 1);
    EXPECT_NEAR(l.underline.right, l.right, 1);
    int crossed = 0;
    for (const auto& c : l.clusters) {
        if (c.ink.IsRectEmpty() || c.ink.bottom <= l.baseline + 2) continue;
        EXPECT_LT(l.underline.top, c.ink.bottom) << "descender below the underline";
        // Pixels that the bar and the glyph both own: the masks keep the crossing exact.
        const SGlyphMask& bar = out.masks[l.underlineMask];
        bool shared = false;
        for (int m : c.masks)
            for (int y = bar.box.top; y < bar.box.bottom && !shared; ++y)
                for (int x = bar.box.left; x < bar.box.right && !shared; ++x)
                    shared = bar.Ink(x, y) && out.masks[m].Ink(x, y);
        crossed += shared;
    }
    EXPECT_GE(crossed, 5);  // g, j, p, q, y at least
    ExpectExactTruth(out, "underline");
}

// The 8-connected groups of ink pixels of some masks.
int InkGroups(const SRenderResult& out, const std::vector<int>& masks) {
    Mrw::CRect box = TightBox(out, masks);
    int w = box.Width(), h = box.Height();
    std::vector<int> ink(std::size_t(w) * h, 0);
    for (int m : masks)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ink[std::size_t(y) * w + x] |= out.masks[m].Ink(box.left + x, box.top + y);
    int groups = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (ink[std::size_t(y0) * w + x0] != 1) continue;
            ++groups;
            stack.push_back({x0, y0});
            ink[std::size_t(y0) * w + x0] = 2;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h ||
                            ink[std::size_t(yy) * w + xx] != 1)
                            continue;
                        ink[std::size_t(yy) * w + xx] = 2;
                        stack.push_back({xx, yy});
                    }
            }
        }
    return groups;
}

TEST(TextTypes, PrinterDrawsOneDotForEveryPixelOfTheStrike) {
    // FreeType reads the bitmap strike on its own; every set pixel must be one separate dot.
    SRenderRequest r = TypeRequest("Printer", "Hx8@\xD0\x96\xCE\xA9");  // H x 8 @ Ж Ω
    r.font.sizePt = 14;
    r.font.dotSize = 0.5;
    SRenderResult out = Render(r);
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, r.fontPath.c_str(), 0, &face), 0);
    ASSERT_GT(face->num_fixed_sizes, 0);
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].y_ppem < face->available_sizes[best].y_ppem) best = i;
    ASSERT_EQ(FT_Select_Size(face, best), 0);
    const auto& clusters = out.truth.blocks[0].lines[0].clusters;
    ASSERT_EQ(clusters.size(), 6u);
    for (const auto& c : clusters) {
        ASSERT_EQ(c.text.size(), 1u);
        ASSERT_EQ(FT_Load_Char(face, c.text[0], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        int set = 0;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                set += bm.pixel_mode == FT_PIXEL_MODE_MONO
                           ? (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1
                           : bm.buffer[y * bm.pitch + x] >= 128;
        EXPECT_GT(set, 3);
        EXPECT_EQ(InkGroups(out, c.masks), set) << "character U+" << std::hex << int(c.text[0]);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ExpectExactTruth(out, "dots");
}

TEST(TextTypes, DropCapitalSpansItsLines) {
    const std::string words =
        MakeWordText({"lie", "along", "the", "coast", "of", "many", "countries"}, 9, 80);
    SRenderRequest r = TypeRequest("Normal", "Harbours " + words);
    r.layout = ELayout::page;
    r.page.width = 1200;
    r.page.height = 900;
    r.page.dropCapLines = 3;
    SRenderResult out = Render(r);
    ExpectExactTruth(out, "drop capital");
    const SBlockTruth& b = out.truth.blocks[0];
    ASSERT_TRUE(b.hasDropCap);
    ASSERT_GT(b.lines.size(), 4u);
    EXPECT_EQ(b.dropCap.lineIndex, 0);
    EXPECT_EQ(b.dropCap.cluster.text, u"H");
    EXPECT_TRUE(b.dropCap.cluster.hasGrapheme);
    const Mrw::CRect& cap = b.dropCap.cluster.ink;
    // The capital stands on the third base line and reaches the cap height of the first.
    EXPECT_NEAR(cap.bottom, b.lines[2].baseline, 1);
    EXPECT_NEAR(cap.top, b.lines[0].baseline - b.lines[0].capHeight, 1);
    for (int i = 0; i < 3; ++i) EXPECT_GT(b.lines[i].left, cap.right) << i;
    EXPECT_EQ(b.lines[3].left, r.page.marginLeft);
    // The lines joined by the spaces at their breaks give the rest of the text.
    std::u16string joined;
    for (const auto& l : b.lines) {
        if (!joined.empty()) joined += u' ';
        for (const auto& c : l.clusters) joined += c.text;
    }
    EXPECT_EQ(joined, u"arbours " + NormalizeText(words, "words"));
}

}  // namespace
}  // namespace LumenRender
