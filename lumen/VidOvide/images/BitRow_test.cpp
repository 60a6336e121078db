// Packed rows in both bit orders and the raster image, against the rows' bit layouts.
#include "lumen/VidOvide/images/BitRow.h"

#include <gtest/gtest.h>

#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/VidOvide/images/RasterImage.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

Runs RowRuns(const std::vector<uint8_t>& row, int width) {
    // One word more than BitRowToRuns may use, so that a line one word too long fails the count
    // below without being written outside the vector.
    std::vector<uint32_t> out(size_t(width + 3) / 2 + 1, 0xDEADBEEF);
    uint32_t* end = BitRowToRuns(out.data(), row.data(), width, int(row.size()));
    EXPECT_LE(end - out.data(), (width + 3) / 2);
    EXPECT_EQ(end[-1], RLE_LINE_END);
    Runs r;
    for (const uint32_t* p = out.data(); *p != RLE_LINE_END; ++p) r.emplace_back(RLEStart(*p), RLEEnd(*p));
    return r;
}

TEST(BitRow, LeastSignificantFirstVectors) {
    EXPECT_EQ(RowRuns({0xFF, 0x00}, 16), (Runs{{0, 8}}));
    EXPECT_EQ(RowRuns({0x01}, 1), (Runs{{0, 1}}));
    EXPECT_EQ(RowRuns({0xFF}, 5), (Runs{{0, 5}}));
    EXPECT_EQ(RowRuns({0x06}, 8), (Runs{{1, 3}}));
    EXPECT_EQ(RowRuns({}, 8), Runs{});
    // 0x06 sets bits 1 and 2 of byte 0, and 0x0E sets bits 1 to 3 of byte 1, which are pixels 9 to
    // 11.
    EXPECT_EQ(RowRuns({0x06, 0x0E}, 13), (Runs{{1, 3}, {9, 12}}));
    EXPECT_EQ(RowRuns({0x00, 0xF0, 0xFF}, 13), (Runs{{12, 13}}));  // closed at the width

    // The run covers bits 3 to 7 of byte 0 (0xF8) and bits 0 to 4 of byte 1 (0x1F). The word after
    // the terminator belongs to no line, so the returned position must stop in front of it.
    const uint32_t runs[] = {MakeRLERun(3, 13), RLE_LINE_END, 0x12345678};
    uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_EQ(RunsToBitRow(runs, bytes, 3), runs + 2);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0xF8, 0x1F, 0x00}));
    const uint32_t none[] = {RLE_LINE_END};
    uint8_t two[2] = {0xAA, 0xAA};
    EXPECT_EQ(RunsToBitRow(none, two, 2), none + 1);
    EXPECT_EQ(two[0] | two[1], 0);
    // A position beyond the row is not stored: nothing lands past byteCount.
    const uint32_t wide[] = {MakeRLERun(4, 40), RLE_LINE_END};
    uint8_t guard[4] = {0, 0, 0x55, 0x55};
    RunsToBitRow(wide, guard, 2);
    EXPECT_EQ(guard[2], 0x55);
    EXPECT_EQ(guard[3], 0x55);
}

TEST(BitRow, MostSignificantFirstRows) {
    // Width 13, black as 0 bits, 16-bit rows: an empty line is FF FF, a full one 00 07.
    const uint32_t lines[] = {RLE_LINE_END, MakeRLERun(0, 13), RLE_LINE_END};
    uint8_t bits[4];
    EXPECT_EQ(RLELinesToBits(lines, bits, 13, false, 2, 2), lines + 3);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x07}));
    // Black bits beyond the width end the run at the width.
    const uint8_t row[] = {0x00, 0x0F};
    // 0x0F in the second byte makes pixels 12 to 15 black, of which width 13 keeps only pixel 12.
    // The line then takes two words, the run and its terminator.
    uint32_t out[3];
    EXPECT_EQ(BitsToRLELines(row, 13, out, true, 1, 1), out + 2);
    EXPECT_EQ(out[0], MakeRLERun(12, 13));
}

// Random images through every layout against the bit formulas.
TEST(BitRow, RandomRoundTripsMatchBitLayouts) {
    std::mt19937 rng(17);
    for (int iter = 0; iter < 300; ++iter) {
        // 300 iterations take the width through 1 to 150 twice, so rows end at every bit position
        // of a byte and of a 32-bit word.
        const int w = 1 + iter % 150, h = 1 + iter % 5;
        const Pixels px = RandomPixels(rng, w, h, iter % 100);
        const CRLEImage im = Encode(px);
        for (int align : {1, 2, 4})
            for (bool blackIsOne : {true, false}) {
                const int rowBytes = (w + 8 * align - 1) / (8 * align) * align;
                // The 0x5A filling shows up in the comparison if any byte of a row, padding
                // included, is left unwritten.
                std::vector<uint8_t> bits(size_t(rowBytes) * h, 0x5A), expect(bits.size());
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < rowBytes * 8; ++x) {
                        const bool one = px.at(x, y) == blackIsOne;  // white beyond the width
                        if (one) expect[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
                    }
                RLELinesToBits(im.GetRunData(), bits.data(), w, blackIsOne, align, h);
                ASSERT_EQ(bits, expect) << w << " align " << align;
                // Exactly the promised room of (w + 3) / 2 words a row, with nothing to spare.
                std::vector<uint32_t> lines(size_t(h) * ((w + 3) / 2));
                uint32_t* end = BitsToRLELines(bits.data(), w, lines.data(), blackIsOne, align, h);
                ASSERT_EQ(CRLEImage::FromRunWords(w, h, lines.data(), size_t(end - lines.data())).IsEqual(im), true);
            }
        const auto bitmap = im.CreateMonochromeBitmap();
        // Bitmap rows are rounded up to 16-bit units: width 13 gives 28 / 16 * 2 = 2 bytes.
        EXPECT_EQ(bitmap->widthBytes, (w + 15) / 16 * 2);
        EXPECT_EQ(bitmap->bits.size(), size_t(bitmap->widthBytes) * h);

        CRasterImage raster;
        raster.CreateFromRLEImage(im);
        ASSERT_EQ(raster.Stride(), (w + 31) / 32 + 1);
        const auto* bytes = reinterpret_cast<const uint8_t*>(raster.Bits());
        // The storage begins one row above the image and 16 pixels to its left, hence y + 1 and x
        // + 16 in the bit index. The loops cover this border on all sides as well, where px.at
        // must agree that the pixels are white.
        for (int y = -1; y <= h; ++y)
            for (int x = -16; x < raster.Stride() * 32 - 16; ++x) {
                const size_t bit = size_t(y + 1) * raster.Stride() * 32 + size_t(x + 16);
                ASSERT_EQ(bool(bytes[bit / 8] & (1 << bit % 8)), px.at(x, y)) << x << "," << y;
            }
        EXPECT_EQ(raster.RunWordHint(), im.GetRunDataLength());
        ASSERT_TRUE(raster.GetRLEImage().IsEqual(im));
    }
}

TEST(RasterImage, StridesPixelsAndBlankImages) {
    // The stride counts 32-bit words and has one more than the pixels need: width 32 gives 63 / 32
    // + 1 = 2, width 33 gives 64 / 32 + 1 = 3.
    for (auto [w, stride] : {std::pair{13, 2}, {32, 2}, {33, 3}}) {
        CRasterImage r;
        r.InitBlank(w, 1);
        EXPECT_EQ(r.Stride(), stride);
    }
    CRasterImage r;
    EXPECT_EQ(r.Width(), -1);
    r.InitBlank(13, 2);
    r.SetPixel(0, 0);
    EXPECT_EQ(r.Row(0)[0], 0x01);
    // The same pixel seen from the start of the storage: one row of Stride() * 4 bytes down, then
    // 2 bytes for the 16 border pixels on the left.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(r.Bits())[r.Stride() * 4 + 2], 0x01);
    const CRLEImage back = r.GetRLEImage();
    EXPECT_EQ(back.GetRunData()[0], MakeRLERun(0, 1));
    CRasterImage blank;
    blank.CreateFromRLEImage(Encode(Pixels(40, 3)));
    const CRLEImage empty = blank.GetRLEImage();
    EXPECT_EQ(empty.GetWidth(), 40);
    EXPECT_EQ(empty.GetHeight(), 3);
    // A blank image still has one terminator for each of its 3 rows.
    EXPECT_EQ(empty.GetRunDataLength(), 3);
    // Conversion back grows its body when pixels were added after the fill.
    CRasterImage grown;
    grown.CreateFromRLEImage(Encode(Pixels(64, 8)));
    // Every second pixel makes 32 runs and a terminator a row, 264 words in all, whereas the blank
    // image it was filled from had 8.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; x += 2) grown.SetPixel(x, y);
    const Pixels dots = Decode(grown.GetRLEImage());
    for (int x = 0; x < 64; ++x) EXPECT_EQ(dots.at(x, 7), x % 2 == 0);
    EXPECT_THROW(CRasterImage().CreateFromRLEImage(CRLEImage()), Mrw::CInternalError);
}

TEST(RasterImage, DamagedRunsAreRejectedBeforeRendering) {
    Pixels px(20, 2);
    px.set(3, 0);
    // One run ends far beyond the width of 20, the other ends before it starts. Word 0 is the run
    // of the pixel set at (3, 0).
    for (uint32_t bad : {MakeRLERun(3, 400), MakeRLERun(3, 2)}) {
        CRLEImage im = Encode(px);
        im.GetWritableRunData()[0] = bad;
        CRasterImage r;
        EXPECT_THROW(r.CreateFromRLEImage(im), Mrw::CErrorException);
    }
    CRLEImage unclosed = Encode(px);
    uint32_t* w = unclosed.GetWritableRunData();
    // Overwriting the whole capacity leaves no terminator, so a reader that looked only for line
    // ends would not stop inside the body.
    for (int i = 0; i < unclosed.GetCapacity(); ++i) w[i] = MakeRLERun(2 * i, 2 * i + 1);
    CRasterImage r;
    EXPECT_THROW(r.CreateFromRLEImage(unclosed), Mrw::CErrorException);
}

}  // namespace
