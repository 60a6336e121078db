// Composition of one row of a glyph mask into the gray and bilevel page images.
#pragma once

#include <cstdint>

#include "data/render/RenderTypes.h"

namespace LumenRender {

// Adds w coverage values src to the gray row g as independent inks (a + b - ab / 255, rounded)
// and sets 1 in the bilevel row t where a coverage reaches kInkThreshold. The rows must not
// overlap src.
void ComposeRow(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w);
// The same one pixel at a time: the reference ComposeRow is held to.
void ComposeRowPlain(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w);

}  // namespace LumenRender
