// Tests of the renderer's images in the module's types and of pages binarized by the module's
// binarizer.
#include "data/render/ModuleBridge.h"

#include <gtest/gtest.h>

#include "data/render/RenderFixture_test.h"
#include "lumen/VidOvide/images/RasterImage.h"

namespace LumenRender {
namespace {

SRenderResult SmallPage(bool binarize) {
    SRenderRequest r = TypeRequest("Normal", Sample("latin") + "\n" + Sample("cyrillic"));
    r.layout = ELayout::page;
    r.page.width = 1100;
    r.page.height = 500;
    r.page.dropCapLines = 2;
    r.binarize = binarize;
    r.seed = 4;
    if (binarize) r.degradation.noiseSigma = 12;
    return Render(r);
}

TEST(ModuleBridge, LigatureCharactersAreTheGraphemesOfTheirLetters) {
    // The renderer's truth for a ligature glyph typed as its own character must be the grapheme
    // that shaping gives the letters, so that a reading of it prints the letters.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\uFB00", u"ff"}, {u"\uFB01", u"fi"}, {u"\uFB02", u"fl"}, {u"\uFB03", u"ffi"}, {u"\uFB04", u"ffl"}};
    for (const auto& [character, letters] : cases) {
        int ligature = -1, spelled = -2;
        ASSERT_TRUE(FindClusterGrapheme(character, ligature)) << int(character[0]);
        ASSERT_TRUE(FindClusterGrapheme(letters, spelled));
        EXPECT_EQ(ligature, spelled) << int(character[0]);
    }
    int id = 0;
    EXPECT_FALSE(FindClusterGrapheme(u"\uFB06", id));  // no "st" grapheme: left missing, not another one
}

TEST(ModuleBridge, RunLengthImageHoldsTheBilevelPixels) {
    SRenderResult out = SmallPage(false);
    CRLEImage rle = ToRLEImage(out.bits);
    rle.CheckValid();
    ASSERT_EQ(rle.GetWidth(), out.bits.width);
    ASSERT_EQ(rle.GetHeight(), out.bits.height);
    CRasterImage raster;
    raster.CreateFromRLEImage(rle);
    int differ = 0;
    long ink = 0;
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x) {
            int bit = (raster.Row(y)[x / 8] >> (x % 8)) & 1;
            differ += bit != out.bits.At(x, y);
            ink += out.bits.At(x, y);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(rle.GetBlackPixelCount(), ink);
    Mrw::CRect all;
    for (const auto& b : out.truth.blocks) all.UnionRect(all, b.box);
    EXPECT_EQ(rle.GetBlackBox(), all);

    SBitImage wide{RLE_MAX_SIZE + 1, 1, std::vector<std::uint8_t>(RLE_MAX_SIZE + 1, 0)};
    EXPECT_EQ(ErrorId([&] { ToRLEImage(wide); }), "ERR_RENDER_BAD_PARAMETER");
}

TEST(ModuleBridge, GrayImageKeepsTheInkConvention) {
    SRenderResult out = SmallPage(false);
    CGrayImage gray = ToModuleGray(out.gray, 300);
    ASSERT_EQ(gray->width, out.gray.width);
    ASSERT_EQ(gray->height, out.gray.height);
    EXPECT_EQ(gray->resolution, 300);
    int differ = 0, excluded = 0;
    for (int y = 0; y < gray->height; ++y)
        for (int x = 0; x < gray->width; ++x) {
            int v = gray->Row(y)[x], ours = out.gray.At(x, y);
            excluded += v == kExcludedPixel;
            differ += ours == kExcludedPixel ? v != 2 : v != ours;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(excluded, 0);
}

TEST(ModuleBridge, BinarizedPageFindsTheGlyphs) {
    // The binarizer sees a noisy page; its ink lies on the glyphs (masks grown by two pixels),
    // covers most of their clean ink, and the drop capital is binarized as well.
    SRenderResult out = SmallPage(true);
    const int w = out.bits.width, h = out.bits.height;
    std::vector<std::uint8_t> clean(std::size_t(w) * h, 0), near(std::size_t(w) * h, 0);
    for (const auto& m : out.masks)
        for (int y = m.box.top; y < m.box.bottom; ++y)
            for (int x = m.box.left; x < m.box.right; ++x) {
                if (!m.Ink(x, y)) continue;
                clean[std::size_t(y) * w + x] = 1;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (y + dy >= 0 && y + dy < h && x + dx >= 0 && x + dx < w)
                            near[std::size_t(y + dy) * w + x + dx] = 1;
            }
    long ink = 0, away = 0, found = 0, cleanInk = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        ink += out.bits.bits[i];
        away += out.bits.bits[i] && !near[i];
        found += out.bits.bits[i] && clean[i];
        cleanInk += clean[i];
    }
    ASSERT_GT(ink, 0);
    EXPECT_LE(away * 100, ink) << "ink away from the glyphs";
    EXPECT_GE(found * 100, cleanInk * 60) << "found " << found << " of " << cleanInk;
    const SBlockTruth& b = out.truth.blocks[0];
    ASSERT_TRUE(b.hasDropCap);
    long capInk = 0;
    const Mrw::CRect& cap = b.dropCap.cluster.ink;
    for (int y = cap.top; y < cap.bottom; ++y)
        for (int x = cap.left; x < cap.right; ++x) capInk += out.bits.At(x, y);
    EXPECT_GT(capInk, 0);
    // The same page and seed binarize to the same pixels.
    EXPECT_TRUE(SmallPage(true).bits.bits == out.bits.bits);
}

}  // namespace
}  // namespace LumenRender
