// Composition of a glyph mask into the gray and bilevel page images.
#pragma once

#include <cstdint>

#include "data/render/RenderTypes.h"

namespace LumenRender {

// Adds the mask's coverage to the gray image as an independent ink (a + b - ab / 255, rounded)
// and sets 1 in the bilevel image where the coverage reaches kInkThreshold. The box lies within
// both images, which have one size (else an internal error).
void ComposeMask(const SGlyphMask& mask, SGrayImage& gray, SBitImage& bits);
// The same one pixel at a time: the reference ComposeMask is held to.
void ComposeMaskPlain(const SGlyphMask& mask, SGrayImage& gray, SBitImage& bits);
// One row of w pixels, pixel by pixel.
void ComposeRowPlain(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w);

}  // namespace LumenRender
