// Drawing of image objects on an in-memory drawing context: the coordinate mappings, polylines
// and contours, and stretched images against Leptonica's replication and rank reduction.
#include "lumen/VidOvide/contours/DrawTools.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

CMemoryDC WhiteContext(int bpp, int w, int h) {
    CMemoryDC dc(CreateDibSection(w, h, bpp, 300, 300, nullptr, 0, true));
    dc.FillRect({0, 0, w, h}, CDrawBrush{kWhite});
    return dc;
}

int CountColour(const CMemoryDC& dc, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x) n += dc.GetPixel(x, y) == colour;
    return n;
}

TEST(DrawTools, MappingsRoundExactFractionsOnceHalvesUp) {
    const SDevicePoint o{100, 200};
    EXPECT_EQ(ImagePointToDeviceCentre(o, 2, 1, CShortPair(3, 5)), (SDevicePoint{107, 211}));
    EXPECT_EQ(ImagePointToDevice(o, 2, 1, Mrw::CPoint{3, 5}), (SDevicePoint{106, 210}));
    const int corners[] = {0, 0, 1, 1};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(ImagePointToDevice({0, 0}, 1, 3, Mrw::CPoint{p, p}).x, corners[p]) << p;
    // Halves go up, below zero too: -1/2 to 0, -3/2 to -1; the centre of pixel -1 at 1/1 is 0.
    EXPECT_EQ(ImagePointToDevice({0, 0}, 1, 2, Mrw::CPoint{-1, -3}), (SDevicePoint{0, -1}));
    EXPECT_EQ(ImagePointToDevice({0, 0}, 1, 2, Mrw::CPoint{1, 3}), (SDevicePoint{1, 2}));
    EXPECT_EQ(ImagePointToDeviceCentre({0, 0}, 1, 1, CShortPair(-1, 0)), (SDevicePoint{0, 1}));
    EXPECT_EQ(ImagePointToDeviceCentre({0, 0}, 3, 2, CShortPair(1, 2)), (SDevicePoint{2, 4}));  // 9/4, 15/4
    EXPECT_TRUE(IsPointDefined(CShortPair(0, 0)));
    EXPECT_FALSE(IsPointDefined(CShortPair()));
    EXPECT_THROW(ImagePointToDeviceCentre(o, 1, 1, CShortPair()), Mrw::CInternalError);
    EXPECT_THROW(ImagePointToDevice(o, 0, 1, Mrw::CPoint{1, 1}), Mrw::CInternalError);
    EXPECT_THROW(ImagePointToDeviceCentre(o, 1, 0, CShortPair(1, 1)), Mrw::CErrorException);
}

TEST(DrawTools, PolylinesContoursAndTheirErrors) {
    const CDrawPen pen{0x0000FF};
    CMemoryDC dc = WhiteContext(24, 20, 12);
    const CDrawPen* before = nullptr;
    const CDrawBrush keep{1};
    dc.SelectBrush(&keep);
    // A contour without steps draws its start corner.
    CContour* dot = CContour::Create(nullptr, CShortPair(3, 4), nullptr, 0);
    DrawContour(&dc, {0, 0}, 2, 1, dot, &pen);
    EXPECT_EQ(CountColour(dc, pen.colour), 1);
    EXPECT_EQ(dc.GetPixel(6, 8), pen.colour);
    delete dot;
    // The state is left as it was.
    EXPECT_EQ(dc.CurrentPen(), before);
    EXPECT_EQ(dc.CurrentBrush(), &keep);
    // One black pixel at (2, 1): its outline at d = 2 is the 3 x 3 square of corners (4, 2)-(6, 4).
    dc = WhiteContext(24, 20, 12);
    CMemoryDC& target = dc;
    Mrw::CPtr<CContourImage> image(new CContourImage(ContourTest::FromRows({"....", "..#.", "...."}), false));
    DrawObjectChain(image.Get(), &target, {0, 0}, 2, 1, &pen);
    EXPECT_EQ(CountColour(target, pen.colour), 8);
    EXPECT_EQ(target.GetPixel(5, 3), kWhite);
    EXPECT_EQ(target.GetPixel(4, 2), pen.colour);
    EXPECT_EQ(target.GetPixel(6, 4), pen.colour);
    // A segment between pixel centres, and a polyline of centres.
    dc = WhiteContext(24, 20, 12);
    DrawSegmentOnDC({0, 0}, 2, 1, CShortPair(0, 0), CShortPair(3, 0), &pen, &dc);
    EXPECT_EQ(CountColour(dc, pen.colour), 7);  // x 1 .. 7 on row 1
    EXPECT_EQ(dc.GetPixel(1, 1), pen.colour);
    EXPECT_EQ(dc.GetPixel(7, 1), pen.colour);
    Mrw::CArray<CShortPair> points;
    points.Add(CShortPair(0, 2));
    points.Add(CShortPair(0, 4));
    DrawPolylineCentres(&dc, {0, 0}, 2, 1, points, &pen);
    EXPECT_EQ(dc.GetPixel(1, 9), pen.colour);
    // Missing things and a scale below 1.
    EXPECT_THROW(DrawContour(nullptr, {0, 0}, 1, 1, image->GetFirstChild(), &pen), Mrw::CInternalError);
    EXPECT_THROW(DrawContour(&dc, {0, 0}, 1, 1, nullptr, &pen), Mrw::CInternalError);
    EXPECT_THROW(DrawContour(&dc, {0, 0}, 1, 1, image->GetFirstChild(), nullptr), Mrw::CInternalError);
    EXPECT_THROW(DrawContour(&dc, {0, 0}, 0, 1, image->GetFirstChild(), &pen), Mrw::CInternalError);
    EXPECT_THROW(DrawObjectChain(nullptr, &dc, {0, 0}, 1, 1, &pen), Mrw::CInternalError);
    EXPECT_THROW(DrawPolylineCentres(&dc, {0, 0}, 1, 1, points, nullptr), Mrw::CInternalError);
    const CRLEImage some = ContourTest::FromRows({"#"});
    EXPECT_THROW(DrawImageStretched({0, 0}, &some, &dc, {0, 0}, 1, 1, nullptr), Mrw::CInternalError);
    EXPECT_THROW(DrawImageStretched({0, 0}, &some, nullptr, {0, 0}, 1, 1, &keep), Mrw::CInternalError);
    EXPECT_NO_THROW(DrawImageStretched({0, 0}, nullptr, &dc, {0, 0}, 1, 1, &keep));
}

// Black pixels take the brush colour over a white destination; white ones keep what is there.
TEST(DrawTools, ImageBlackPixelsTakeTheBrushColour) {
    CMemoryDC dc = WhiteContext(24, 6, 2);
    dc.FillRect({0, 1, 6, 2}, CDrawBrush{0x336699});
    const CRLEImage image = ContourTest::FromRows({"##..", "#.#."});
    const CDrawBrush brush{0x00C000};
    DrawImageStretched({1, 0}, &image, &dc, {0, 0}, 1, 1, &brush);
    const uint32_t expected[2][6] = {{kWhite, 0x00C000, 0x00C000, kWhite, kWhite, kWhite},
                                     {0x336699, 0x336699 & 0x00C000, 0x336699, 0x336699 & 0x00C000, 0x336699, 0x336699}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dc.GetPixel(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(dc.GetStretchMode(), STRETCH_BLACKONWHITE);
}

// At 3/1 the drawing replicates each pixel 3 x 3 times, at 1/2 a pixel is black when any of its
// four is: Leptonica's pixExpandReplicate and pixReduceRankBinary2 with rank 1.
TEST(DrawTools, StretchedImagesMatchLeptonica) {
    LumenRender::SRenderRequest r;
    r.text = "Drawing tools: 0123456789 abcdefghij";
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 1400;
    r.page.height = 200;
    r.seed = 3;
    const LumenRender::SRenderResult page = LumenRender::Render(r);
    const int w = page.bits.width & ~1, h = page.bits.height & ~1;
    ASSERT_GT(w, 100);
    LumenRender::SBitImage even;
    even.width = w, even.height = h;
    PIX* pix = pixCreate(w, h, 1);
    int black = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t b = page.bits.At(x, y) != 0;
            even.bits.push_back(b);
            if (b) pixSetPixel(pix, x, y, 1), ++black;
        }
    ASSERT_GT(black, 500);
    const CRLEImage image = LumenRender::ToRLEImage(even);
    const CDrawBrush ink{0};
    const struct {
        int d, m;
        PIX* reference;
    } kCases[] = {{3, 1, pixExpandReplicate(pix, 3)}, {1, 2, pixReduceRankBinary2(pix, 1, nullptr)}};
    for (const auto& c : kCases) {
        ASSERT_NE(c.reference, nullptr);
        const int rw = int(pixGetWidth(c.reference)), rh = int(pixGetHeight(c.reference));
        ASSERT_EQ(rw, w * c.d / c.m);
        CMemoryDC dc = WhiteContext(1, rw, rh);
        DrawImageStretched({0, 0}, &image, &dc, {0, 0}, c.d, c.m, &ink);
        int differ = 0;
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x) {
                l_uint32 v = 0;
                pixGetPixel(c.reference, x, y, &v);
                differ += (dc.GetPixel(x, y) == 0) != (v != 0);
            }
        EXPECT_EQ(differ, 0) << c.d << "/" << c.m;
        PIX* p = c.reference;
        pixDestroy(&p);
    }
    pixDestroy(&pix);
}

// The debug canvas draws program variables' polylines and images' black pixels on the context.
TEST(DrawTools, CanvasOverTheContext) {
    CMemoryDC dc = WhiteContext(24, 20, 10);
    CMemoryDCDrawing canvas(dc);
    Mrw::CArray<CShortPair> line;
    line.Add(CShortPair(1, 1));
    line.Add(CShortPair(4, 1));
    const Mrw::CArray<CShortPair>* arrays[] = {&line};
    DrawContourPolylines(SContourDrawArgs{&canvas, 0x0000FF, 2, 1, 0}, arrays, 1);
    // Centres x 3 .. 9 on row 3, moved by the offset 1.
    EXPECT_EQ(CountColour(dc, 0x0000FF), 7);
    EXPECT_EQ(dc.GetPixel(4, 3), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(10, 3), 0x0000FFu);
}

}  // namespace
