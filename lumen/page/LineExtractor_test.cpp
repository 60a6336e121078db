// The line extractor and the block recognizer: bands per line, blank and overlong lines,
// overlapping bands, column limits, the neighbour hints, the block region and covering
// objects.
#include "lumen/page/LineExtractor.h"

#include <gtest/gtest.h>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BlockRecognizer.h"
#include "lumen/page/TestHost.h"

using namespace testhost;

namespace {

class CReceiver : public ILineReceiver {
public:
    void RecognizeLine(CTopLevelLineImage& line) override {
        rasters.push_back(line.GetRaster());
        geometries.push_back(line.GetGeometry());
    }
    std::vector<CRLEImage> rasters;
    std::vector<CLineGeometry> geometries;
};

CLineEntry Entry(int ub, int lb, int top = -1, int base = -1) {
    CLineEntry e;
    e.upperBound = ub;
    e.lowerBound = lb;
    e.top = top < 0 ? ub + 2 : top;
    e.base = base < 0 ? lb - 2 : base;
    return e;
}

// Row y of the page holds a run at columns [y % 7, y % 7 + 3).
CPage Rows(int width, int height) {
    CPage page;
    page.width = width;
    page.height = height;
    page.ink.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = y % 7; x < y % 7 + 3; ++x) page.ink[size_t(y) * width + x] = 255;
    return page;
}

struct CExtraction {
    CReceiver receiver;
    void Run(const CPage& page, const Mrw::CArray<CLineEntry>& entries, int chunk = 4096) {
        Mrw::CPtr<CImageSource> source(new CImageSource(page, 300, chunk));
        CRegion region;
        region.rects = {Mrw::CRect(0, 0, page.width, page.height)};
        CLineExtractor extractor(0, &entries, &receiver);
        EXPECT_EQ(extractor.Extract(*source, region, 1, false), 42);
    }
};

TEST(LineExtractor, OverlappingBandsAreComplete) {
    const CPage page = Rows(20, 60);
    Mrw::CArray<CLineEntry> entries;
    entries.Add(Entry(10, 30));
    entries.Add(Entry(5, 40));  // reaches above the line before it
    entries.Add(Entry(38, 60));
    for (int chunk : {1, 4096}) {
        CExtraction x;
        x.Run(page, entries, chunk);
        ASSERT_EQ(x.receiver.rasters.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const CLineEntry& e = entries[i];
            const CRLEImage& r = x.receiver.rasters[size_t(i)];
            ASSERT_EQ(r.GetHeight(), e.lowerBound - e.upperBound);
            const std::vector<uint8_t> want =
                BilevelStream(page, Mrw::CRect(0, e.upperBound, 20, e.lowerBound));
            const auto* p = reinterpret_cast<const uint8_t*>(r.GetRunData());
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4 * size_t(r.GetRunDataLength())), want) << i;
        }
    }
}

TEST(LineExtractor, BlankAndOverlongLinesArriveEmpty) {
    // 100 rows of 255 runs each: 25600 run words with the line ends; one run more in row 0.
    CPage page;
    page.width = 600;
    page.height = 200;
    page.ink.assign(size_t(page.width) * page.height, 0);
    for (int y = 0; y < 200; ++y)
        for (int k = 0; k < 255; ++k) page.ink[size_t(y) * page.width + 2 * k] = 255;
    page.ink[size_t(100) * page.width + 520] = 255;
    Mrw::CArray<CLineEntry> entries;
    entries.Add(Entry(0, 100));    // exactly 25600 words: kept
    entries.Add(Entry(100, 200));  // 25601: blank
    entries.Add(Entry(150, 160));
    entries[2].blank = true;
    CExtraction x;
    x.Run(page, entries);
    ASSERT_EQ(x.receiver.rasters.size(), 3u);
    EXPECT_EQ(x.receiver.rasters[0].GetRunDataLength(), 25600);
    for (int i : {1, 2}) {
        const CRLEImage& r = x.receiver.rasters[size_t(i)];
        EXPECT_EQ(r.GetWidth(), 1);
        EXPECT_EQ(r.GetHeight(), entries[i].lowerBound - entries[i].upperBound);
        EXPECT_EQ(r.GetBlackPixelCount(), 0);
    }
}

TEST(LineExtractor, LimitsCropTheBand) {
    const CPage page = Rows(40, 20);
    Mrw::CArray<CLineEntry> entries;
    entries.Add(Entry(0, 10));
    entries[0].leftLimit = 3;
    entries[0].rightLimit = 8;
    entries.Add(Entry(10, 20));
    entries[1].rightLimit = 100;  // beyond the width: up to the width
    CExtraction x;
    x.Run(page, entries);
    ASSERT_EQ(x.receiver.rasters.size(), 2u);
    EXPECT_EQ(x.receiver.rasters[0].GetWidth(), 5);
    EXPECT_EQ(x.receiver.rasters[1].GetWidth(), 40);
}

TEST(LineExtractor, Hints) {
    // Three lines of height 20 with bases 30 apart.
    Mrw::CArray<CLineEntry> entries;
    for (int i = 0; i < 3; ++i) entries.Add(Entry(30 * i, 30 * i + 28, 30 * i + 5, 30 * i + 25));
    CLineGeometry g;
    CLineExtractor::AboveHint(entries, 0, g);  // extrapolated over the next two
    EXPECT_TRUE(g.hasAbove);
    EXPECT_EQ(g.aboveBase, 25 - 30);
    EXPECT_EQ(g.aboveHeight, 20);
    g = {};
    CLineExtractor::AboveHint(entries, 1, g);  // the line before
    EXPECT_EQ(g.aboveBase, 25);
    g = {};
    CLineExtractor::BelowHint(entries, 2, g);  // extrapolated over the two before
    EXPECT_TRUE(g.hasBelow);
    EXPECT_EQ(g.belowTop, 65 + 30);
    // Heights that differ by a quarter of the largest give no extrapolation.
    entries[2].top = entries[2].base - 27;
    g = {};
    CLineExtractor::AboveHint(entries, 0, g);
    EXPECT_FALSE(g.hasAbove);
    // A limited line with a left limit gets no above hint.
    entries[1].limited = true;
    entries[1].leftLimit = 5;
    g = {};
    CLineExtractor::AboveHint(entries, 1, g);
    EXPECT_FALSE(g.hasAbove);
}

class BlockRecognizerTest : public ::testing::Test {
protected:
    // Values the tests set stay in a store of their own.
    CPrivateConfigStore configStore;
};

class CCovering : public IRecognizerPageObject {
public:
    CCovering(const Mrw::CRect& r, int size) : m_regions(new CRegions(r)), m_size(size) {}
    int GetKind() const override { return 1; }
    Mrw::CPtr<IRecognizerRegions> GetRegions() const override { return m_regions; }
    int GetSize() const override { return m_size; }

private:
    Mrw::CPtr<CRegions> m_regions;
    int m_size;
};

class CStyledBlock : public CBlock {
public:
    using CBlock::CBlock;
    int GetStyleKind() const override { return kind; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCoveringObjects() const override {
        return covering;
    }
    int kind = 2;
    Mrw::CPtr<CList<IRecognizerPageObject>> covering{new CList<IRecognizerPageObject>};
};

TEST_F(BlockRecognizerTest, CoveringObjectsBlankLinesBeyondAThird) {
    Mrw::CPtr<CParams> params(new CParams);
    Mrw::CPtr<CImageSource> source(new CImageSource(Rows(200, 100), 300));
    // A line of height 30 (top 10, base 40); the object rows after widening by 2 overlap it.
    const struct {
        int kind, objectTop, objectBottom;
        bool blank;
    } cases[] = {
        {2, 12, 18, false},                      // widened to rows 10..20: exactly a third
        {2, 12, 19, true},                       // 11 rows
        {3, 12, 28, false},                      // 20 rows: kind 3 needs more than two thirds
        {3, 12, 29, true},  {1, 0, 100, false},  // kind 1 ignores covering objects
    };
    for (const auto& c : cases) {
        Mrw::CPtr<CStyledBlock> block(new CStyledBlock(source, Mrw::CRect(0, 0, 200, 100)));
        block->kind = c.kind;
        block->AddLine(new testhost::CLine(10, 40, 5, 45));
        block->covering->items.push_back(Mrw::CPtr<IRecognizerPageObject>(
            new CCovering(Mrw::CRect(0, c.objectTop, 200, c.objectBottom), 1000)));
        CBlockRecognizer recognizer(*params, *block, 0, 0, nullptr);
        EXPECT_EQ(recognizer.GetLineEntries()[0].blank, c.blank) << c.kind << " " << c.objectBottom;
        EXPECT_EQ(CBlockRecognizer::IsLineCovered(*block, 0), c.blank);
    }
}

TEST_F(BlockRecognizerTest, ObjectsAboveAndBelowNarrowTheBand) {
    Mrw::CPtr<CParams> params(new CParams);
    Mrw::CPtr<CImageSource> source(new CImageSource(Rows(200, 100), 300));
    Mrw::CPtr<CStyledBlock> block(new CStyledBlock(source, Mrw::CRect(0, 0, 200, 100)));
    block->AddLine(new testhost::CLine(10, 40, 5, 45));
    // Widened to rows -2..14 and 36..52: four rows of overlap each, above and below the middle.
    block->covering->items.push_back(
        Mrw::CPtr<IRecognizerPageObject>(new CCovering(Mrw::CRect(0, 0, 200, 12), 1000)));
    block->covering->items.push_back(
        Mrw::CPtr<IRecognizerPageObject>(new CCovering(Mrw::CRect(60, 38, 120, 50), 1000)));
    CBlockRecognizer recognizer(*params, *block, 0, 0, nullptr);
    const CLineEntry& e = recognizer.GetLineEntries()[0];
    EXPECT_FALSE(e.blank);
    EXPECT_EQ(e.areaAbove, Mrw::CRect(0, 0, 200, 9));     // band rows, snapped to the block's edges
    EXPECT_EQ(e.areaBelow, Mrw::CRect(60, 31, 120, 40));  // far from the edges: its own columns
}

TEST_F(BlockRecognizerTest, DropCapitalAreaKeepsTheBlockHeight) {
    Mrw::CPtr<CParams> params(new CParams);
    Mrw::CPtr<CImageSource> source(new CImageSource(Rows(200, 100), 300));
    Mrw::CPtr<CBlock> block(new CBlock(source, Mrw::CRect(0, 0, 200, 100)));
    block->AddLine(new testhost::CLine(10, 40, 5, 45));
    {
        CBlockRecognizer recognizer(*params, *block, 0, 0, nullptr);
        EXPECT_EQ(recognizer.GetRegion().GetRect(), Mrw::CRect(0, 0, 200, 100));
    }
    CRegion area;  // beside the drop capital, from two rows below the top
    area.rects = {Mrw::CRect(50, 2, 200, 100)};
    CBlockRecognizer recognizer(*params, *block, 0, 0, &area);
    const auto& region = dynamic_cast<const CRegion&>(recognizer.GetRegion());
    EXPECT_EQ(region.GetRect(), Mrw::CRect(0, 0, 200, 100));
    ASSERT_EQ(region.rects.size(), 2u);
    EXPECT_EQ(region.rects[1], Mrw::CRect(0, 0, 200, 1));  // the strip at the top row
}

}  // namespace
