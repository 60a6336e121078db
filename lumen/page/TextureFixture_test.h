// Test lines with real texture: a rendered text line over a gray ramp dithered by netpbm's
// pgmtopbm (Floyd-Steinberg or ordered), and its undithered twin.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/images/DrawnRows_test.h"
#include "lumen/VidOvide/images/RLEImage.h"

namespace TextureTest {

inline LumenRender::SBitImage RenderLine(const std::string& text, double sizePt = 12) {
    LumenRender::SRenderRequest r;
    r.text = text;
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    r.font.sizePt = sizePt;
    r.seed = 3;
    return LumenRender::Render(r).bits;
}

// A horizontal ramp of ink from lightInk to darkInk (0 paper .. 255 full) over w x h pixels,
// dithered by pgmtopbm with the option given ("-floyd", "-dither8"); 1 is ink.
inline LumenRender::SBitImage DitheredRamp(int w, int h, int lightInk, int darkInk, const std::string& option) {
    std::string name = testing::TempDir() + "lumen-ramp-XXXXXX";
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pgm.push_back(char(255 - (lightInk + (darkInk - lightInk) * x / std::max(w - 1, 1))));
    EXPECT_EQ(write(fd, pgm.data(), pgm.size()), ssize_t(pgm.size()));
    close(fd);
    LumenRender::SBitImage out;
    out.width = w;
    out.height = h;
    out.bits.assign(size_t(w) * h, 0);
    const std::string command = "pgmtopbm " + option + " " + name;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string data;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) data.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    unlink(name.c_str());
    // Raw PBM: "P4", width, height, one white space, rows of (w + 7) / 8 bytes, 1 black.
    size_t pos = 0;
    for (int fields = 0; fields < 3 && pos < data.size(); ++fields) {
        while (pos < data.size() && isspace(uint8_t(data[pos]))) ++pos;
        while (pos < data.size() && !isspace(uint8_t(data[pos]))) ++pos;
    }
    ++pos;
    const size_t stride = size_t(w + 7) / 8;
    EXPECT_EQ(data.size() - pos, stride * h);
    if (data.size() - pos != stride * h) return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.bits[size_t(y) * w + x] = (uint8_t(data[pos + y * stride + x / 8]) >> (7 - x % 8)) & 1;
    return out;
}

// line with patch drawn into it at (x, y) (ink wins).
inline LumenRender::SBitImage Overlay(const LumenRender::SBitImage& line, const LumenRender::SBitImage& patch, int x0, int y0) {
    LumenRender::SBitImage out = line;
    for (int y = 0; y < patch.height; ++y)
        for (int x = 0; x < patch.width; ++x)
            if (patch.At(x, y) && x0 + x < out.width && y0 + y < out.height)
                out.bits[size_t(y0 + y) * out.width + x0 + x] = 1;
    return out;
}

inline bool Black(const CRLEImage& image, int x, int y) {
    const uint32_t* line = SkipRLELines(image.GetRunData(), y);
    for (; *line != RLE_LINE_END; ++line)
        if (RLEStart(*line) <= x && x < RLEEnd(*line)) return true;
    return false;
}

// Pixels of the clean line missing from image, and pixels of image that the clean line lacks.
inline void Compare(const LumenRender::SBitImage& clean, const CRLEImage& image, int& missing, int& extra) {
    missing = extra = 0;
    for (int y = 0; y < clean.height; ++y)
        for (int x = 0; x < clean.width; ++x) {
            const bool a = clean.At(x, y), b = Black(image, x, y);
            missing += a && !b;
            extra += b && !a;
        }
}

// An image from rows of '#' (black) and other characters (white).
inline CRLEImage FromRows(const std::vector<std::string>& rows) {
    const std::vector<uint32_t> words = DrawnRowWords(rows);
    return CRLEImage::FromRunWords(int(rows[0].size()), int(rows.size()), words.data(), words.size());
}

inline int Ink(const LumenRender::SBitImage& b) {
    int n = 0;
    for (uint8_t p : b.bits) n += p;
    return n;
}

}  // namespace TextureTest
