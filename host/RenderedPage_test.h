#pragma once
// A rendered page's ink as the host reads a bilevel 300 dpi page from its file.
#include <leptonica/allheaders.h>

#include "data/render/Renderer.h"
#include "host/PageImage.h"

inline CPageImage PageOf(const LumenRender::SBitImage& bits) {
    Pix* pix = pixCreate(bits.width, bits.height, 1);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    return CPageImage::FromPix(CPixPtr(pix), CPixPtr(), 300);
}
