// For comparing with Pango and Cairo: a layout context set as the renderer lays out text, at
// dpi down the page, with fractional glyph positions, neither outlines nor metrics hinted, and
// gray antialiasing. The map's resolution is set to dpi; the caller keeps the map and owns the
// context.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

namespace LumenRender {

inline PangoContext* CreateUnhintedPangoContext(PangoFontMap* map, double dpi) {
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), dpi);
    PangoContext* context = pango_font_map_create_context(map);
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

}  // namespace LumenRender
