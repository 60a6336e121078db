#include "lumen/VidOvide/images/GreyBitmap.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Marrow/Exception.h"

namespace {

CGreyBitmap Make(int width, int height, int maximum, std::initializer_list<int> values) {
    CGreyBitmap g = CGreyBitmap::Create(width, height);
    g->SetMaximum(maximum);
    int i = 0;
    for (int v : values) g->Values()[i++] = int16_t(v);
    return g;
}

std::vector<int> Values(const CGreyBitmap& g) {
    return std::vector<int>(g->Values(), g->Values() + g->Width() * g->Height());
}

// Gray levels of a bitmap as netpbm's BMP reader decodes them.
std::vector<int> DecodeWithBmptopnm(const CDibBitmap& bitmap) {
    std::string dir = testing::TempDir() + "lumen-grey-XXXXXX";
    if (!::mkdtemp(dir.data())) return {};
    const std::string file = dir + "/grey.bmp";
    const std::vector<uint8_t> bytes = bitmap.FileBytes();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string text;
    const std::string cmd =
        "bmptopnm " + file + " 2>/dev/null | ppmtopgm 2>/dev/null | pnmtoplainpnm 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove_all(dir);
    std::istringstream in(text);
    std::string magic;
    in >> magic;
    std::vector<int> values;
    for (int v; in >> v;) values.push_back(v);
    return values;
}

}  // namespace

TEST(GreyBitmap, RescaleRoundsUpPositiveProductsOnly) {
    const CGreyBitmap g = Make(4, 1, 10, {1, 0, -1, 10});
    const CGreyBitmap r = CGreyBitmap::Rescale(g, 3);
    EXPECT_EQ(r->Maximum(), 3);
    EXPECT_EQ(Values(r), (std::vector<int>{1, 0, 0, 3}));
    EXPECT_THROW(CGreyBitmap::Rescale(g, 0), Mrw::CInternalError);
    EXPECT_THROW(CGreyBitmap::Rescale(CGreyBitmap(), 3), Mrw::CInternalError);
}

TEST(GreyBitmap, EvenSplitSpreadsTheRemainder) {
    EXPECT_EQ(EvenSplit(10, 4, 2), (std::vector<int>{0, 3, 5, 8, 10}));
    EXPECT_EQ(EvenSplit(3, 5, 2), (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(EvenSplit(7, 7, 3), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(GreyBitmap, ScalingCopiesWhenEnlargingAndAveragesWhenShrinking) {
    const CGreyBitmap g = Make(3, 2, 9, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(CGreyBitmap::ScaleWidth(g, 3).Get(), g.Get());
    EXPECT_EQ(CGreyBitmap::ScaleHeight(g, 2).Get(), g.Get());
    // 3 to 6: boundaries of split(6, 3, 1) are 0 2 4 6.
    EXPECT_EQ(Values(CGreyBitmap::ScaleWidth(g, 6)),
              (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
    // 3 to 2: split(3, 2, 1) is 0 2 3; means (1+2)/2 rounded up, then 3.
    const CGreyBitmap narrow = CGreyBitmap::ScaleWidth(g, 2);
    EXPECT_EQ(Values(narrow), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(narrow->Maximum(), 9);
    EXPECT_EQ(Values(CGreyBitmap::ScaleHeight(g, 1)), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Values(CGreyBitmap::ScaleHeight(g, 4)),
              (std::vector<int>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
    const CGreyBitmap negative = Make(2, 1, 9, {-1, -2});
    EXPECT_EQ(Values(CGreyBitmap::ScaleWidth(negative, 1)), (std::vector<int>{-1}));
    const CGreyBitmap both = CGreyBitmap::Scale(g, 6, 1);
    EXPECT_EQ(both->Width(), 6);
    EXPECT_EQ(both->Height(), 1);
    EXPECT_THROW(CGreyBitmap::Create(0, 1), Mrw::CInternalError);
    EXPECT_THROW(CGreyBitmap::ScaleWidth(g, 0), Mrw::CInternalError);
}

TEST(GreyBitmap, DibIndicesRoundHalfAwayFromZeroAndDecodeWithNetpbm) {
    const CGreyBitmap g = Make(5, 2, 10, {0, 5, 10, 1, 9, 10, 10, 0, 0, 3});
    const Mrw::CPtr<CDibBitmap> dib = CGreyBitmap::CreateDib(g);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->BitsPerPixel(), 8);
    EXPECT_TRUE(dib->IsBottomUp());
    ASSERT_EQ(dib->Stride(), 8u);
    // Row 0 is stored last; maximum / 2 gives index 128.
    const uint8_t* top = dib->Bits().data() + 8;
    EXPECT_EQ(std::vector<int>(top, top + 5), (std::vector<int>{0, 128, 255, 26, 230}));
    const std::vector<int> decoded = DecodeWithBmptopnm(*dib);
    // Header: width, height, maxval; then the gray levels top row first, index i shown as 255 - i.
    ASSERT_EQ(decoded.size(), 3u + 10u);
    EXPECT_EQ(decoded[0], 5);
    EXPECT_EQ(decoded[1], 2);
    const std::vector<int> expected{255, 127, 0, 229, 25, 0, 0, 255, 255, 178};
    EXPECT_EQ(std::vector<int>(decoded.begin() + 3, decoded.end()), expected);
    EXPECT_THROW(CGreyBitmap::CreateDib(Make(1, 1, -1, {0})), Mrw::CInternalError);
}
