// An omnifont base written from the features of glyphs rendered with the Debian fonts ranks
// glyphs of those fonts at another size by its distances.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/images/PixelReference_test.h"

using namespace classifiers_test;
using namespace omnifont_test;

namespace {

// Shapes that no font draws alike (no l, I, 1, O, 0, o).
const std::string kText = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";

struct CGlyph {
    char text;
    CImageFeatures features;
    CGraphicImage graph;
};

// Every character of kText rendered as a Normal line in the font, one glyph a cluster.
std::vector<CGlyph> RenderGlyphs(int font, double sizePt) {
    LumenRender::SRenderRequest request;
    LumenRender::ApplyTextType("Normal", request, font);
    request.font.sizePt = sizePt;
    request.font.ligatures = false;
    for (char c : kText) {
        request.text += c;
        request.text += ' ';
    }
    const LumenRender::SRenderResult r = LumenRender::Render(request);
    std::vector<CGlyph> glyphs;
    const LumenRender::SLineTruth& line = r.truth.blocks.at(0).lines.at(0);
    for (const auto& cluster : line.clusters) {
        if (cluster.ink.IsRectEmpty()) continue;
        const Mrw::CRect& box = cluster.ink;
        Pixels px(box.Width(), box.Height());
        for (int m : cluster.masks)
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    if (r.masks[size_t(m)].Ink(x, y)) px.set(x - box.left, y - box.top);
        CGraphicImageSource source;
        source.ReferenceRow = line.baseline - box.top;
        source.ReferenceHeight = line.capHeight;
        CGlyph g{char(cluster.text.at(0)), {}, CGraphicImage(Encode(px), source)};
        CalculateFeatures(g.features, g.graph);
        glyphs.push_back(std::move(g));
    }
    EXPECT_EQ(glyphs.size(), kText.size()) << "font " << font;
    return glyphs;
}

int GraphemeOf(char c) { return GetGraphemeByName(std::string(1, c).c_str()); }

}  // namespace

TEST(OmnifontPatterns, WrittenBaseRanksRenderedGlyphs) {
    // Patterns of two fonts at 24 pt, one number a font; weight class 4 (a quarter) throughout.
    std::vector<CPatternRecord> records;
    for (int font : {1, 2})
        for (const CGlyph& g : RenderGlyphs(font, 24)) {
            uint8_t coded[73];
            for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(g.features.Values[k], 31), 4);
            records.push_back(COmnifontPatterns::MakeRecord(GraphemeOf(g.text), font - 1, coded));
        }
    COmnifontPatterns written(u"Normal");
    written.SetPatterns(records);
    CScratchFolder folder("omnifont_glyphs");
    written.Write(U(folder / "Omnifont.pat"));
    COmnifontPatterns base(u"Part");
    {
        Mrw::CFile file(U(folder / "Omnifont.pat"), Mrw::CFile::openRead);
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        base.LoadFrom(archive, nullptr);
    }

    int first = 0, listed = 0, total = 0;
    for (int font : {1, 2})
        for (const CGlyph& g : RenderGlyphs(font, 18)) {
            std::vector<CRecVariant> variants;
            base.CompareAll(g.features.Values, g.graph, false, variants);
            ++total;
            const int expected = GraphemeOf(g.text);
            for (size_t i = 0; i < variants.size(); ++i) {
                if (i > 0) { EXPECT_LE(variants[i - 1].o[1], variants[i].o[1]); }
                if (variants[i].grapheme != expected) continue;
                ++listed;
                if (i == 0) ++first;
                // The variant's distance is the grapheme's own best distance.
                EXPECT_EQ(variants[i].o[1], base.GetGraphemeDistance(expected, g.features.Values, g.graph, false).distance);
                break;
            }
        }
    EXPECT_GE(first * 10, total * 9) << first << " of " << total << " first";
    EXPECT_GE(listed * 20, total * 19) << listed << " of " << total << " listed";
}
