// The renderer's layout against Pango and Cairo laying out and drawing the same text with the
// same font file and size: pen positions, base line and ink agree within one pixel. And the
// line metrics against the figures the fonts themselves declare.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "data/render/PangoReference.h"
#include "data/render/Renderer.h"
#include "platform/Marrow/UnicodeString.h"

namespace LumenRender {
namespace {

struct SPangoLine {
    std::vector<double> penX;  // per cluster of ours, from the layout start
    double baseline = 0;       // from the layout top
    Mrw::CRect ink;            // of Cairo's drawing, relative to the layout top left
};

// The layout at the y resolution; an x resolution apart is Cairo's scale across, which turns
// the layout's positions into the image's.
SPangoLine PangoLayoutOf(const SRenderResult& ours, const std::string& utf8) {
    const double sx = double(ours.truth.xDpi) / ours.truth.yDpi;
    const SPageTruth& t = ours.truth;
    FcConfig* config = FcConfigCreate();
    EXPECT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(t.fontPath.c_str())));
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);
    PangoContext* context = CreateUnhintedPangoContext(map, t.yDpi);

    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, t.fontFamily.c_str());
    pango_font_description_set_size(desc, int(t.sizePt * PANGO_SCALE));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));

    SPangoLine out;
    out.baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    std::size_t byte = 0;
    for (const auto& c : ours.truth.blocks[0].lines[0].clusters) {
        PangoRectangle r;
        pango_layout_index_to_pos(layout, int(byte), &r);
        out.penX.push_back(sx * r.x / double(PANGO_SCALE));
        byte += Mrw::CUnicodeString(std::u16string_view(c.text)).ToUtf8().size();
    }
    int w, h;
    pango_layout_get_pixel_size(layout, &w, &h);
    w = int(w * sx) + 20;
    h += 20;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, sx, 1);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    const unsigned char* px = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[y * stride + x] >= 128) out.ink.UnionRect(out.ink, Mrw::CRect(x, y, x + 1, y + 1));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
    return out;
}

TEST(PangoCompare, PenPositionsBaseLineAndInkAgreeWithinOnePixel) {
    struct Case {
        const char* font;
        const char* text;
        double sizePt;
        int xDpi, yDpi;
    } cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "AVAST Wavy office, Typography 1234", 12, 300, 300},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "The lazy dog; To AVoid kerning", 10, 300, 300},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", "Съешь же ещё этих мягких булок", 11, 200, 200},
        {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία", 14, 300, 300},
        {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf", "typewriter text: 0O1lI", 12, 300, 300},
        {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf", "office fluffy affine", 12, 600, 600},
        // Fax resolutions, across and down apart.
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Fax: AVAST Wavy office 1234", 12, 204, 196},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "Low fax, To AVoid kerning", 11, 204, 98},
    };
    for (const auto& c : cases) {
        SRenderRequest r;
        r.fontPath = c.font;
        r.text = c.text;
        r.font.sizePt = c.sizePt;
        r.font.xDpi = c.xDpi;
        r.font.yDpi = c.yDpi;
        SRenderResult ours = Render(r);
        const SLineTruth& line = ours.truth.blocks[0].lines[0];
        SPangoLine pango = PangoLayoutOf(ours, c.text);
        ASSERT_EQ(pango.penX.size(), line.clusters.size()) << c.font;
        for (std::size_t i = 0; i < line.clusters.size(); ++i)
            EXPECT_NEAR(line.clusters[i].penX - line.left, pango.penX[i], 1.0) << c.font << " cluster " << i;
        EXPECT_NEAR(line.baseline - line.top, pango.baseline, 1.0) << c.font;
        // Ink relative to the pen start and the layout top.
        Mrw::CRect ink = line.box;
        ink.OffsetRect(-line.left, -line.top);
        EXPECT_NEAR(ink.left, pango.ink.left, 1) << c.font;
        EXPECT_NEAR(ink.right, pango.ink.right, 1) << c.font;
        EXPECT_NEAR(ink.top, pango.ink.top, 1) << c.font;
        EXPECT_NEAR(ink.bottom, pango.ink.bottom, 1) << c.font;
    }
}

TEST(FontTables, XHeightAndCapHeightMatchTheFontsOwnFigures) {
    // The truth measures the glyphs "x" and "H"; the OS/2 table of each font states its x-height
    // and cap height in font units.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const char* font : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
                             "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
                             "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
                             "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf"}) {
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, font, 0, &face), 0) << font;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        ASSERT_TRUE(os2 && os2->version >= 2) << font;
        for (int ydpi : {300, 196, 98}) {
            SRenderRequest r;
            r.fontPath = font;
            r.text = "xH";
            r.font.sizePt = 12;
            r.font.xDpi = 204;
            r.font.yDpi = ydpi;
            SRenderResult out = Render(r);
            const SLineTruth& line = out.truth.blocks[0].lines[0];
            double em = 12.0 * ydpi / 72;
            EXPECT_NEAR(line.xHeight, os2->sxHeight * em / face->units_per_EM, 1.0) << font << " " << ydpi;
            EXPECT_NEAR(line.capHeight, os2->sCapHeight * em / face->units_per_EM, 1.0) << font << " " << ydpi;
            // The ink of "x" and "H" stands on the base line and reaches those heights.
            EXPECT_NEAR(line.clusters[0].ink.top, line.baseline - line.xHeight, 1) << font;
            EXPECT_NEAR(line.clusters[1].ink.top, line.baseline - line.capHeight, 1) << font;
            EXPECT_NEAR(line.box.bottom, line.baseline, 1) << font;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

}  // namespace
}  // namespace LumenRender
