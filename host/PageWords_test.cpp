// A rendered page through the whole road: the host's layout, the session, the page driver and
// the text recognizers, read back as the host's hOCR. With the oracle as the classifier the
// words come out in reading order with the boxes the renderer drew; with the classifiers the
// module has, the same page runs to completion with every word in its place.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "data/render/Renderer.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "host/RenderedPage_test.h"
#include "lumen/Context/HeightHistogram.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/public/PatternsManager.h"

namespace {

// Four paragraphs, each a block, in two columns of 12 pt text at 300 dpi.
LumenRender::SRenderResult RenderPage() {
    LumenRender::SRenderRequest r = PageRequest(
        "Printed pages hold words in lines and blocks.\n"
        "Every block is read line by line in order.\n"
        "The second column starts with this paragraph of plain text.\n"
        "Words end at spaces and the boxes follow the ink.",
        1800, 560);
    r.page.columns = 2;
    r.page.columnGap = 120;
    return LumenRender::Render(r);
}

// The gray twin of a rendered page: the renderer's ink as luminance, bilevel by the host's
// own binarization of gray files.
CPageImage GrayPageOf(const LumenRender::SGrayImage& gray) {
    Pix* pix = pixCreate(gray.width, gray.height, 8);
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) pixSetPixel(pix, x, y, 255u - gray.At(x, y));
    pixSetResolution(pix, 300, 300);
    CPixPtr bits = BinarizeGray(pix);
    return CPageImage::FromPix(std::move(bits), CPixPtr(pix), 300);
}

struct SWord {
    std::string text;
    Mrw::CRect box;
};

// The rendered words in reading order: the clusters between spaces, their ink boxes united.
std::vector<SWord> TruthWords(const LumenRender::SPageTruth& truth) {
    std::vector<SWord> words;
    for (const LumenRender::SBlockTruth& block : truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines) {
            bool open = false;
            for (const LumenRender::SClusterTruth& c : line.clusters) {
                if (c.ink.IsRectEmpty()) {
                    open = false;
                    continue;
                }
                if (!open) words.push_back({});
                open = true;
                SWord& w = words.back();
                w.text += Mrw::CUnicodeString(c.text).ToUtf8();
                if (w.box.IsRectEmpty()) w.box = c.ink;
                else w.box.UnionRect(w.box, c.ink);
            }
        }
    return words;
}

// The ocrx_word elements of an hOCR document, in document order.
std::vector<SWord> HocrWords(const std::string& hocr) {
    std::vector<SWord> words;
    const std::regex word("class=\"ocrx_word\"[^>]*title=\"bbox (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+)[^\"]*\">([^<]*)<");
    for (auto it = std::sregex_iterator(hocr.begin(), hocr.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], Mrw::CRect(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]))});
    }
    return words;
}

std::string Text(const std::string& escaped) {
    std::string s = std::regex_replace(escaped, std::regex("&#39;"), "'");
    s = std::regex_replace(s, std::regex("&quot;"), "\"");
    s = std::regex_replace(s, std::regex("&lt;"), "<");
    s = std::regex_replace(s, std::regex("&gt;"), ">");
    return std::regex_replace(s, std::regex("&amp;"), "&");
}

// Whether a word read by the oracle is the rendered one: the characters it read are the
// rendered ones, in order. "UNKNOWN" stands where the line's cuts gave no candidate with a
// glyph's box (touching letters, a glyph cut in two); letters are compared without their case,
// which shape alone does not tell for some of them.
bool ReadsAs(const std::string& got, std::string_view truth) {
    std::string rest = got;
    for (std::size_t k; (k = rest.find("UNKNOWN")) != std::string::npos;) rest.erase(k, 7);
    for (char c : rest) {
        while (!truth.empty() && std::tolower((unsigned char)truth[0]) != std::tolower((unsigned char)c))
            truth.remove_prefix(1);
        if (truth.empty()) return false;
        truth.remove_prefix(1);
    }
    return true;
}

SRecognitionResult Recognize(const CPageImage& page) {
    // The oracle stands in for the classifiers, which run here without trained files.
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    const SPageLayout layout = FindLayout(page.Bits(), 300);
    SRecognitionSettings settings;
    return RecognizePageImage(page, layout, settings, [](int) { return true; });
}

// The oracle's glyphs: the truth's clusters with their page boxes, on any line.
std::vector<oracle::SGlyph> PageGlyphs(const LumenRender::SPageTruth& truth) {
    std::vector<oracle::SGlyph> glyphs;
    for (const LumenRender::SBlockTruth& block : truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines)
            for (const LumenRender::SClusterTruth& c : line.clusters)
                if (!c.ink.IsRectEmpty() && c.hasGrapheme) glyphs.push_back({c.ink, c.grapheme, nullptr, true});
    return glyphs;
}

TEST(PageWords, OracleGivesTheRenderedWordsInReadingOrderWithTheirBoxes) {
    const LumenRender::SRenderResult out = RenderPage();
    ASSERT_GE(out.truth.blocks.size(), 3u);
    ASSERT_GT(out.truth.blocks.back().box.left, out.bits.width / 2);  // the second column
    const std::vector<SWord> truth = TruthWords(out.truth);
    const CPageImage page = PageOf(out.bits);
    SRecognitionResult result;
    {
        oracle::COracle answers(PageGlyphs(out.truth));
        result = Recognize(page);
    }
    EXPECT_TRUE(result.completed);
    const std::vector<SWord> got = HocrWords(WriteHocr(result.text, "lumen test"));
    ASSERT_EQ(got.size(), truth.size());
    size_t whole = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE("word " + std::to_string(i) + " " + truth[i].text);
        const std::string text = Text(got[i].text);
        EXPECT_TRUE(ReadsAs(text, truth[i].text)) << text;
        if (text.find("UNKNOWN") == std::string::npos) ++whole;
        EXPECT_NEAR(got[i].box.left, truth[i].box.left, 2);
        EXPECT_NEAR(got[i].box.top, truth[i].box.top, 2);
        EXPECT_NEAR(got[i].box.right, truth[i].box.right, 2);
        EXPECT_NEAR(got[i].box.bottom, truth[i].box.bottom, 2);
    }
    EXPECT_GE(whole * 4, truth.size());
}

// A gray page is read from its gray lines (the module binarizes them itself): the words come
// out as on its bilevel twin.
TEST(PageWords, GrayPageGivesTheWordsOfItsBilevelTwin) {
    const LumenRender::SRenderResult out = RenderPage();
    ASSERT_EQ(out.gray.width, out.bits.width);
    const std::vector<SWord> truth = TruthWords(out.truth);
    const CPageImage gray = GrayPageOf(out.gray);
    ASSERT_TRUE(gray.IsGray());
    std::vector<SWord> bilevelWords, grayWords;
    {
        oracle::COracle answers(PageGlyphs(out.truth));
        bilevelWords = HocrWords(WriteHocr(Recognize(PageOf(out.bits)).text, "lumen test"));
        const SRecognitionResult result = Recognize(gray);
        EXPECT_TRUE(result.completed);
        grayWords = HocrWords(WriteHocr(result.text, "lumen test"));
    }
    ASSERT_EQ(bilevelWords.size(), truth.size());
    ASSERT_EQ(grayWords.size(), bilevelWords.size());
    size_t same = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE("word " + std::to_string(i) + " " + truth[i].text);
        const std::string text = Text(grayWords[i].text);
        EXPECT_TRUE(ReadsAs(text, truth[i].text)) << text;
        if (grayWords[i].text == bilevelWords[i].text) ++same;
        EXPECT_NEAR(grayWords[i].box.left, truth[i].box.left, 3);
        EXPECT_NEAR(grayWords[i].box.right, truth[i].box.right, 3);
    }
    EXPECT_GE(same * 4, truth.size() * 3);
}

TEST(PageWords, ModuleClassifiersReadThePageToTheEnd) {
    const LumenRender::SRenderResult out = RenderPage();
    const std::vector<SWord> truth = TruthWords(out.truth);
    const SRecognitionResult result = Recognize(PageOf(out.bits));
    EXPECT_TRUE(result.completed);
    const std::vector<SWord> got = HocrWords(WriteHocr(result.text, "lumen test"));
    ASSERT_EQ(got.size(), truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        EXPECT_FALSE(got[i].text.empty());
        EXPECT_NEAR(got[i].box.left, truth[i].box.left, 2) << i;
        EXPECT_NEAR(got[i].box.right, truth[i].box.right, 2) << i;
    }
}

// The line height histograms of context analysis, recording what the words and the space
// thresholds read of them.
std::vector<LineFrag::SHeightStatistics> g_statistics;
class CRecordingHistogram : public Context::CHeightHistogram {
public:
    std::shared_ptr<ILineHeightHistogram> Clone() const override { return std::make_shared<CRecordingHistogram>(*this); }
    void GetStatistics(LineFrag::SHeightStatistics& s) const override {
        CHeightHistogram::GetStatistics(s);
        g_statistics.push_back(s);
    }
};
std::shared_ptr<ILineHeightHistogram> CreateRecording() { return std::make_shared<CRecordingHistogram>(); }

// The module's left contexts keep the histograms of context analysis; the words of the page
// come out with the boxes they had under the plain histogram the line fragments' tests keep.
TEST(HeightHistogram, PageWordsKeepTheirBoxesUnderTheLineHistograms) {
    const LumenRender::SRenderResult out = RenderPage();
    const CPageImage page = PageOf(out.bits);
    auto words = [&](LineHeightHistogramCreator creator) {
        const LineHeightHistogramCreator installed = SetLineHeightHistogramCreator(creator);
        oracle::COracle answers(PageGlyphs(out.truth));
        const SRecognitionResult result = Recognize(page);
        SetLineHeightHistogramCreator(installed);
        EXPECT_TRUE(result.completed);
        return HocrWords(WriteHocr(result.text, "lumen test"));
    };
    {
        CLeftContext module;
        EXPECT_NE(dynamic_cast<const Context::CHeightHistogram*>(&module.Histogram(0)), nullptr);
    }
    const std::vector<SWord> plain = words(nullptr);
    g_statistics.clear();
    const std::vector<SWord> real = words(&CreateRecording);
    ASSERT_EQ(real.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(real[i].text, plain[i].text) << i;
        EXPECT_EQ(real[i].box, plain[i].box) << i << " " << plain[i].text;
    }
    // What the words read: the height answered and how many of the readings could use it for
    // their space thresholds.
    int answered = 0, reliable = 0;
    std::map<int, int> heights;
    for (const LineFrag::SHeightStatistics& s : g_statistics) {
        if (s.referenceHeight > 0) ++answered, ++heights[s.referenceHeight];
        if (s.flag == 0 && s.count >= 1400) ++reliable;
    }
    std::string figures;
    for (auto [h, n] : heights) figures += " " + std::to_string(h) + ":" + std::to_string(n);
    std::printf("height statistics read %zu times, %d with a height, %d reliable for spaces; heights%s\n",
                g_statistics.size(), answered, reliable, figures.c_str());
    EXPECT_FALSE(g_statistics.empty());
}

}  // namespace
