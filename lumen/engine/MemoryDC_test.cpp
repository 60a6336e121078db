// The drawing context over in-memory bitmaps of each depth: pixels, state, lines, rectangles and
// the stretched copy with its raster operations.
#include "lumen/engine/MemoryDC.h"

#include <gtest/gtest.h>

#include "platform/Marrow/Exception.h"

namespace {

Mrw::CPtr<CDibBitmap> Bitmap(int bpp, int w = 8, int h = 4, bool bottomUp = true) {
    return CreateDibSection(w, h, bpp, 300, 300, nullptr, 0, bottomUp);
}

void Clear(CMemoryDC& dc, uint32_t colour) {
    const CDrawBrush b{colour};
    dc.FillRect({0, 0, dc.Width(), dc.Height()}, b);
}

TEST(MemoryDC, PixelsOfEachDepth) {
    const struct {
        int bpp;
        uint32_t in, out;
    } kCases[] = {
        {1, 0x000000, 0x000000}, {1, 0xFFFFFF, 0xFFFFFF}, {1, 0x808080, 0xFFFFFF}, {1, 0x7F7F7F, 0x000000},
        {1, 0x0000FF, 0x000000},  // pure red: luminance 76
        {8, 0x000000, 0x000000}, {8, 0x404040, 0x404040}, {8, 0x0000FF, 0x4C4C4C},
        {24, 0x123456, 0x123456}, {32, 0x00ABCDEF, 0x00ABCDEF},
    };
    for (bool bottomUp : {true, false})
        for (const auto& c : kCases) {
            CMemoryDC dc(Bitmap(c.bpp, 8, 4, bottomUp));
            Clear(dc, 0xFFFFFF);
            dc.SetPixel(5, 1, c.in);
            EXPECT_EQ(dc.GetPixel(5, 1), c.out) << c.bpp << " " << std::hex << c.in;
            EXPECT_EQ(dc.GetPixel(4, 1), 0xFFFFFFu);
            EXPECT_EQ(dc.GetPixel(-1, 0), 0xFFFFFFu);  // outside
            dc.SetPixel(99, 99, 0);                     // clipped
        }
    // The bits as the bitmap file has them: a black pixel is palette entry 1, rows bottom up.
    CMemoryDC mono(Bitmap(1, 8, 4));
    mono.SetPixel(1, 0, 0);
    EXPECT_EQ(mono.Bitmap()->Bits()[3 * 4], 0x40);
    CMemoryDC gray(Bitmap(8, 8, 4, false));
    gray.SetPixel(2, 0, 0x202020);
    EXPECT_EQ(gray.Bitmap()->Bits()[2], 255 - 0x20);
    EXPECT_THROW(CMemoryDC(Bitmap(4)), Mrw::CInternalError);
    EXPECT_THROW(CMemoryDC(Bitmap(16)), Mrw::CInternalError);
    EXPECT_THROW(CMemoryDC(nullptr), Mrw::CInternalError);
}

TEST(MemoryDC, SaveAndRestoreTheState) {
    CMemoryDC dc(Bitmap(24));
    const CDrawPen a{1}, b{2};
    const CDrawBrush p{3}, q{4};
    EXPECT_EQ(dc.SelectPen(&a), nullptr);
    dc.SelectBrush(&p);
    EXPECT_EQ(dc.SaveDC(), 1);
    EXPECT_EQ(dc.SelectPen(&b), &a);
    dc.SelectBrush(&q);
    dc.SetStretchMode(STRETCH_COLORONCOLOR);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SelectPen(nullptr);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.CurrentPen(), &b);
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.CurrentPen(), &a);
    EXPECT_EQ(dc.CurrentBrush(), &p);
    EXPECT_EQ(dc.GetStretchMode(), STRETCH_BLACKONWHITE);
    EXPECT_FALSE(dc.RestoreDC(1));
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_THROW(dc.SetStretchMode(7), Mrw::CInternalError);
}

TEST(MemoryDC, LinesAndRectangles) {
    CMemoryDC dc(Bitmap(24, 10, 6));
    Clear(dc, 0xFFFFFF);
    const SDevicePoint none[1] = {};
    EXPECT_THROW(dc.Polyline(none, 1), Mrw::CInternalError);  // no pen
    const CDrawPen pen{0x0000FF};
    dc.SelectPen(&pen);
    const SDevicePoint path[] = {{0, 0}, {4, 2}, {4, 5}};
    dc.Polyline(path, 3);
    // Both ends of each line, and Bresenham's pixels between.
    int drawn = 0;
    for (SDevicePoint p : {SDevicePoint{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}) {
        EXPECT_EQ(dc.GetPixel(p.x, p.y), 0x0000FFu) << p.x << "," << p.y;
        ++drawn;
    }
    int coloured = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) coloured += dc.GetPixel(x, y) == 0x0000FFu;
    EXPECT_EQ(coloured, drawn);
    const SDevicePoint one[] = {{8, 4}};
    dc.Polyline(one, 1);
    EXPECT_EQ(dc.GetPixel(8, 4), 0x0000FFu);
    const SDevicePoint far[] = {{-5, 3}, {100, 3}};  // clipped on both sides
    dc.Polyline(far, 2);
    EXPECT_EQ(dc.GetPixel(9, 3), 0x0000FFu);
    Clear(dc, 0xFFFFFF);
    dc.FrameRect({1, 1, 5, 4}, CDrawBrush{0x00FF00});
    int framed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) framed += dc.GetPixel(x, y) == 0x00FF00u;
    EXPECT_EQ(framed, 10);  // 4 x 3 less the 2 x 1 inside
    EXPECT_EQ(dc.GetPixel(2, 2), 0xFFFFFFu);
}

// Source pixels black and white over a coloured destination under each operation.
TEST(MemoryDC, StretchedCopyOperations) {
    const uint8_t bits[4] = {0x40, 0, 0, 0};  // 01000000: black, white
    const SMonoSource source{bits, 2, 1, 4};
    const uint32_t d = 0x336699, p = 0x0F0F0F;
    const struct {
        uint32_t rop;
        uint32_t black, white;
    } kCases[] = {
        {ROP_SRCCOPY, 0x000000, 0xFFFFFF},
        {ROP_SRCAND, 0x000000, d},
        {ROP_SRCPAINT, d, 0xFFFFFF},
        {ROP_DPSOA, d & p, d},
    };
    for (const auto& c : kCases) {
        CMemoryDC dc(Bitmap(24, 2, 1));
        Clear(dc, d);
        const CDrawBrush brush{p};
        dc.SelectBrush(&brush);
        dc.StretchBlt({0, 0, 2, 1}, source, 0, 0, 2, 1, c.rop);
        EXPECT_EQ(dc.GetPixel(0, 0), c.black) << std::hex << c.rop;
        EXPECT_EQ(dc.GetPixel(1, 0), c.white) << std::hex << c.rop;
    }
    // Shrinking keeps black in the black-keeping mode, takes the first pixel otherwise.
    const uint8_t wb[4] = {0x80, 0, 0, 0};  // white, black
    for (int mode : {STRETCH_BLACKONWHITE, STRETCH_COLORONCOLOR}) {
        CMemoryDC dc(Bitmap(8, 1, 1));
        dc.SetStretchMode(mode);
        dc.StretchBlt({0, 0, 1, 1}, SMonoSource{wb, 2, 1, 4}, 0, 0, 2, 1, ROP_SRCCOPY);
        EXPECT_EQ(dc.GetPixel(0, 0), mode == STRETCH_BLACKONWHITE ? 0u : 0xFFFFFFu);
    }
    CMemoryDC dc(Bitmap(8, 2, 1));
    EXPECT_THROW(dc.StretchBlt({0, 0, 2, 1}, source, 0, 0, 2, 1, ROP_DPSOA), Mrw::CInternalError);  // no brush
    EXPECT_THROW(dc.StretchBlt({0, 0, 2, 1}, source, 0, 0, 2, 1, 0x00660046), Mrw::CInternalError);
    EXPECT_THROW(dc.StretchBlt({0, 0, 2, 1}, source, 1, 0, 2, 1, ROP_SRCCOPY), Mrw::CInternalError);
}

}  // namespace
