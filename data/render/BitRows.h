// A band of rows cut out of a bilevel image, as the line tests and benchmarks take a rendered
// line's band [bandTop, bandBottom) out of its page.
#pragma once

#include <cstddef>

#include "data/render/RenderTypes.h"

namespace LumenRender {

// Rows [top, bottom) of bits as an image of their own; the caller keeps
// 0 <= top <= bottom <= bits.height.
inline SBitImage RowsOf(const SBitImage& bits, int top, int bottom) {
    SBitImage band;
    band.width = bits.width;
    band.height = bottom - top;
    band.bits.assign(bits.bits.begin() + std::ptrdiff_t(std::size_t(top) * std::size_t(bits.width)),
                     bits.bits.begin() + std::ptrdiff_t(std::size_t(bottom) * std::size_t(bits.width)));
    return band;
}

}  // namespace LumenRender
