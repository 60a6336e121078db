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
    int weight = 50;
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

// Answers the drawn capital at the oracle's weight for an image over its ink, nothing otherwise.
class CCapitalAnswer : public IAccentsRecognizer {
public:
    explicit CCapitalAnswer(const Mrw::CRect& rect) : m_rect(rect) {}
    void Run(IPatternSet*, IPatternSet*) override
    {
        if (Near(m_rect, Capital().box, 2)) m_variants = {{Capital().grapheme, int16_t(Capital().weight), 0}};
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

class CRecordingRecognizer : public CPlainTextRecognizer {
public:
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override
    {
        lines.push_back(Mrw::CPtr<::CLine>(&line));
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }
    std::vector<Mrw::CPtr<::CLine>> lines;
};

// The page, its truth, and the host's layout: the text lines as drawn and a region a few pixels
// round the capital, for a block of the given parameters.
struct SCapitalPage {
    LumenRender::SRenderResult out;
    const LumenRender::SBlockTruth* truth = nullptr;
    testhost::CPage page;
    Mrw::CPtr<testhost::CBlock> block;
};

void RenderCapitalPage(SCapitalPage& p, uint32_t paramsHandle)
{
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
    p.out = LumenRender::Render(r);
    p.truth = &p.out.truth.blocks.at(0);
    p.page.width = p.out.bits.width;
    p.page.height = p.out.bits.height;
    p.page.ink = p.out.bits.bits;
    Mrw::CPtr<testhost::CImageSource> source(new testhost::CImageSource(p.page, 300));
    p.block = Mrw::CPtr<testhost::CBlock>(
        new testhost::CBlock(source, Mrw::CRect(0, 0, p.page.width, p.page.height), paramsHandle));
    for (const LumenRender::SLineTruth& l : p.truth->lines)
        p.block->AddLine(new testhost::CLine(l.top, l.baseline, l.bandTop, l.bandBottom, l.box.left, l.box.right));
    Mrw::CRect region = p.truth->dropCap.cluster.ink;
    region.InflateRect(3, 3);
    p.block->dropCaps->items.push_back(
        Mrw::CPtr<IRecognizerDropCap>(new testhost::CDropCap(region, p.truth->dropCap.lineIndex)));
}

TEST(DropCapitals, RenderedPageThroughThePageDriver)
{
    // The session's alphabet decides the weight a capital needs: 40 for a letter of it, 43
    // for any other; the parameters' flag 0x100 turns the search off.
    struct SCase {
        int weight;
        bool inAlphabet;
        uint32_t flags;
        bool found;
    } cases[] = {{40, true, 0, true}, {40, false, 0, false}, {43, false, 0, true}, {50, true, 0x100, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight << (c.inAlphabet ? " in the alphabet" : " outside it")
                                        << ", flags " << c.flags);
        fragtest::RegisterClasses();
        fragtest::CSession session{CContextGraphemeSet{}, 0};
        const uint32_t handle = session.session.GetCurrentParamsHandle();
        SCapitalPage p;
        RenderCapitalPage(p, handle);
        const LumenRender::SBlockTruth& truth = *p.truth;
        ASSERT_TRUE(truth.hasDropCap);
        ASSERT_TRUE(truth.dropCap.cluster.hasGrapheme);
        ASSERT_GE(truth.lines.size(), 3u);
        Capital() = {truth.dropCap.cluster.ink, truth.dropCap.cluster.grapheme, c.weight, 0};
        CContextGraphemeSet alphabet;
        for (const LumenRender::SLineTruth& l : truth.lines)
            for (const oracle::SGlyph& g : oracle::GlyphsOf(l))
                if (g.grapheme != Capital().grapheme) alphabet.Add(g.grapheme);
        if (c.inAlphabet) alphabet.Add(Capital().grapheme);
        fragtest::Alphabet() = alphabet;

        CRecognizerBlocks blocks;
        blocks.Add(p.block);
        testhost::CPageParams params;
        params.params = {{handle, Mrw::CPtr<testhost::CParams>(new testhost::CParams)}};
        params.params[handle]->flags = c.flags;
        SetAccentsRecognizerFactory(&CreateCapitalAnswer);
        CRecordingRecognizer recognizer;
        {
            CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer);
            EXPECT_TRUE(driver.Run());
        }
        SetAccentsRecognizerFactory(nullptr);

        // Classified once (unless the search is off); found where it was drawn, as the drawn
        // letter.
        EXPECT_EQ(Capital().calls, c.flags == 0 ? 1 : 0);
        const std::vector<SDropCapital> found = DropCapitals::GetPageList();
        DropCapitals::SetPageList({});
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (!c.found) continue;
        EXPECT_TRUE(Near(found[0].rect, truth.dropCap.cluster.ink, 1)) << found[0].rect.left << "," << found[0].rect.top;
        ASSERT_FALSE(found[0].result.IsEmpty());
        EXPECT_EQ(found[0].result[0].grapheme, truth.dropCap.cluster.grapheme);
        EXPECT_EQ(found[0].line, truth.dropCap.lineIndex);
        ASSERT_EQ(recognizer.lines.size(), truth.lines.size());
        if (!c.inAlphabet) continue;

        // The capital's line opens its fragment with the capital's arc, over the capital's
        // place in the line's coordinates; the next line's fragment has none.
        DropCapitals::SetPageList(found, 1);
        for (size_t k = 0; k < 2; ++k) {
            const size_t index = size_t(truth.dropCap.lineIndex) + k;
            auto* raster = dynamic_cast<CRasterLine*>(recognizer.lines.at(index).Get());
            ASSERT_NE(raster, nullptr) << index;
            oracle::COracle answers(oracle::GlyphsOf(truth.lines[index]));
            CQueuedPiece piece;
            piece.line = Mrw::CPtr<::CLine>(raster);
            int dx = 0;
            piece.image = raster->GetSegmentImage(0, 0, dx);
            CRasterLineFragment fragment(piece, nullptr, 0, nullptr);
            fragment.Recognize();
            ASSERT_FALSE(fragment.GetPath().empty()) << index;
            const CImageRecognizer& head = *fragment.GetPath().front();
            const bool capital = !head.GetResult().IsEmpty() &&
                                 head.GetResult()[0].grapheme == Capital().grapheme &&
                                 head.HasState(CImageRecognizer::RS_Continuation);
            EXPECT_EQ(capital, k == 0) << index;
            if (k != 0) continue;
            Mrw::CRect onPage = head.GetImage().GetRect();
            onPage.OffsetRect(raster->GetRequest().originX, raster->GetRequest().originY);
            EXPECT_TRUE(Near(onPage, truth.dropCap.cluster.ink, 1)) << onPage.left << "," << onPage.top;
        }
        DropCapitals::SetPageList({});
    }
}

}  // namespace
