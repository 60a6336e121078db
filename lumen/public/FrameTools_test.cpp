// Tests of the frame tools and of bitmaps made from pixel rows.
#include "lumen/public/FrameTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lumen/public/DibBitmap.h"
#include "platform/Marrow/Exception.h"

using Mrw::operator""_us;

namespace {

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("lumen_public_" + std::to_string(getpid()) + name);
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

}  // namespace

TEST(WrapText, CutsAtSpacesAndInsideLongWords) {
    struct Case {
        const char16_t* text;
        int width;
        const char16_t* expected;
    } cases[] = {
        {u"aaa bbb ccc", 5, u"aaa|bbb|ccc"},
        {u"abcdefgh", 3, u"abc|def|gh"},
        {u"  aa   bb  ", 4, u"aa|bb"},
        {u"one two", 20, u"one two"},
        {u"", 3, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, u"|", c.width), Mrw::CUnicodeString(c.expected)) << c.width;
    EXPECT_THROW(WrapText(u"x"_us, u"|", 0), Mrw::CInternalError);
    EXPECT_THROW(WrapText(u"x"_us, nullptr, 3), Mrw::CInternalError);
}

TEST(FixedPointToText, InfinitiesAndThreeDecimals) {
    EXPECT_EQ(FixedPointToText(2147483647), u"+inf"_us);
    EXPECT_EQ(FixedPointToText(-2147483647 - 1), u"-inf"_us);
    EXPECT_EQ(FixedPointToText(1536), u"1.500"_us);
    EXPECT_EQ(FixedPointToText(-512), u"-0.500"_us);
}

TEST(UnionRect, EmptyOperandsCountForNothing) {
    EXPECT_EQ(UnionRect(CRect16{5, 5, 5, 9}, CRect16{1, 2, 3, 4}), (CRect16{1, 2, 3, 4}));
    EXPECT_EQ(UnionRect(CRect16{1, 2, 3, 4}, CRect16{}), (CRect16{1, 2, 3, 4}));
    EXPECT_EQ(UnionRect(CRect16{4, 4, 1, 1}, CRect16{7, 7, 7, 7}), (CRect16{}));
    EXPECT_EQ(UnionRect(CRect16{0, 5, 2, 6}, CRect16{1, -3, 9, 4}), (CRect16{0, -3, 9, 6}));
    Mrw::CArray<Mrw::CRect> rects;
    EXPECT_EQ(UnionRects(rects), Mrw::CRect());
    rects.Add(Mrw::CRect(1, 1, 2, 2));
    rects.Add(Mrw::CRect(5, 5, 5, 5));
    rects.Add(Mrw::CRect(-1, 0, 0, 3));
    EXPECT_EQ(UnionRects(rects), Mrw::CRect(-1, 0, 2, 3));
}

TEST(SharedFolder, IniEntriesAreTakenFromTheModuleFolder) {
    auto dir = TempDir("shared");
    const Mrw::CUnicodeString folder = Mrw::CUnicodeString::FromUtf8(dir.string() + "/");
    EXPECT_EQ(GetSharedFolder(folder, u"StandardPatterns"_us, {}), folder);
    std::ofstream(dir / "SharedFiles.ini") << "[Folders]\nStandardPatterns = patterns\nEmpty =\nAbs = /opt/x\n";
    EXPECT_EQ(GetSharedFolder(folder, u"StandardPatterns"_us, {}), folder + u"patterns"_us);
    EXPECT_EQ(GetSharedFolder(folder, u"Empty"_us, u"dflt"_us), folder);
    EXPECT_EQ(GetSharedFolder(folder, u"Abs"_us, {}), u"/opt/x"_us);
    EXPECT_EQ(GetSharedFolder(folder, u"Missing"_us, u"d"_us), folder + u"d"_us);
    std::filesystem::remove_all(dir);
}

TEST(DibBitmap, OneBitRowsDecodeWithAnIndependentReader) {
    // 10 x 3, bottom-up: entry 0 white, entry 1 black. Row stride 4 bytes.
    const uint8_t rows[] = {0xC0, 0x40, 0, 0, 0x00, 0x00, 0, 0, 0x80, 0x00, 0, 0};
    auto bmp = CreateDibSection(10, 3, 1, 300, 300, rows, 4, true);
    const auto& info = bmp->InfoBlock();
    ASSERT_EQ(info.size(), 48u);
    EXPECT_EQ(info[40], 255);  // entry 0 white
    EXPECT_EQ(info[44], 0);    // entry 1 black
    EXPECT_EQ(info[24] | info[25] << 8, 11811);  // 300 dpi in pixels per metre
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
