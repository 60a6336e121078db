// The page driver over fake host objects: block and line order, progress, cancellation, the
// lines-only output, and the layout's scales and flows.
#include "lumen/page/PageRecognizer.h"

#include <gtest/gtest.h>

#include <string>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/ImageReader.h"
#include "lumen/page/Line.h"
#include "lumen/page/TestHost.h"
#include "lumen/page/TextStyle.h"
#include "platform/LangInfo/LangInfo.h"

using namespace testhost;

namespace {

// Records every line it is given.
class CRecordingRecognizer : public CPlainTextRecognizer {
public:
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override {
        requests.push_back(line.GetRequest());
        flowEnds.push_back(flowEnd);
        rasters.push_back(line.GetRaster());
        lines.push_back(Mrw::CPtr<::CLine>(&line));
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }
    void RunSecondStage(bool flag) override {
        ++secondStages;
        CPlainTextRecognizer::RunSecondStage(flag);
    }
    std::vector<CLineRequest> requests;
    std::vector<bool> flowEnds;
    std::vector<CRLEImage> rasters;
    std::vector<Mrw::CPtr<::CLine>> lines;
    int secondStages = 0;
};

// A page of 300 x 200 with a black bar in each of the given row ranges.
CPage Bars(std::initializer_list<std::pair<int, int>> rows) {
    CPage page;
    page.width = 300;
    page.height = 200;
    page.ink.assign(size_t(page.width) * page.height, 0);
    for (auto [top, bottom] : rows)
        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < 280; ++x) page.ink[size_t(y) * page.width + x] = 255;
    return page;
}

class PageRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        source = Mrw::CPtr<CImageSource>(
            new CImageSource(Bars({{10, 30}, {40, 60}, {110, 130}}), 300, 3));
        // Block 0: two lines; block 1: none; block 2: one line, read from the same page.
        a = Mrw::CPtr<CBlock>(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
        a->AddLine(new testhost::CLine(10, 30, 5, 35));
        a->AddLine(new testhost::CLine(40, 60, 35, 65));
        empty = Mrw::CPtr<CBlock>(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
        c = Mrw::CPtr<CBlock>(new CBlock(source, Mrw::CRect(0, 100, 300, 200)));
        c->AddLine(new testhost::CLine(110, 130, 105, 135));
        blocks.Add(a);
        blocks.Add(empty);
        blocks.Add(c);
    }
    // Values the tests set stay in a store of their own.
    CPrivateConfigStore configStore;
    CPageParams params;
    Mrw::CPtr<CImageSource> source;
    Mrw::CPtr<CBlock> a, empty, c;
    CRecognizerBlocks blocks;
    CCallback callback;
    CRecordingRecognizer recognizer;
};

TEST_F(PageRecognizerTest, BlocksAndLinesArriveInOrderWithProgress) {
    {
        CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
        EXPECT_EQ(CPageRecognizer::Current(), &driver);
        EXPECT_TRUE(driver.Run());
    }
    EXPECT_EQ(CPageRecognizer::Current(), nullptr);
    ASSERT_EQ(recognizer.requests.size(), 3u);
    const int blockOf[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recognizer.requests[size_t(i)].lineNumber, i + 1);
        EXPECT_EQ(recognizer.requests[size_t(i)].blockIndex, blockOf[i]);
        EXPECT_EQ(recognizer.requests[size_t(i)].pointX, 7);
    }
    EXPECT_EQ(recognizer.requests[0].positionBits & 3, 1);  // first of its block
    EXPECT_EQ(recognizer.requests[1].positionBits & 3, 2);  // last
    EXPECT_EQ(recognizer.requests[2].positionBits & 3, 3);  // alone
    // Each band holds its bar: 20 black rows of 260 pixels.
    for (const CRLEImage& r : recognizer.rasters) EXPECT_EQ(r.GetBlackPixelCount(), 20 * 260);
    EXPECT_EQ(recognizer.secondStages, 1);

    // Progress after every line: the host's block index, the line's band, percent rising.
    ASSERT_EQ(callback.reports.size(), 3u);
    const int hostBlock[] = {0, 0, 2};
    const Mrw::CRect rects[] = {{0, 5, 300, 35}, {0, 35, 300, 65}, {0, 105, 300, 135}};
    const int percents[] = {33, 66, 100};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(callback.reports[size_t(i)].secondStage);
        EXPECT_EQ(callback.reports[size_t(i)].block, hostBlock[i]);
        EXPECT_EQ(callback.reports[size_t(i)].rect, rects[i]);
        EXPECT_EQ(callback.reports[size_t(i)].percent, percents[i]);
    }
    EXPECT_EQ(a->text->states, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(empty->text->states, (std::vector<int>{2}));
    EXPECT_EQ(c->text->states, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(source->reads, 2);
    EXPECT_EQ(source->lastParameter, 1);
    EXPECT_EQ(source->lastFill, 0xFEFEFEu);
}

// A line is Thai when a language of its parameters is in the Thai group of the start-up
// constants; the ids are the character tables' own.
TEST_F(PageRecognizerTest, ThaiLinesByTheThaiLanguageGroup) {
    const uint16_t thai = uint16_t(LangInfo::GetLanguageId("Thai"));
    const uint16_t english = uint16_t(LangInfo::GetLanguageId("EnglishUnitedStates"));
    const struct {
        const char* name;
        std::vector<uint16_t> languages;
        bool thai;
    } cases[] = {
        {"Thai among others", {english, thai}, true},
        {"no Thai", {english}, false},
        {"no languages", {}, false},
        // The primary language of Thai in a Windows language id is another language here.
        {"the Windows id", {0x1E, 0x041E}, false},
    };
    for (const auto& c : cases) {
        CRecordingRecognizer lines;
        Mrw::CArray<uint16_t>& languages = params.params.at(1)->languages;
        languages.SetSize(0);
        for (uint16_t l : c.languages) languages.Add(l);
        CPageRecognizer driver(params, blocks, nullptr, nullptr, &lines);
        EXPECT_TRUE(driver.Run()) << c.name;
        ASSERT_EQ(lines.requests.size(), 3u) << c.name;
        for (const CLineRequest& r : lines.requests) EXPECT_EQ((r.style & Lumen::LS_THAI) != 0, c.thai) << c.name;
    }
}

// The page's factory that notes the order of its calls.
class CJournalFactory : public CLineFactory {
public:
    int PrepareRaster(CLineRequest& request, CRLEImage& raster) override {
        journal += 'p';
        return CLineFactory::PrepareRaster(request, raster);
    }
    Mrw::CPtr<::CLine> CreateLine(const CLineRequest& request, const CRLEImage& raster,
                                CTopLevelLineImage* context) override {
        journal += 'c';
        return CLineFactory::CreateLine(request, raster, context);
    }
    std::string journal;
};

// Every line request's raster is prepared before its line is made.
TEST_F(PageRecognizerTest, EveryLineRasterIsPreparedBeforeItsLineIsMade) {
    CJournalFactory factory;
    CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer, &factory);
    EXPECT_TRUE(driver.Run());
    EXPECT_EQ(recognizer.requests.size(), 3u);
    EXPECT_EQ(factory.journal, "pcpcpc");
}

TEST_F(PageRecognizerTest, CallbackAnsweringFalseStopsThePage) {
    callback.stopAfter = 1;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_FALSE(driver.Run());
    EXPECT_EQ(callback.reports.size(), 1u);
    EXPECT_EQ(recognizer.requests.size(), 1u);
    EXPECT_EQ(recognizer.secondStages, 0);
    EXPECT_EQ(a->text->states, (std::vector<int>{0, 1}));  // stopped while being recognized
    EXPECT_EQ(c->text->states, (std::vector<int>{0}));     // never begun
}

TEST_F(PageRecognizerTest, StopInTheLastBlockStillFailsThePage) {
    callback.stopAfter = 3;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_FALSE(driver.Run());
    EXPECT_EQ(recognizer.requests.size(), 3u);
    EXPECT_EQ(c->text->states, (std::vector<int>{0, 1}));
}

TEST_F(PageRecognizerTest, WithoutCallbackThePageRunsToTheEnd) {
    CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    EXPECT_EQ(recognizer.requests.size(), 3u);
}

TEST_F(PageRecognizerTest, PageWithoutLinesCompletes) {
    CRecognizerBlocks none;
    none.Add(empty);
    CPageRecognizer driver(params, none, &callback, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    EXPECT_EQ(recognizer.secondStages, 1);
    EXPECT_TRUE(callback.reports.empty());
}

TEST_F(PageRecognizerTest, GrayBlocksGiveTheSameLines) {
    source->grayCapable = true;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    ASSERT_EQ(recognizer.rasters.size(), 3u);
    for (const CRLEImage& r : recognizer.rasters)
        EXPECT_EQ(r.GetBlackBox(), Mrw::CRect(20, 5, 280, 25));
}

TEST_F(PageRecognizerTest, LowResolutionLinesAreDoubledAndReportedAtPageScale) {
    source->resolution = 150;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    ASSERT_EQ(recognizer.requests.size(), 3u);
    const CLineRequest& r = recognizer.requests[2];
    // Read at 2^1: page coordinates doubled, resolution 300.
    EXPECT_EQ(r.blockScale, 1);
    EXPECT_EQ(r.originY, 2 * 105);
    EXPECT_EQ(r.lineHeight, 2 * 20);
    EXPECT_EQ(r.resolution.numerator(), 300);
    EXPECT_EQ(r.scale.numerator(), 2);
    EXPECT_EQ(recognizer.rasters[2].GetBlackBox(), Mrw::CRect(40, 10, 560, 50));
    ASSERT_EQ(callback.reports.size(), 3u);
    EXPECT_EQ(callback.reports[2].rect, Mrw::CRect(0, 105, 300, 135));  // halved back
}

TEST_F(PageRecognizerTest, SecondStageReportsALineAtPageScale) {
    source->resolution = 150;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    ASSERT_EQ(recognizer.lines.size(), 3u);
    callback.reports.clear();
    callback.stopAfter = 1;
    // The band of the block's last line, halved back to page pixels; the host's index of its
    // block; the callback's answer.
    EXPECT_FALSE(driver.ReportSecondStageProgress(*recognizer.lines[2]));
    ASSERT_EQ(callback.reports.size(), 1u);
    EXPECT_TRUE(callback.reports[0].secondStage);
    EXPECT_EQ(callback.reports[0].rect, Mrw::CRect(0, 105, 300, 135));
    EXPECT_EQ(callback.reports[0].block, 2);
}

TEST_F(PageRecognizerTest, SecondStageReportWithoutCallbackIsTrue) {
    CPageRecognizer driver(params, blocks, nullptr, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    ASSERT_FALSE(recognizer.lines.empty());
    EXPECT_TRUE(driver.ReportSecondStageProgress(*recognizer.lines[0]));
}

TEST_F(PageRecognizerTest, OptionWordChangesFlushTheRecognizer) {
    struct CFlushCounter : CRecordingRecognizer {
        void Flush() override { ++flushes; }
        int flushes = 0;
    };
    for (uint32_t flags : {0u, 0x20u}) {
        params.params[2] = Mrw::CPtr<CParams>(new CParams);
        params.params[2]->flags = flags;
        Mrw::CPtr<CBlock> other(new CBlock(source, Mrw::CRect(0, 100, 300, 200), 2));
        other->AddLine(new testhost::CLine(110, 130, 105, 135));
        CRecognizerBlocks two;
        two.Add(a);
        two.Add(other);
        CFlushCounter counter;
        CPageRecognizer driver(params, two, nullptr, nullptr, &counter);
        EXPECT_TRUE(driver.Run());
        EXPECT_EQ(counter.GetOptions(), flags ? 0x100u : 0u);
        EXPECT_EQ(counter.flushes, flags ? 3 : 2) << flags;  // one for the change, two at the end
    }
    CParams p;
    p.flags = 0x8000000;
    EXPECT_EQ(CPageRecognizer::TextRecognizerOptions(0xFFFFFFFFu, p, true),
              0x800FCE17u | 0x36F000A0u);
    EXPECT_EQ(CPageRecognizer::TextRecognizerOptions(0, p, false), 0x125000A0u);
    p.flags = 0x40000;
    EXPECT_EQ(CPageRecognizer::TextRecognizerOptions(0, p, false), 0x7FF000E0u | 0x3000u);
}

TEST_F(PageRecognizerTest, LinesOnlyModeWritesTheLayout) {
    setupLinesExtractionOnly->Set(true);
    a->AddLine(new testhost::CLine(70, 90, 66, 95, 12, 250));
    CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
    EXPECT_TRUE(driver.Run());
    EXPECT_TRUE(recognizer.requests.empty());
    EXPECT_EQ(LineWords(*a, 0),
              (std::vector<std::string>{"Line:U=10,B=30,H=20,UB=5,LB=35,L=0,R=32767"}));
    EXPECT_EQ(LineWords(*a, 2),
              (std::vector<std::string>{"Line:U=70,B=90,H=20,UB=66,LB=95,L=12,R=250"}));
    EXPECT_EQ(LineWords(*c, 0),
              (std::vector<std::string>{"Line:U=110,B=130,H=20,UB=105,LB=135,L=0,R=32767"}));
    auto* line = dynamic_cast<CTextLine*>(a->text->lines->items[2].Get());
    auto* word = dynamic_cast<CTextWord*>(line->words->items[0].Get());
    auto* variant = dynamic_cast<CWordVariant*>(word->variants->items[0].Get());
    EXPECT_EQ(variant->name, Mrw::CUnicodeString(u"Line 3"));
    EXPECT_EQ(variant->baseLine, 90);
    EXPECT_EQ(variant->height, 20);
    const CRecognizerCharacter& ch = variant->characters->records.at(0);
    EXPECT_EQ(ch.character, u'L');
    EXPECT_EQ(Mrw::CRect(ch.left, ch.top, ch.right, ch.bottom), Mrw::CRect(12, 70, 250, 90));
    EXPECT_EQ(ch.weight, 55);
    EXPECT_EQ(ch.flags, 0x200u);
    EXPECT_EQ(ch.readingIndex, -1);
    EXPECT_EQ(a->text->states, (std::vector<int>{0, 2}));
    EXPECT_EQ(source->reads, 0);
}

TEST_F(PageRecognizerTest, BadResolutionIsBadInput) {
    for (int dpi : {0, -300}) {
        source->resolution = dpi;
        try {
            CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
            ADD_FAILURE() << dpi;
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_BAD_PAGE_INPUT"));
        }
    }
}

// A line needs a height and a base line below its band's top; the message names the line.
TEST_F(PageRecognizerTest, LineWithoutHeightOrBaseIsBadInput) {
    for (auto [u, b] : {std::pair{30, 30}, std::pair{4, 5}}) {
        Mrw::CPtr<CBlock> block(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
        block->AddLine(new testhost::CLine(u, b, 5, 35));
        CRecognizerBlocks one;
        one.Add(block);
        CPageRecognizer driver(params, one, &callback, nullptr, &recognizer);
        try {
            driver.Run();
            ADD_FAILURE() << u << " " << b;
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_BAD_PAGE_INPUT"));
        }
    }
}

TEST_F(PageRecognizerTest, BadLineBandsAreBadInput) {
    Mrw::CPtr<CBlock> inverted(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
    inverted->AddLine(new testhost::CLine(70, 90, 95, 66));  // UB below LB
    Mrw::CPtr<CBlock> low(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
    low->AddLine(new testhost::CLine(90, 110, 80, 120));  // reaches below the block
    Mrw::CPtr<CBlock> high(new CBlock(source, Mrw::CRect(0, 50, 300, 100)));
    high->AddLine(new testhost::CLine(50, 70, 40, 75));  // starts above the block
    for (const Mrw::CPtr<CBlock>& block : {inverted, low, high}) {
        CRecognizerBlocks one;
        one.Add(block);
        CPageRecognizer driver(params, one, &callback, nullptr, &recognizer);
        EXPECT_THROW(driver.Run(), Mrw::CErrorException);
    }
}

TEST(BlockLayoutOptimizer, LineScales) {
    EXPECT_EQ(CBlockLayoutOptimizer::PageExponent(300), 0);
    EXPECT_EQ(CBlockLayoutOptimizer::PageExponent(150), 1);
    EXPECT_EQ(CBlockLayoutOptimizer::PageExponent(72), 3);
    EXPECT_EQ(CBlockLayoutOptimizer::PageExponent(1), 9);
    const struct {
        int height, scale;
    } cases[] = {{14, 1}, {15, 0}, {59, 0}, {60, -1}, {119, -1}, {120, -2}, {1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CBlockLayoutOptimizer::LineScale(c.height, 0, 5), c.scale) << c.height;
    EXPECT_EQ(CBlockLayoutOptimizer::LineScale(14, 0, 0), 0);  // capped by the limit
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { source = Mrw::CPtr<CImageSource>(new CImageSource(Bars({}), 300)); }
    Mrw::CPtr<CBlock> Block(std::initializer_list<int> heights, uint32_t handle = 1) {
        Mrw::CPtr<CBlock> b(new CBlock(source, Mrw::CRect(0, 0, 300, 200), handle));
        int y = 0;
        for (int h : heights) {
            b->AddLine(new testhost::CLine(y + 2, y + 2 + h, y, y + h + 4));
            y += h + 4;
        }
        blocks.Add(b);
        return b;
    }
    std::vector<int> Continues(const CBlockLayoutOptimizer& l) {
        std::vector<int> out;
        for (int i = 0; i < l.GetLineCount(); ++i) out.push_back(l.GetLineRecord(i).continues);
        return out;
    }
    std::vector<int> Scales(const CBlockLayoutOptimizer& l) {
        std::vector<int> out;
        for (int i = 0; i < l.GetLineCount(); ++i) out.push_back(l.GetLineRecord(i).scale);
        return out;
    }
    CPageParams params;
    Mrw::CPtr<CImageSource> source;
    CRecognizerBlocks blocks;
};

TEST_F(LayoutTest, AFlowTakesItsAverageScale) {
    Block({14, 13, 20});  // scales 1, 1, 0 -> average 1 (2/3 rounded)
    CBlockLayoutOptimizer layout(blocks, params, nullptr);
    EXPECT_EQ(Scales(layout), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Continues(layout), (std::vector<int>{1, 1, 0}));
}

TEST_F(LayoutTest, UnlikeHeightsNeverContinue) {
    Block({10, 19, 19});
    CBlockLayoutOptimizer layout(blocks, params, nullptr);
    EXPECT_EQ(Continues(layout), (std::vector<int>{0, 1, 0}));
}

TEST_F(LayoutTest, BlocksJoinOnlyWithTheSameParameters) {
    params.params[2] = Mrw::CPtr<CParams>(new CParams);
    Block({20, 20});
    Block({20}, 1);
    Block({20}, 2);
    params.params[2]->name = Mrw::CUnicodeString(u"other");
    CBlockLayoutOptimizer layout(blocks, params, nullptr);
    EXPECT_EQ(Continues(layout), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(layout.GetFirstLine(2), 3);
    EXPECT_EQ(layout.GetLineBlock(3), 2);
}

TEST_F(LayoutTest, InsertWordCreatesTheResultLinesAndKeepsOrder) {
    RegisterClasses();
    Mrw::CPtr<CBlock> b = Block({20, 20, 20});
    CBlockLayoutOptimizer layout(blocks, params, nullptr);
    Mrw::CPtr<IRecognizerTextWord> first = layout.InsertWord(3, nullptr);
    EXPECT_EQ(b->text->lines->GetCount(), 3);
    Mrw::CPtr<IRecognizerTextWord> second = layout.InsertWord(3, first.Get());
    Mrw::CPtr<IRecognizerTextWord> front = layout.InsertWord(3, nullptr);
    auto* words = dynamic_cast<CTextLine*>(b->text->lines->items[2].Get())->words.Get();
    ASSERT_EQ(words->items.size(), 3u);
    EXPECT_EQ(words->items[0].Get(), front.Get());
    EXPECT_EQ(words->items[1].Get(), first.Get());
    EXPECT_EQ(words->items[2].Get(), second.Get());
    layout.RemoveWord(3, first.Get());
    EXPECT_EQ(words->items.size(), 2u);
    EXPECT_THROW(layout.RemoveWord(3, first.Get()), Mrw::CInternalError);
}

}  // namespace

namespace {

// Counts characters read from the user pattern cache into every line's block, as the page
// text writer does: the given count for each line in turn.
class CCacheReadingRecognizer : public CPlainTextRecognizer {
public:
    explicit CCacheReadingRecognizer(std::vector<int> perLine) : m_perLine(std::move(perLine)) {}
    int AddLine(::CLine& line, bool flowEnd, int a, int b) override {
        const int count = m_next < m_perLine.size() ? m_perLine[m_next++] : 0;
        CPageRecognizer::Current()->CountCacheCharacters(line.GetRequest().blockIndex, count);
        return CPlainTextRecognizer::AddLine(line, flowEnd, a, b);
    }

private:
    std::vector<int> m_perLine;
    size_t m_next = 0;
};

// Parameters whose named patterns file has a cache.
class CCacheParams : public CPageParams {
public:
    IUserPatternCache* GetNamedCache(uint32_t) const override { return cache.Get(); }
    Mrw::CPtr<IUserPatternCache> cache;
};

// A cache holding patterns, none of them in use for any text type.
Mrw::CPtr<IUserPatternCache> UnusedPatterns() {
    Mrw::CPtr<CUserPatternCacheStandIn> cache(new CUserPatternCacheStandIn);
    cache->SetBytes({1, 2, 3});
    return Mrw::CPtr<IUserPatternCache>(cache.Get());
}

}  // namespace

TEST(PageTips, UnusedUserPatternsAndCacheReadCharacters) {
    RegisterClasses();
    CPrivateConfigStore configStore;
    Mrw::CPtr<CImageSource> source(new CImageSource(Bars({{10, 30}, {40, 60}, {110, 130}}), 300, 3));
    // Block 0 has two lines, block 1 one.
    Mrw::CPtr<CBlock> a(new CBlock(source, Mrw::CRect(0, 0, 300, 100)));
    a->AddLine(new testhost::CLine(10, 30, 5, 35));
    a->AddLine(new testhost::CLine(40, 60, 35, 65));
    Mrw::CPtr<CBlock> c(new CBlock(source, Mrw::CRect(0, 100, 300, 200)));
    c->AddLine(new testhost::CLine(110, 130, 105, 135));
    CRecognizerBlocks blocks;
    blocks.Add(a);
    blocks.Add(c);
    struct SCase {
        bool unusedCache;
        std::vector<int> perLine;  // characters read from the cache, line by line
        std::vector<int> tips;
    };
    // Code 12 for each block, before the page is read; code 10 for a block with more than
    // five characters from the cache, its lines summed, after the blocks.
    const SCase cases[] = {
        {false, {0, 0, 0}, {}},
        {true, {0, 0, 0}, {12, 12}},
        {false, {6, 0, 0}, {10}},
        {false, {5, 0, 0}, {}},
        {false, {3, 3, 5}, {10}},
        {false, {0, 0, 6}, {10}},
        {true, {3, 3, 0}, {12, 12, 10}},
    };
    for (const SCase& k : cases) {
        CCacheParams params;
        if (k.unusedCache) params.cache = UnusedPatterns();
        CCallback callback;
        CCacheReadingRecognizer recognizer(k.perLine);
        CPageRecognizer driver(params, blocks, &callback, nullptr, &recognizer);
        EXPECT_TRUE(driver.Run());
        EXPECT_EQ(callback.tips, k.tips) << k.unusedCache << " " << k.perLine[0] << k.perLine[1] << k.perLine[2];
    }
}
