// The rendered 300 dpi page the image benchmarks share: 520 words of 10 pt Liberation Serif on
// an A4 page with 200-pixel margins, the same words and seed every run.
#pragma once

#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "data/render/WordText.h"

inline LumenRender::SRenderResult RenderBenchPage() {
    LumenRender::SRenderRequest r;
    r.fontPath = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    const std::vector<std::string> words = {"the",    "quick",  "brown",       "fox",        "jumps",
                                            "over",   "lazy",   "dog",         "office",     "affairs",
                                            "recognition", "Typography", "AVAST", "88",    "%",
                                            "page",   "block",  "@",           "1984",       "glyph"};
    r.text = LumenRender::MakeWordText(words, 42, 520, 60);
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 2480;
    r.page.height = 3508;
    r.page.marginLeft = r.page.marginRight = r.page.marginTop = r.page.marginBottom = 200;
    return LumenRender::Render(r);
}
