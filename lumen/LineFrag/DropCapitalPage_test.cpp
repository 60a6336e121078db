// A page rendered with a drop capital, handed to the page driver with the host's layout (its
// text lines and the capital's region): the capital is found where it was drawn, classified once
// as one character, and the line it belongs to opens its fragment with the capital's arc.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/page/DropCapitals.h"
#include "lumen/page/Line.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/RasterLine.h"
#include "lumen/page/TestHost.h"

namespace {

// What the classifier is shown: the capital's box, read back from the request.
struct SCapitalOracle {
    Mrw::CRect box;  // the drawn capital's ink, page coordinates
    int grapheme = 0;
    int calls = 0;
};

SCapitalOracle& Capital()
{
    static SCapitalOracle oracle;
    return oracle;
}

bool Near(const Mrw::CRect& a, const Mrw::CRect& b, int tolerance)
{
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

// Answers the drawn capital at weight 50 for an image over its ink, nothing otherwise.
class CCapitalAnswer : public IAccentsRecognizer {
public:
    explicit CCapitalAnswer(const Mrw::CRect& rect) : m_rect(rect) {}
    void Run(IPatternSet*, IPatternSet*) override
    {
        if (Near(m_rect, Capital().box, 2)) m_variants = {{Capital().grapheme, 50, 0}};
    }
    const std::vector<CClassifierVariant>& GetVariants() const override { return m_variants; }
    bool GetResultFlag() const override { return false; }

private:
    Mrw::CRect m_rect;
    std::vector<CClassifierVariant> m_variants;
};

std::unique_ptr<IAccentsRecognizer> CreateCapitalAnswer(const CSingleCharRequest& request, IPatternSet*, void*)
{
    ++Capital().calls;
    return std::make_unique<CCapitalAnswer>(request.image.rect);
}

class CDropCap : public IRecognizerDropCap {
public:
    CDropCap(const Mrw::CRect& r, int line) : m_line(line)
    {
        m_region = Mrw::CPtr<testhost::CRegion>(new testhost::CRegion);
        m_region->SetRect(r.left, r.top, r.right, r.bottom);
    }
    Mrw::CPtr<IRecognizerRegion> GetRegion() const override { return m_region; }
    int GetLineIndex() const override { return m_line; }

private:
    Mrw::CPtr<testhost::CRegion> m_region;
    int m_line;
};

class CRecordingRecognizer : public CPlainTextRecognizer {
public:
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override
    {
        lines.push_back(Mrw::CPtr<::CLine>(&line));
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }
    std::vector<Mrw::CPtr<::CLine>> lines;
};

TEST(DropCapitals, RenderedPageThroughThePageDriver)
{
    fragtest::RegisterClasses();
    LumenRender::SRenderRequest r;
    r.text = "Once upon a time the printers of a small town set the first letter of every chapter in a "
             "large face that reached down over several lines of the text beside it.";
    r.fontPath = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    r.font.sizePt = 11;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 1200;
    r.page.height = 600;
    r.page.dropCapLines = 3;
    r.seed = 5;
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    const LumenRender::SBlockTruth& truth = out.truth.blocks.at(0);
    ASSERT_TRUE(truth.hasDropCap);
    ASSERT_TRUE(truth.dropCap.cluster.hasGrapheme);
    ASSERT_GE(truth.lines.size(), 3u);
    Capital() = {truth.dropCap.cluster.ink, truth.dropCap.cluster.grapheme, 0};

    // The host's layout: the text lines as drawn, and a region a few pixels round the capital.
    testhost::CPage page;
    page.width = out.bits.width;
    page.height = out.bits.height;
    page.ink = out.bits.bits;
    Mrw::CPtr<testhost::CImageSource> source(new testhost::CImageSource(page, 300));
    Mrw::CPtr<testhost::CBlock> block(new testhost::CBlock(source, Mrw::CRect(0, 0, page.width, page.height)));
    for (const LumenRender::SLineTruth& l : truth.lines)
        block->AddLine(new testhost::CLine(l.top, l.baseline, l.bandTop, l.bandBottom, l.box.left, l.box.right));
    Mrw::CRect region = truth.dropCap.cluster.ink;
    region.InflateRect(3, 3);
    block->dropCaps->items.push_back(
        Mrw::CPtr<IRecognizerDropCap>(new CDropCap(region, truth.dropCap.lineIndex)));
    CRecognizerBlocks blocks;
    blocks.Add(block);

    SetAccentsRecognizerFactory(&CreateCapitalAnswer);
    testhost::CPageParams params;
    CRecordingRecognizer recognizer;
    {
        CLineFragmentTables tables;
        CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer);
        EXPECT_TRUE(driver.Run());
    }
    SetAccentsRecognizerFactory(nullptr);

    // Found where it was drawn, once, as the drawn letter.
    EXPECT_EQ(Capital().calls, 1);
    const std::vector<SDropCapital>& found = DropCapitals::GetPageList();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(Near(found[0].rect, truth.dropCap.cluster.ink, 1)) << found[0].rect.left << "," << found[0].rect.top;
    ASSERT_FALSE(found[0].result.IsEmpty());
    EXPECT_EQ(found[0].result[0].grapheme, truth.dropCap.cluster.grapheme);
    EXPECT_EQ(found[0].line, truth.dropCap.lineIndex);
    ASSERT_EQ(recognizer.lines.size(), truth.lines.size());

    // The capital's line opens its fragment with the capital's arc, over the capital's place
    // in the line's coordinates; the next line's fragment has none.
    for (size_t k = 0; k < 2; ++k) {
        const size_t index = size_t(truth.dropCap.lineIndex) + k;
        auto* raster = dynamic_cast<CRasterLine*>(recognizer.lines.at(index).Get());
        ASSERT_NE(raster, nullptr) << index;
        CRasterLine& line = *raster;
        const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(truth.lines[index]);
        CContextGraphemeSet alphabet;
        for (const oracle::SGlyph& g : glyphs) alphabet.Add(g.grapheme);
        alphabet.Add(Capital().grapheme);
        fragtest::CSession session(alphabet, 0);
        CQueuedPiece piece;
        piece.line = Mrw::CPtr<::CLine>(&line);
        int dx = 0;
        piece.image = line.GetSegmentImage(0, 0, dx);
        CRasterLineFragment fragment(piece, nullptr, 0, nullptr);
        fragment.Recognize();
        ASSERT_FALSE(fragment.GetPath().empty()) << index;
        const CImageRecognizer& head = *fragment.GetPath().front();
        const bool capital = !head.GetResult().IsEmpty() && head.GetResult()[0].grapheme == Capital().grapheme &&
                             head.HasState(CImageRecognizer::RS_Continuation);
        EXPECT_EQ(capital, k == 0) << index;
        if (k != 0) continue;
        Mrw::CRect onPage = head.GetImage().GetRect();
        onPage.OffsetRect(line.GetRequest().originX, line.GetRequest().originY);
        EXPECT_TRUE(Near(onPage, truth.dropCap.cluster.ink, 1)) << onPage.left << "," << onPage.top;
    }
    DropCapitals::SetPageList({});
}

}  // namespace
