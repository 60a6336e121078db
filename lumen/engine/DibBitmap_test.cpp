// Device-independent bitmaps made from raw pixel rows, read back with netpbm.
#include "lumen/engine/DibBitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Marrow/Exception.h"

namespace {

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("lumen_engine_" + std::to_string(getpid()) + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Decodes a bitmap file with netpbm and answers the plain PNM text.
std::string DecodeWithNetpbm(const std::vector<uint8_t>& bytes) {
    auto dir = TempDir("bmp");
    auto file = dir / "image.bmp";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string cmd = "bmptopnm " + file.string() + " 2>/dev/null | pnmtoplainpnm 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    return out;
}

std::vector<int> Numbers(const std::string& text, std::string* magic) {
    std::istringstream in(text);
    in >> *magic;
    std::vector<int> v;
    if (*magic == "P1") {  // plain bitmaps need no blanks between pixels
        int w = 0, h = 0;
        in >> w >> h;
        v = {w, h};
        for (char c; in.get(c);)
            if (c == '0' || c == '1') v.push_back(c - '0');
        return v;
    }
    int x;
    while (in >> x) v.push_back(x);
    return v;
}

int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

}  // namespace

// Resolutions go through the start-up constant of 3937/100 inches per metre, truncated.
TEST(DibResolution, PixelsPerMetreFromTheStartUpRational) {
    struct Case {
        int dpi, perMetre;
    } const cases[] = {{254, 9999}, {300, 11811}, {96, 3779}, {72, 2834}, {600, 23622}, {1, 39}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DotsPerInchToPixelsPerMetre(c.dpi), c.perMetre) << c.dpi;
        const auto info = CreateDibSection(1, 1, 8, c.dpi, 2 * c.dpi, nullptr, 0, true)->InfoBlock();
        EXPECT_EQ(Le32(info, 24), c.perMetre) << c.dpi;
        EXPECT_EQ(Le32(info, 28), DotsPerInchToPixelsPerMetre(2 * c.dpi)) << c.dpi;
    }
}

TEST(DibBitmap, OneBitRowsDecodeWithAnIndependentReader) {
    // 10 x 3, bottom-up: entry 0 white, entry 1 black. Row stride 4 bytes.
    const uint8_t rows[] = {0xC0, 0x40, 0, 0, 0x00, 0x00, 0, 0, 0x80, 0x00, 0, 0};
    auto bmp = CreateDibSection(10, 3, 1, 300, 300, rows, 4, true);
    const auto& info = bmp->InfoBlock();
    ASSERT_EQ(info.size(), 48u);
    EXPECT_EQ(info[40], 255);  // entry 0 white
    EXPECT_EQ(info[44], 0);    // entry 1 black
    std::string magic;
    auto v = Numbers(DecodeWithNetpbm(bmp->FileBytes()), &magic);
    ASSERT_EQ(magic, "P1");
    ASSERT_EQ(v.size(), 2u + 30u);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 3);
    // The first file row is the bottom image row; PBM 1 is black.
    const std::vector<int> top = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<int> bottom = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<int>(v.begin() + 2, v.begin() + 12), top);
    EXPECT_EQ(std::vector<int>(v.begin() + 22, v.end()), bottom);
}

TEST(DibBitmap, GrayAndColourRowsDecode) {
    // 8 bits, top-down, 2 x 2: palette index i is gray 255 - i.
    const uint8_t gray[] = {0, 255, 0, 0, 128, 1, 0, 0};
    std::string magic;
    auto v = Numbers(DecodeWithNetpbm(CreateDibSection(2, 2, 8, 200, 200, gray, 4, false)->FileBytes()), &magic);
    if (magic == "P2") {
        ASSERT_EQ(v.size(), 3u + 4u);
        EXPECT_EQ(std::vector<int>(v.begin() + 3, v.end()), (std::vector<int>{255, 0, 127, 254}));
    } else {
        ASSERT_EQ(magic, "P3");
        ASSERT_EQ(v.size(), 3u + 12u);
        EXPECT_EQ(v[3], 255);
        EXPECT_EQ(v[6], 0);
        EXPECT_EQ(v[9], 127);
    }
    // 24 bits: blue, green, red per pixel.
    const uint8_t colour[] = {0x10, 0x20, 0x30, 0, 0, 0};
    v = Numbers(DecodeWithNetpbm(CreateDibSection(1, 1, 24, 96, 96, colour, 3, true)->FileBytes()), &magic);
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ((std::vector<int>{v[3], v[4], v[5]}), (std::vector<int>{0x30, 0x20, 0x10}));
}

TEST(DibBitmap, PaletteAndMasksByBitCountAndBadArguments) {
    EXPECT_EQ(CreateDibSection(3, 1, 4, 1, 1, nullptr, 0, true)->InfoBlock().size(), 40u + 64u);
    EXPECT_EQ(CreateDibSection(3, 1, 4, 1, 1, nullptr, 0, true)->InfoBlock()[40 + 4 * 15], 0);
    EXPECT_EQ(CreateDibSection(3, 1, 4, 1, 1, nullptr, 0, true)->InfoBlock()[40 + 4], 238);
    auto b16 = CreateDibSection(3, 1, 16, 1, 1, nullptr, 0, true);
    ASSERT_EQ(b16->InfoBlock().size(), 52u);
    EXPECT_EQ(b16->InfoBlock()[41], 0x7C);
    EXPECT_EQ(CreateDibSection(3, 1, 32, 1, 1, nullptr, 0, true)->InfoBlock().size(), 40u);
    for (int bits : {0, 2, 12, 64}) EXPECT_THROW(CreateDibSection(1, 1, bits, 1, 1, nullptr, 0, true), Mrw::CInternalError);
    EXPECT_THROW(CreateDibSection(0, 1, 8, 1, 1, nullptr, 0, true), Mrw::CInternalError);
    // Rows wider than the bitmap's own would overrun its bits.
    const uint8_t rows[16] = {};
    EXPECT_THROW(CreateDibSection(2, 2, 8, 1, 1, rows, 8, true), Mrw::CInternalError);
}
