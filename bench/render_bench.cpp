// Glyphs per second on a 300 dpi page: the renderer (shaping, a mask per glyph, composition,
// truth) against Pango laying out and Cairo drawing the same text with the same font file.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "data/render/PangoReference.h"
#include "data/render/Renderer.h"
#include "data/render/WordText.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr int kWidth = 2480, kHeight = 3508, kMargin = 200, kDpi = 300;

std::string PageText() {
    std::vector<std::string> words = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                      "office", "affairs", "recognition", "Typography", "AVAST",
                                      "line", "page", "block", "column", "kerning", "1984", "glyph"};
    return LumenRender::MakeWordText(words, 42, 520, 60);
}

long long GlyphCount(const std::string& text) {
    long long n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 && c != '\n';
    return n;
}

LumenRender::SRenderRequest BenchRequest() {
    LumenRender::SRenderRequest r;
    r.fontPath = kFont;
    r.text = PageText();
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = kDpi;
    r.layout = LumenRender::ELayout::page;
    r.page.width = kWidth;
    r.page.height = kHeight;
    r.page.marginLeft = r.page.marginRight = r.page.marginTop = r.page.marginBottom = kMargin;
    return r;
}

void BM_LumenRenderPage(benchmark::State& state) {
    LumenRender::SRenderRequest r = BenchRequest();
    long long glyphs = GlyphCount(r.text);
    // One renderer and one result for every page, as a host rendering many pages keeps them: the
    // font (with its glyph renderings) and the image storage are kept; every pixel of both images,
    // every mask and the truth are made anew each page.
    LumenRender::CRenderer renderer;
    LumenRender::SRenderResult out;
    for (auto _ : state) {
        renderer.Render(r, out);
        benchmark::DoNotOptimize(out.bits.bits.data());
        benchmark::DoNotOptimize(out.gray.ink.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LumenRenderPage)->Unit(benchmark::kMillisecond);

// Everything per page: the font file read and hashed, every glyph rendered by FreeType, the
// images allocated.
void BM_LumenRenderPageFromScratch(benchmark::State& state) {
    LumenRender::SRenderRequest r = BenchRequest();
    long long glyphs = GlyphCount(r.text);
    for (auto _ : state) {
        LumenRender::SRenderResult out = LumenRender::Render(r);
        benchmark::DoNotOptimize(out.bits.bits.data());
        benchmark::DoNotOptimize(out.gray.ink.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LumenRenderPageFromScratch)->Unit(benchmark::kMillisecond);

void BM_PangoCairoPage(benchmark::State& state) {
    std::string text = PageText();
    long long glyphs = GlyphCount(text);
    FcConfig* config = FcConfigCreate();
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kFont));
    for (auto _ : state) {
        // Everything per page, as the renderer does: the font map, the layout and the drawing.
        PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        PangoContext* context = LumenRender::CreateUnhintedPangoContext(map, kDpi);
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* desc = pango_font_description_from_string("Liberation Serif 10");
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_width(layout, (kWidth - 2 * kMargin) * PANGO_SCALE);
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_move_to(cr, kMargin, kMargin);
        pango_cairo_show_layout(cr, layout);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(map);
    }
    FcConfigDestroy(config);
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PangoCairoPage)->Unit(benchmark::kMillisecond);

}  // namespace
