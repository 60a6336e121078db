// Composition of glyph coverage into the page images, sixteen pixels at a time where SSE2 is
// there, with the plain loop it must equal beside it.
#include "data/render/Compose.h"

#include "platform/Marrow/Exception.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LumenRender {

// One row. (p + (p >> 8)) >> 8 with p = ab + 128 is ab / 255 rounded, exactly, for all 8-bit a and b;
// every step fits 16 bits, so the vector form gives the same bytes.
void ComposeRowPlain(const std::uint8_t* src, std::uint8_t* g, std::uint8_t* t, int w) {
    for (int x = 0; x < w; ++x) {
        const unsigned a = src[x], b = g[x], p = a * b + 128;
        g[x] = std::uint8_t(a + b - ((p + (p >> 8)) >> 8));
        t[x] = std::uint8_t(t[x] | (a >= unsigned(kInkThreshold)));
    }
}

namespace {

#if defined(__SSE2__)
// 16 bytes of 0xFF then 16 of 0: from kTail + 16 - n, the first n lanes are kept.
alignas(16) const std::uint8_t kTail[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Sixteen pixels; lanes where a is 0 keep their gray and bilevel values.
inline void Compose16(__m128i a, std::uint8_t* g, std::uint8_t* t) {
    static_assert(kInkThreshold == 128, "the ink test below is the sign bit");
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    auto blend = [&](__m128i x, __m128i y) {
        __m128i p = _mm_add_epi16(_mm_mullo_epi16(x, y), round);
        __m128i xy = _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
        return _mm_sub_epi16(_mm_add_epi16(x, y), xy);
    };
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    __m128i lo = blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i hi = blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g), _mm_packus_epi16(lo, hi));
    __m128i ink = _mm_and_si128(_mm_cmplt_epi8(a, zero), _mm_set1_epi8(1));
    __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_or_si128(old, ink));
}
#endif

bool Fits(const SGlyphMask& m, const SGrayImage& gray, const SBitImage& bits) {
    return m.box.left >= 0 && m.box.top >= 0 && m.box.right <= gray.width && m.box.bottom <= gray.height &&
           bits.width == gray.width && bits.height == gray.height &&
           gray.ink.size() == std::size_t(gray.width) * gray.height && bits.bits.size() == gray.ink.size() &&
           m.coverage.size() == std::size_t(m.box.Width()) * m.box.Height();
}

}  // namespace

void ComposeMask(const SGlyphMask& m, SGrayImage& gray, SBitImage& bits) {
    if (m.box.IsRectEmpty()) return;
    if (!Fits(m, gray, bits)) MRW_INTERNAL_ERROR();
    const int w = m.box.Width();
#if defined(__SSE2__)
    // A row's last pixels go as one more vector of which only the row's lanes count, when the
    // 16 bytes read lie within the mask and the images (the other lanes are written back as
    // they were); the very last rows of a buffer go pixel by pixel.
    const std::uint8_t* srcEnd = m.coverage.data() + m.coverage.size();
    const std::uint8_t* imageEnd = gray.ink.data() + gray.ink.size();
#endif
    for (int y = m.box.top; y < m.box.bottom; ++y) {
        const std::uint8_t* src = m.coverage.data() + std::size_t(y - m.box.top) * w;
        std::uint8_t* g = gray.ink.data() + std::size_t(y) * gray.width + m.box.left;
        std::uint8_t* t = bits.bits.data() + std::size_t(y) * gray.width + m.box.left;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= w; x += 16)
            Compose16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), g + x, t + x);
        if (x < w && srcEnd - (src + x) >= 16 && imageEnd - (g + x) >= 16) {
            __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTail + 16 - (w - x)));
            __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), keep);
            Compose16(a, g + x, t + x);
            continue;
        }
#endif
        ComposeRowPlain(src + x, g + x, t + x, w - x);
    }
}

void ComposeMaskPlain(const SGlyphMask& m, SGrayImage& gray, SBitImage& bits) {
    if (m.box.IsRectEmpty()) return;
    if (!Fits(m, gray, bits)) MRW_INTERNAL_ERROR();
    const int w = m.box.Width();
    for (int y = m.box.top; y < m.box.bottom; ++y)
        ComposeRowPlain(m.coverage.data() + std::size_t(y - m.box.top) * w,
                        gray.ink.data() + std::size_t(y) * gray.width + m.box.left,
                        bits.bits.data() + std::size_t(y) * gray.width + m.box.left, w);
}

}  // namespace LumenRender
