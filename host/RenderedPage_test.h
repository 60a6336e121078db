#pragma once
// Pages rendered for the host's tests: the request for a page of text, and the rendered ink as
// the host reads a bilevel 300 dpi page from its file.
#include <leptonica/allheaders.h>

#include <string>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "host/PageImage.h"

// A page of text at 12 pt and 300 dpi, width by height pixels with margins of 100, in the text
// type's variant (Normal, the first, unless told); the test sets what else its page needs.
inline LumenRender::SRenderRequest PageRequest(std::string text, int width, int height,
                                               const std::string& textType = "Normal", int variant = 1) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType(textType, r, variant);
    r.font.sizePt = 12;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = std::move(text);
    r.layout = LumenRender::ELayout::page;
    r.page.width = width;
    r.page.height = height;
    r.page.marginLeft = r.page.marginRight = r.page.marginTop = r.page.marginBottom = 100;
    return r;
}

inline CPageImage PageOf(const LumenRender::SBitImage& bits) {
    Pix* pix = pixCreate(bits.width, bits.height, 1);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    return CPageImage::FromPix(CPixPtr(pix), CPixPtr(), 300);
}
