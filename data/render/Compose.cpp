// Composition of glyph coverage into the page images, sixteen pixels at a time where SSE2 is
// there, with the plain loop it must equal beside it.
#include "data/render/Compose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LumenRender {

// (p + (p >> 8)) >> 8 with p = ab + 128 is ab / 255 rounded, exactly, for all 8-bit a and b;
// every step fits 16 bits, so the vector form gives the same bytes.
void ComposeRowPlain(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w) {
    for (int x = 0; x < w; ++x) {
        const unsigned a = src[x], b = g[x], p = a * b + 128;
        g[x] = std::uint8_t(a + b - ((p + (p >> 8)) >> 8));
        t[x] = std::uint8_t(t[x] | (a >= unsigned(kInkThreshold)));
    }
}

void ComposeRow(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w) {
    int x = 0;
#if defined(__SSE2__)
    static_assert(kInkThreshold == 128, "the ink test below is the sign bit");
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128), one = _mm_set1_epi8(1);
    auto blend = [&](__m128i a, __m128i b) {
        __m128i p = _mm_add_epi16(_mm_mullo_epi16(a, b), round);
        __m128i ab = _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
        return _mm_sub_epi16(_mm_add_epi16(a, b), ab);
    };
    for (; x + 16 <= w; x += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        __m128i lo = blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        __m128i hi = blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_packus_epi16(lo, hi));
        __m128i ink = _mm_and_si128(_mm_cmplt_epi8(a, zero), one);
        __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + x), _mm_or_si128(old, ink));
    }
#endif
    ComposeRowPlain(src + x, g + x, t + x, w - x);
}

}  // namespace LumenRender
