// Helpers of the contour tests: run-length images from pixel rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

namespace ContourTest {

// Rows of '#' (black) and '.' (white), all of one width.
inline CRLEImage FromRows(const std::vector<std::string>& rows) {
    int width = rows.empty() ? 0 : int(rows[0].size());
    std::vector<uint32_t> words;
    for (const std::string& row : rows) {
        for (int x = 0; x < width;) {
            if (row[size_t(x)] != '#') {
                ++x;
                continue;
            }
            int s = x;
            while (x < width && row[size_t(x)] == '#') ++x;
            words.push_back(uint32_t(s) | (uint32_t(x) << 16));
        }
        words.push_back(0xFFFF7FFFu);
    }
    return CRLEImage::FromRunWords(width, int(rows.size()), words.data(), words.size());
}

// From one byte a pixel (non-zero black).
inline CRLEImage FromBytes(int width, int height, const uint8_t* bits) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int s = x;
            while (x < width && row[x]) ++x;
            words.push_back(uint32_t(s) | (uint32_t(x) << 16));
        }
        words.push_back(0xFFFF7FFFu);
    }
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

}  // namespace ContourTest
