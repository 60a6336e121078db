// What the renderer takes from the recognition module and hands back in its types: grapheme
// ids of clusters, the module's gray binarizer, and the images as the module holds them (a
// run-length bilevel image, a gray image in the module's ink convention).
#pragma once

#include <string>

#include "data/render/RenderTypes.h"
#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLEImage.h"

namespace LumenRender {

// The grapheme of a cluster text (FindGraphemeByText; a ligature character U+FB00..U+FB06 is the
// grapheme of its letters); false when the catalog has none.
bool FindClusterGrapheme(const std::u16string& text, int& id);

// Binarizes band [bandTop, bandBottom) of columns [left, right) of gray with the module's
// binarizer, the rows [coreTop, coreBottom) being the core of the line, and sets the ink it
// finds in bits (the same size as gray; nothing is cleared). Coordinates are clipped to the
// image; an empty band does nothing. resolution is the page's dots per inch.
void BinarizeGrayBand(const SGrayImage& gray, int resolution, int bandTop, int bandBottom,
                      int coreTop, int coreBottom, int left, int right, SBitImage& bits);

// The bilevel image as the module's run-length image (same pixels, 1 is black). Raises
// ERR_RENDER_BAD_PARAMETER for an image wider or higher than run words can hold.
CRLEImage ToRLEImage(const SBitImage& bits);
// The gray image as the module's gray image (0 paper, 255 ink), with the resolution. The
// module keeps the value 1 for excluded pixels, so ink 1 becomes 2.
CGrayImage ToModuleGray(const SGrayImage& gray, int resolution);

}  // namespace LumenRender
