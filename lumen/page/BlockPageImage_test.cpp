// The page image of a block: pieces placed on the page at their scale, boxes clipped to the
// block's image and grown until they hold ink, and the page driver filling it as it reads.
#include "lumen/page/BlockPageImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/Line.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/TestHost.h"
#include "platform/Marrow/Exception.h"

namespace {

// A w x h image black inside ink (right and bottom exclusive).
CRLEImage Ink(int w, int h, const Mrw::CRect& ink) {
    std::vector<uint32_t> words;
    for (int y = 0; y < h; ++y) {
        if (y >= ink.top && y < ink.bottom) words.push_back(uint32_t(ink.left) | uint32_t(ink.right) << 16);
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(w, h, words.data(), words.size());
}

TEST(BlockPageImage, PiecesLieOnThePageAtTheirScale) {
    CBlockPageImage image(Mrw::CRect(0, 0, 100, 50));
    // A band doubled for its low resolution: its columns 20..23 and rows 6..7 are the page's
    // columns 15..16 and row 5.
    image.AddPiece(Ink(40, 12, Mrw::CRect(20, 6, 24, 8)), 10, 4, 2);
    // A piece at page scale.
    image.AddPiece(Ink(10, 10, Mrw::CRect(2, 3, 4, 4)), 60, 20);
    image.AddPiece(CRLEImage(), 0, 0);  // nothing
    struct {
        Mrw::CRect rect;
        bool ink;
    } cases[] = {{{15, 5, 15, 5}, true},  {{16, 5, 16, 5}, true},  {{14, 5, 14, 5}, false},
                 {{17, 5, 17, 5}, false}, {{15, 6, 16, 9}, false}, {{0, 0, 99, 4}, false},
                 {{62, 23, 62, 23}, true}, {{63, 23, 63, 23}, true}, {{64, 23, 70, 30}, false},
                 {{62, 23, 61, 23}, false}};  // an inverted box holds nothing
    for (const auto& c : cases)
        EXPECT_EQ(image.HasInk(c.rect), c.ink) << c.rect.left << "," << c.rect.top << " " << c.rect.right << ","
                                               << c.rect.bottom;
    EXPECT_THROW(image.AddPiece(Ink(4, 4, Mrw::CRect()), 0, 0, 3), Mrw::CInternalError);
}

TEST(BlockPageImage, BoxesAreClippedAndGrownUntilTheyHoldInk) {
    CBlockPageImage image(Mrw::CRect(0, 0, 100, 50));
    image.AddPiece(Ink(100, 50, Mrw::CRect(40, 20, 45, 25)), 0, 0);
    struct {
        Mrw::CRect in, out;
    } cases[] = {
        {{41, 21, 43, 23}, {41, 21, 43, 23}},  // holds ink: kept
        {{47, 21, 49, 23}, {44, 18, 52, 26}},  // two columns right of the ink: grown until it meets it
        {{30, 10, 200, 300}, {30, 10, 99, 49}},  // clipped to the block's image
        {{150, 22, 160, 22}, {44, 0, 99, 49}},  // wholly outside: from the edge
    };
    for (const auto& c : cases) {
        const Mrw::CRect r = image.ClipAndGrow(c.in);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << " -> " << r.left << "," << r.top << " " << r.right
                            << "," << r.bottom;
    }
    // A block image without ink has no box to give.
    CBlockPageImage blank(Mrw::CRect(0, 0, 100, 50));
    blank.AddPiece(Ink(100, 50, Mrw::CRect()), 0, 0);
    EXPECT_THROW(blank.ClipAndGrow(Mrw::CRect(1, 1, 2, 2)), Mrw::CInternalError);
}

// Records, for every line, whether its block's image already holds the line's bar.
class CInkRecorder : public CPlainTextRecognizer {
public:
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override {
        const CLineRequest& r = line.GetRequest();
        const CBlockPageImage& image = CPageRecognizer::Current()->GetBlockImage(r.blockIndex);
        // The line's band on the page: its rows brought back from the line's scale.
        const int top = ScaleByExponent(r.originY, -r.blockScale);
        const int bottom = ScaleByExponent(r.originY + line.GetRaster().GetHeight(), -r.blockScale) - 1;
        inkAtLine.push_back(image.HasInk(Mrw::CRect(20, top, 279, bottom)));
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }
    std::vector<bool> inkAtLine;
};

TEST(BlockPageImage, PageDriverAddsEveryBandBeforeTheLineIsRead) {
    testhost::RegisterClasses();
    testhost::CPrivateConfigStore store;
    testhost::CPage page;
    page.width = 300;
    page.height = 200;
    page.ink.assign(size_t(page.width) * page.height, 0);
    for (int y : {15, 120})
        for (int x = 20; x < 280; ++x) page.ink[size_t(y) * page.width + x] = 255;
    Mrw::CPtr<testhost::CImageSource> source(new testhost::CImageSource(page, 300));
    Mrw::CPtr<testhost::CBlock> a(new testhost::CBlock(source, Mrw::CRect(0, 0, 300, 100)));
    a->AddLine(new testhost::CLine(10, 20, 5, 25));
    Mrw::CPtr<testhost::CBlock> b(new testhost::CBlock(source, Mrw::CRect(0, 100, 300, 200)));
    b->AddLine(new testhost::CLine(110, 125, 105, 130));
    CRecognizerBlocks blocks;
    blocks.Add(a);
    blocks.Add(b);
    testhost::CPageParams params;
    CInkRecorder recognizer;
    CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer);
    ASSERT_TRUE(driver.Run());
    EXPECT_EQ(recognizer.inkAtLine, (std::vector<bool>{true, true}));
    EXPECT_EQ(driver.GetBlockImage(0).GetBounds(), Mrw::CRect(0, 0, 300, 200));
    EXPECT_TRUE(driver.GetBlockImage(0).HasInk(Mrw::CRect(20, 15, 20, 15)));
    EXPECT_FALSE(driver.GetBlockImage(0).HasInk(Mrw::CRect(0, 100, 299, 199)));
    EXPECT_TRUE(driver.GetBlockImage(1).HasInk(Mrw::CRect(279, 120, 279, 120)));
    EXPECT_FALSE(driver.GetBlockImage(1).HasInk(Mrw::CRect(0, 0, 299, 99)));
    EXPECT_THROW(driver.GetBlockImage(2), Mrw::CInternalError);
}

}  // namespace
