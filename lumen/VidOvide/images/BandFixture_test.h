// Gray text bands for the binarizer tests: text drawn with a Debian font by FreeType, with a
// background gradient and noise, gray values measuring ink.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/BinarizationParams.h"
#include "lumen/VidOvide/images/GrayImage.h"

struct CTextBand {
    CGrayImage image;
    std::vector<uint8_t> coverage;  // the glyph coverage before paper and noise, 0..255
    CBinarizationParams params;
};

// A band of width x height at resolution with one line of text of the given pixel size in
// its core (overlap rows of height / 5 above and below), ink of inkLevel on a paper gradient
// from paper0 to paper1 across, plus Gaussian noise of the given deviation.
inline CTextBand RenderTextBand(const std::string& text, int width, int height, int resolution,
                                int pixelSize, int inkLevel, int paper0, int paper1, double noise,
                                unsigned seed) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType");
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (FT_New_Face(lib, font, 0, &face)) throw std::runtime_error(std::string("no font ") + font);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    CTextBand band;
    band.coverage.assign(size_t(width) * height, 0);
    const int overlap = height / 5;
    const int baseline = overlap + (height - 2 * overlap) * 3 / 4;
    int pen = pixelSize / 2;
    for (char ch : text) {
        if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = pen + face->glyph->bitmap_left + int(c);
                const int y = baseline - face->glyph->bitmap_top + int(r);
                if (x < 0 || x >= width || y < 0 || y >= height) continue;
                uint8_t& v = band.coverage[size_t(y) * width + x];
                v = std::max(v, bm.buffer[r * unsigned(bm.pitch) + c]);
            }
        pen += int(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    band.image = CGrayImage::Create(width, height, resolution);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double paper = paper0 + double(paper1 - paper0) * x / std::max(width - 1, 1);
            const double c = band.coverage[size_t(y) * width + x] / 255.0;
            const int v = int(paper + c * (inkLevel - paper) + gauss(rng) + 0.5);
            const int clamped = std::clamp(v, 0, 255);
            band.image->Row(y)[x] = uint8_t(clamped == 1 ? 0 : clamped);
        }
    // The band is the top of the page: core rows [overlap, height - overlap).
    band.params[1] = overlap;
    band.params[0] = height - overlap;
    band.params[2] = height;
    band.params[11] = 0;
    band.params[12] = width;
    return band;
}
