// The pattern image coding checked against libtiff's CCITT Group 4 coder and decoder: our
// bytes wrapped as a one-strip TIFF (Compression 4, FillOrder 1, T6Options 0) decode there to
// the same pixels, and libtiff's strips decode here.
#include "lumen/VidOvide/images/Group4.h"
#include "lumen/VidOvide/images/Group4Tiff_test.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <unistd.h>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

// Per process: ctest runs the tests of this file side by side.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/lumen-g4-" + std::to_string(getpid()) + "-" + name;
}

// Rows of (w + 7) / 8 bytes, most significant bit first, 1 = black (min-is-white).
std::vector<uint8_t> ToBitmap(const Pixels& px) {
    const int stride = (px.w + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * px.h);
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x)
            if (px.at(x, y)) bits[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

Pixels FromBitmap(const std::vector<uint8_t>& bits, int w, int h) {
    const int stride = (w + 7) / 8;
    Pixels px(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bits[size_t(y) * stride + x / 8] & (0x80 >> (x % 8))) px.set(x, y);
    return px;
}

TIFF* OpenForWriting(const std::string& path, int w, int h) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    SetGroup4Fields(tif, w, h);
    return tif;
}

// libtiff decodes our coded bytes.
Pixels DecodeWithLibtiff(const std::vector<uint8_t>& coded, int w, int h) {
    const std::string path = TempPath("ours.tif");
    TIFF* tif = OpenForWriting(path, w, h);
    EXPECT_EQ(TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(coded.data()), tmsize_t(coded.size())),
              tmsize_t(coded.size()));
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> bits(size_t((w + 7) / 8) * h);
    EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size())), tmsize_t(bits.size()));
    TIFFClose(tif);
    std::remove(path.c_str());
    return FromBitmap(bits, w, h);
}

// libtiff's coded strip (ending in its EOFB).
std::vector<uint8_t> EncodeWithLibtiff(const Pixels& px) {
    const std::string path = TempPath("theirs.tif");
    TIFF* tif = OpenForWriting(path, px.w, px.h);
    std::vector<uint8_t> bits = ToBitmap(px);
    EXPECT_GE(TIFFWriteEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size())), 0);
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    const tmsize_t size = TIFFRawStripSize(tif, 0);
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    EXPECT_EQ(TIFFReadRawStrip(tif, 0, raw.data(), size), size);
    TIFFClose(tif);
    std::remove(path.c_str());
    return raw;
}

std::vector<uint8_t> Compress(const CRLEImage& image, bool terminate = false) {
    CGroup4Coder coder;
    std::vector<uint8_t> out(EstimateGroup4Size(image));
    out.resize(CompressGroup4(image, coder, out.data(), out.size(), terminate));
    return out;
}

CRLEImage Decompress(const std::vector<uint8_t>& data, int w, int h) {
    CGroup4Coder coder;
    CRLEImage result;
    DecompressGroup4(coder, result, data.data(), data.size(), w, h);
    return result;
}

void ExpectBothWays(const Pixels& px, const std::string& what) {
    SCOPED_TRACE(what);
    const CRLEImage image = Encode(px);
    const std::vector<uint8_t> ours = Compress(image);
    EXPECT_TRUE(DecodeWithLibtiff(ours, px.w, px.h) == px);
    const CRLEImage back = Decompress(EncodeWithLibtiff(px), px.w, px.h);
    EXPECT_TRUE(back.IsValid());
    EXPECT_TRUE(Decode(back) == px);
    EXPECT_TRUE(Decode(Decompress(ours, px.w, px.h)) == px);
}

void ExpectDecompressionError(const std::vector<uint8_t>& data, int w, int h) {
    try {
        Decompress(data, w, h);
        ADD_FAILURE() << "decoded";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_IMP_DECOMPRESSION_ERROR"));
    }
}

// The page drawn for the host's tests, read by libtiff.
Pixels ReadPage() {
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    TIFF* tif = TIFFOpen((std::string(root ? root : ".") + "/testdata/pages/page.tif").c_str(), "r");
    EXPECT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const tmsize_t line = TIFFScanlineSize(tif);
    std::vector<uint8_t> bits(size_t(line) * h);
    for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, bits.data() + size_t(line) * y, y);
    TIFFClose(tif);
    return FromBitmap(bits, int(w), int(h));
}

TEST(Group4, AgreesWithLibtiffOnRandomImages) {
    std::mt19937 rng(41);
    for (int w : {1, 2, 3, 7, 8, 9, 16, 31, 33, 64, 100, 257, 1000, 2559, 2560, 2561, 2624, 6000, 10000}) {
        for (int density : {0, 10, 50, 90, 100}) {
            const int h = w > 2000 ? 3 : 1 + int(rng() % 20);
            ExpectBothWays(RandomPixels(rng, w, h, density), "width " + std::to_string(w) +
                                                                 " density " + std::to_string(density));
        }
    }
    // Long runs of both colours and rows that alternate, for the pass and horizontal modes.
    Pixels stripes(5000, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = (y % 3) * 700; x < 5000 - y * 300; ++x)
            if ((x / (y + 1) / 900) % 2 == 0) stripes.set(x, y);
    ExpectBothWays(stripes, "stripes");
}

TEST(Group4, AgreesWithLibtiffOnARenderedPage) {
    const Pixels page = ReadPage();
    ASSERT_EQ(page.w, 1275);
    ExpectBothWays(page, "page");
    // Single lines of the page cut out at text rows, the shape of pattern images.
    for (int y0 : {100, 230, 400}) {
        Pixels band(page.w, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < page.w; ++x) band.set(x, y, page.at(x, y0 + y));
        ExpectBothWays(band, "band " + std::to_string(y0));
    }
}

TEST(Group4, CodesOfTheStandard) {
    // An all-white line is one V0: a single bit, then padding.
    const CRLEImage white = Encode(Pixels(50, 1));
    EXPECT_EQ(Compress(white), std::vector<uint8_t>({0x80}));
    EXPECT_EQ(Decompress({0x80}, 50, 1).GetRunData()[0], RLE_LINE_END);

    // A black run of 6000 from the left edge: horizontal 001, white 0 00110101, black make-up
    // 2560 000000011111 twice, 832 0000001001101, terminating 48 000001100100.
    Pixels run(6000, 1);
    for (int x = 0; x < 6000; ++x) run.set(x, 0);
    const std::string bits = "001" "00110101" "000000011111" "000000011111" "0000001001101"
                             "000001100100";
    std::vector<uint8_t> want((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') want[i / 8] |= uint8_t(0x80 >> (i % 8));
    EXPECT_EQ(Compress(Encode(run)), want);
    // A black run reaching the right edge ends at the width.
    const CRLEImage back = Decompress(want, 6000, 1);
    EXPECT_EQ(back.GetRunData()[0], MakeRLERun(0, 6000));
    EXPECT_EQ(back.GetRunData()[1], RLE_LINE_END);

    // With terminate two zero bytes follow and are not read; height 0 gives nothing else.
    std::mt19937 rng(5);
    const Pixels px = RandomPixels(rng, 77, 9);
    const std::vector<uint8_t> plain = Compress(Encode(px)), ended = Compress(Encode(px), true);
    ASSERT_EQ(ended.size(), plain.size() + 2);
    EXPECT_EQ(ended[ended.size() - 1] | ended[ended.size() - 2], 0);
    EXPECT_TRUE(Decode(Decompress(ended, 77, 9)) == px);
    CRLEImageData* empty = CRLEImageData::Create(0);
    empty->SetSize(5, 0);
    const CRLEImage none(empty);
    EXPECT_EQ(Compress(none).size(), 0u);
    EXPECT_EQ(Compress(none, true), std::vector<uint8_t>(2, 0));
}

TEST(Group4, BadDataRaisesTheDecompressionError) {
    std::mt19937 rng(7);
    const Pixels px = RandomPixels(rng, 120, 12);
    const std::vector<uint8_t> good = Compress(Encode(px));
    // Cut anywhere before the last byte.
    for (size_t n = 0; n + 1 < good.size(); n += 1 + n / 4)
        ExpectDecompressionError(std::vector<uint8_t>(good.begin(), good.begin() + long(n)), 120, 12);
    // One line more than coded: libtiff's EOFB stands where that line is expected.
    ExpectDecompressionError(EncodeWithLibtiff(px), 120, 13);
    // Sizes out of range, and a line wider than the width.
    ExpectDecompressionError(good, 0, 12);
    ExpectDecompressionError(good, 32767, 12);
    ExpectDecompressionError(good, 120, -1);
    ExpectDecompressionError(good, 60, 12);
    // A size far beyond what the data hold fails at the end of the data, without reserving
    // room for the size.
    ExpectDecompressionError({0x80}, 32766, 32766);
    // Flipped bits: either an error or some image of the given size.
    for (size_t i = 0; i < good.size() * 8; i += 3) {
        std::vector<uint8_t> bad = good;
        bad[i / 8] ^= uint8_t(0x80 >> (i % 8));
        try {
            const CRLEImage img = Decompress(bad, 120, 12);
            EXPECT_TRUE(img.IsValid());
        } catch (const Mrw::CErrorException&) {
        }
    }
}

TEST(Group4, ACapacityOneByteShortFailsBeforeWritingPastIt) {
    std::mt19937 rng(9);
    const CRLEImage image = Encode(RandomPixels(rng, 300, 20));
    for (bool terminate : {false, true}) {
        const size_t need = Compress(image, terminate).size();
        std::vector<uint8_t> out(need + 16, 0xA5);
        CGroup4Coder coder;
        EXPECT_THROW(CompressGroup4(image, coder, out.data(), need - 1, terminate), Mrw::CInternalError);
        for (size_t i = need - 1; i < out.size(); ++i) EXPECT_EQ(out[i], 0xA5) << i;
        EXPECT_EQ(CompressGroup4(image, coder, out.data(), need, terminate), need);
    }
}

}  // namespace
