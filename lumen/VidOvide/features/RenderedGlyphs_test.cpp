// The features and the stroke thickness of glyphs rendered from the Debian fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "lumen/VidOvide/features/ImageFeatures.h"
#include "lumen/VidOvide/images/StrokeThickness.h"
#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

const std::string kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct SGlyph {
    char16_t text;
    Pixels px;
    int baseRow;     // the base line, counted from the top row of px
    int capHeight;   // of the line
};

// Every character of text rendered as a Normal line in font number `font`, separated by
// spaces so that no two glyphs share a box; each glyph is cut from its own masks.
std::vector<SGlyph> RenderGlyphs(const std::string& text, int font, double sizePt) {
    LumenRender::SRenderRequest request;
    LumenRender::ApplyTextType("Normal", request, font);
    request.font.sizePt = sizePt;
    request.font.ligatures = false;
    for (char c : text) {
        request.text += c;
        request.text += ' ';
    }
    const LumenRender::SRenderResult r = LumenRender::Render(request);
    std::vector<SGlyph> glyphs;
    EXPECT_EQ(r.truth.blocks.size(), 1u);
    const LumenRender::SLineTruth& line = r.truth.blocks.at(0).lines.at(0);
    for (const auto& cluster : line.clusters) {
        if (cluster.ink.IsRectEmpty()) continue;
        const Mrw::CRect& box = cluster.ink;
        SGlyph g{cluster.text.at(0), Pixels(box.Width(), box.Height()), line.baseline - box.top, line.capHeight};
        for (int m : cluster.masks)
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    if (r.masks[size_t(m)].Ink(x, y)) g.px.set(x - box.left, y - box.top);
        glyphs.push_back(std::move(g));
    }
    EXPECT_EQ(glyphs.size(), text.size()) << "font " << font;
    return glyphs;
}

CImageFeatures FeaturesOf(const SGlyph& g) {
    CGraphicImageSource source;
    source.ReferenceRow = g.baseRow;
    source.ReferenceHeight = g.capHeight;
    const CGraphicImage image(Encode(g.px), source);
    CImageFeatures f;
    CalculateFeatures(f, image);
    return f;
}

}  // namespace

TEST(StrokeThickness, StemOfRenderedGlyphsIsItsWidth) {
    // Liberation Sans and DejaVu Sans; their I and l are plain bars.
    for (int font : {1, 2}) {
        for (double size : {12.0, 36.0}) {
            for (const SGlyph& g : RenderGlyphs("Il", font, size)) {
                std::vector<int> runs;
                for (int y = 0; y < g.px.h; ++y) {
                    int n = 0;
                    for (int x = 0; x < g.px.w; ++x) n += g.px.at(x, y);
                    runs.push_back(n);
                }
                std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
                const int width = runs[runs.size() / 2];
                int area = 0;
                const double t = CalculateStrokeThickness(Encode(g.px), area);
                EXPECT_NEAR(t, width, 0.5) << "font " << font << " size " << size << " glyph " << char(g.text);
                EXPECT_EQ(area, int(std::count(g.px.p.begin(), g.px.p.end(), 1)));
            }
        }
    }
}

TEST(DistanceKernel, NearestPatternsNameTheGlyphsOfOtherFonts) {
    // Patterns from Liberation Sans and DejaVu Sans, all at one weight class; queries from
    // FreeSans and Nimbus Sans. The key is the place of the character in the text.
    std::vector<CPatternRecord> patterns;
    for (int font : {1, 2}) {
        const auto glyphs = RenderGlyphs(kLettersAndDigits, font, 12);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const CImageFeatures f = FeaturesOf(glyphs[i]);
            CPatternRecord r{};
            r.Key = uint32_t(kLettersAndDigits.find(char(glyphs[i].text)));
            for (int k = 0; k < ImageFeatureCount; ++k) r.Coded[k] = CodePatternValue(f.Values[k], 7);
            patterns.push_back(r);
        }
    }
    ASSERT_EQ(patterns.size(), 2 * kLettersAndDigits.size());
    for (int font : {5, 7}) {
        const auto glyphs = RenderGlyphs(kLettersAndDigits, font, 12);
        int right = 0;
        std::string wrong;
        for (const SGlyph& g : glyphs) {
            const CImageFeatures f = FeaturesOf(g);
            const CFeatureQuery query(f.Values, ImageFeatureCount);
            int32_t limit = 0x7FFFFFFF;
            const CPatternRecord* nearest = FindNearestPattern(query, patterns.data(), int(patterns.size()), limit);
            ASSERT_NE(nearest, nullptr);
            const char named = kLettersAndDigits.at(nearest->Key & 0xFFFF);
            if (named == char(g.text)) ++right;
            else wrong += std::string(1, char(g.text)) + "->" + named + " ";
        }
        EXPECT_GE(right * 100, 80 * int(glyphs.size())) << "font " << font << ": " << right << " of "
                                                         << glyphs.size() << "; " << wrong;
    }
}
