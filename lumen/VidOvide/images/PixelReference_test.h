// A plain per-pixel bilevel image for the tests: decoded from run words by its own reading of
// the format, and the per-pixel definitions the run operations are checked against.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> p;
    Pixels() = default;
    Pixels(int width, int height) : w(width), h(height), p(size_t(width) * height) {}
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && p[size_t(y) * w + x]; }
    void set(int x, int y, bool v = true) { p[size_t(y) * w + x] = v; }
    bool operator==(const Pixels&) const = default;
};

// Reads the words as 16-bit little-endian values: start, end, ..., 0x7FFF, 0xFFFF per line.
inline Pixels Decode(const CRLEImage& image) {
    if (image.IsEmpty()) return Pixels();
    Pixels px(image.GetWidth(), image.GetHeight());
    const auto* v = reinterpret_cast<const uint16_t*>(image.GetRunData());
    for (int y = 0; y < px.h; ++y) {
        for (;;) {
            const uint16_t s = *v++, e = *v++;
            if (s == 0x7FFF) break;
            for (int x = s; x < e; ++x) px.set(x, y);
        }
    }
    return px;
}

inline std::vector<uint32_t> EncodeWords(const Pixels& px) {
    std::vector<uint32_t> words;
    for (int y = 0; y < px.h; ++y) {
        for (int x = 0; x < px.w;) {
            if (!px.at(x, y)) {
                ++x;
                continue;
            }
            const int s = x;
            while (x < px.w && px.at(x, y)) ++x;
            words.push_back(uint32_t(s) | uint32_t(x) << 16);
        }
        words.push_back(0xFFFF7FFFu);
    }
    return words;
}

inline CRLEImage Encode(const Pixels& px) {
    const auto words = EncodeWords(px);
    return CRLEImage::FromRunWords(px.w, px.h, words.data(), words.size());
}

// Random image with runs of random lengths; density in percent.
inline Pixels RandomPixels(std::mt19937& rng, int w, int h, int density = 40) {
    Pixels px(w, h);
    std::uniform_int_distribution<int> len(1, 6), pct(0, 99);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const bool black = pct(rng) < density;
            const int n = len(rng);
            for (int i = 0; i < n && x < w; ++i, ++x) px.set(x, y, black);
        }
    }
    return px;
}
