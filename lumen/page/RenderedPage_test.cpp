// A page rendered with exact truth, laid out by a plain row projection, run through the page
// driver: the lines-only output names the lines drawn, and the line images that reach the
// text recognizer hold the ink of those lines, bilevel and gray alike.
#include <gtest/gtest.h>

#include <cstdio>

#include "data/render/Renderer.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "lumen/page/RasterLine.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/TestHost.h"

using namespace testhost;

namespace {

constexpr int kTolerance = 2;

class CRecordingRecognizer : public CPlainTextRecognizer {
public:
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override {
        requests.push_back(line.GetRequest());
        rasters.push_back(line.GetRaster());
        lines.push_back(Mrw::CPtr<::CLine>(&line));
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }
    std::vector<Mrw::CPtr<::CLine>> lines;
    std::vector<CLineRequest> requests;
    std::vector<CRLEImage> rasters;
};

LumenRender::SRenderResult RenderPage() {
    LumenRender::SRenderRequest r;
    r.text =
        "Printed pages carry lines of text that a recognizer reads one band at a time, from the "
        "top of "
        "the block to its bottom.\n"
        "A second paragraph, shorter, ends the page.";
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    r.font.sizePt = 11;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 1400;
    r.page.height = 700;
    r.page.lineSpacing = 1.3;
    r.seed = 3;
    return LumenRender::Render(r);
}

std::vector<Mrw::CRect> TruthLines(const LumenRender::SPageTruth& truth) {
    std::vector<Mrw::CRect> out;
    for (const auto& block : truth.blocks)
        for (const auto& line : block.lines) out.push_back(line.box);
    return out;
}

// The host's layout: every run of rows holding ink is a line, its top and bottom the first
// and past the last such row, its ends the extreme ink columns.
std::vector<Mrw::CRect> ProjectLines(const CPage& page) {
    std::vector<Mrw::CRect> lines;
    int y = 0;
    while (y < page.height) {
        auto inkRow = [&](int row) {
            for (int x = 0; x < page.width; ++x)
                if (page.At(x, row)) return true;
            return false;
        };
        while (y < page.height && !inkRow(y)) ++y;
        if (y >= page.height) break;
        const int top = y;
        while (y < page.height && inkRow(y)) ++y;
        Mrw::CRect box(page.width, top, 0, y);
        for (int row = top; row < y; ++row)
            for (int x = 0; x < page.width; ++x)
                if (page.At(x, row))
                    box = Mrw::CRect(std::min(box.left, x), top, std::max(box.right, x + 1), y);
        lines.push_back(box);
    }
    return lines;
}

void ExpectNear(const Mrw::CRect& got, const Mrw::CRect& want, size_t i) {
    EXPECT_NEAR(got.left, want.left, kTolerance) << "line " << i;
    EXPECT_NEAR(got.top, want.top, kTolerance) << "line " << i;
    EXPECT_NEAR(got.right, want.right, kTolerance) << "line " << i;
    EXPECT_NEAR(got.bottom, want.bottom, kTolerance) << "line " << i;
}

class RenderedPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        rendered = RenderPage();
        truth = TruthLines(rendered.truth);
        ASSERT_GE(truth.size(), 3u);
        bits.width = gray.width = rendered.bits.width;
        bits.height = gray.height = rendered.bits.height;
        for (uint8_t b : rendered.bits.bits) bits.ink.push_back(b ? 255 : 0);
        gray.ink = rendered.gray.ink;
    }
    // One block over the whole page with the projected lines, bands 3 rows wider.
    Mrw::CPtr<CBlock> Block(const CPage& page, bool grayCapable) {
        Mrw::CPtr<CImageSource> source(new CImageSource(page, 300, 4093, grayCapable));
        Mrw::CPtr<CBlock> block(new CBlock(source, Mrw::CRect(0, 0, page.width, page.height)));
        for (const Mrw::CRect& r : ProjectLines(bits))
            block->AddLine(new testhost::CLine(r.top, r.bottom, std::max(r.top - 3, 0),
                                     std::min(r.bottom + 3, page.height), r.left, r.right));
        return block;
    }

    // Values the tests set stay in a store of their own.
    CPrivateConfigStore configStore;
    LumenRender::SRenderResult rendered;
    std::vector<Mrw::CRect> truth;
    CPage bits, gray;
    CPageParams params;
};

TEST_F(RenderedPageTest, LinesOnlyOutputNamesTheLinesDrawn) {
    setupLinesExtractionOnly->Set(true);
    Mrw::CPtr<CBlock> block = Block(bits, false);
    CRecognizerBlocks blocks;
    blocks.Add(block);
    CPageRecognizer driver(params, blocks, nullptr, nullptr);
    EXPECT_TRUE(driver.Run());
    ASSERT_EQ(block->text->lines->GetCount(), int(truth.size()));
    for (size_t i = 0; i < truth.size(); ++i) {
        const std::vector<std::string> words = LineWords(*block, int(i));
        ASSERT_EQ(words.size(), 1u);
        int u, b, h, ub, lb, l, r;
        ASSERT_EQ(std::sscanf(words[0].c_str(), "Line:U=%d,B=%d,H=%d,UB=%d,LB=%d,L=%d,R=%d", &u, &b,
                              &h, &ub, &lb, &l, &r),
                  7)
            << words[0];
        EXPECT_EQ(h, b - u);
        ExpectNear(Mrw::CRect(l, u, r, b), truth[i], i);
    }
}

TEST_F(RenderedPageTest, LineImagesHoldTheInkOfTheirLines) {
    for (bool grayRead : {false, true}) {
        SCOPED_TRACE(grayRead ? "gray" : "bilevel");
        Mrw::CPtr<CBlock> block = Block(grayRead ? gray : bits, grayRead);
        CRecognizerBlocks blocks;
        blocks.Add(block);
        CRecordingRecognizer recognizer;
        CCallback callback;
        CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
        EXPECT_TRUE(driver.Run());
        ASSERT_EQ(recognizer.rasters.size(), truth.size());
        ASSERT_EQ(callback.reports.size(), truth.size());
        for (size_t i = 0; i < truth.size(); ++i) {
            const CLineRequest& q = recognizer.requests[i];
            Mrw::CRect ink = recognizer.rasters[i].GetBlackBox();
            ink.OffsetRect(q.originX, q.originY);
            ExpectNear(ink, truth[i], i);
            // The progress rectangle is the line's band across the block.
            EXPECT_NEAR(callback.reports[i].rect.top, std::max(truth[i].top - 3, 0), kTolerance)
                << i;
        }
    }
}

// The page of the fixture, outside a test of its suite.
struct SRenderedPage : RenderedPageTest {
    void TestBody() override {}
    using RenderedPageTest::Block;
    using RenderedPageTest::SetUp;
    using RenderedPageTest::bits;
    using RenderedPageTest::params;
    using RenderedPageTest::rendered;
};

// The prepared lines of a page run through the page driver against the drawn lines.
TEST(RenderedLines, EveryPageLineIsPreparedAgainstItsTruth) {
    SRenderedPage page;
    page.SetUp();
    auto& rendered = page.rendered;
    Mrw::CPtr<CBlock> block = page.Block(page.bits, false);
    CRecognizerBlocks blocks;
    blocks.Add(block);
    CRecordingRecognizer recognizer;
    CPageRecognizer driver(page.params, blocks, nullptr, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    std::vector<const LumenRender::SLineTruth*> drawn;
    for (const auto& b : rendered.truth.blocks)
        for (const auto& l : b.lines) drawn.push_back(&l);
    ASSERT_EQ(recognizer.lines.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const ::CLine& line = *recognizer.lines[i];
        const int base = drawn[i]->baseline - line.GetRequest().originY;
        EXPECT_LE(std::abs(line.GetFirstBaseLine() - base), 1) << i;
        EXPECT_LE(std::abs(line.GetSecondBaseLine() - base), 1) << i;
        EXPECT_FALSE(line.GetTextType() & 0x2) << i;
        int spaces = 0;
        const auto& cl = drawn[i]->clusters;
        for (size_t k = 1; k + 1 < cl.size(); ++k) spaces += cl[k].ink.IsRectEmpty() && !cl[k - 1].ink.IsRectEmpty();
        int kindZero = 0;
        for (size_t k = 1; k + 1 < line.GetGaps().size(); ++k) kindZero += line.GetGaps()[k].kind == 0;
        EXPECT_EQ(kindZero, spaces) << i;
        EXPECT_EQ(int(line.GetSegments().size()), spaces + 1) << i;
    }
}

}  // namespace
