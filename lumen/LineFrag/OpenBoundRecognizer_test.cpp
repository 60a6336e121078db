#include "lumen/LineFrag/OpenBoundRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OpenBound;

TEST(OpenBoundRecognizer, MatchKeptOnlyInWidthRangeAndNearItsExtent) {
    struct Case {
        int distance, minimum, maximum, width, extent;
        bool kept;
    };
    const Case cases[] = {
        {20, 10, 30, 21, 21, true},  {20, 10, 30, 21, 28, true},  {20, 10, 30, 21, 29, false},
        {20, 10, 30, 21, 14, true},  {20, 10, 30, 21, 13, false}, {9, 10, 30, 21, 21, false},
        {31, 10, 30, 21, 21, false}, {10, 10, 30, 4, 6, true},    {10, 10, 30, 4, 7, false},
        {30, 10, 30, 30, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepsMatch(c.distance, c.minimum, c.maximum, c.width, c.extent), c.kept)
            << c.distance << " " << c.width << " " << c.extent;
    EXPECT_EQ(SearchReach(40, 100), 50);
    EXPECT_EQ(SearchReach(40, 13), 16);
}

TEST(OpenBoundRecognizer, CropRules) {
    struct Case {
        int top, bottom, height, measure, width;
        SCropRows want;
    };
    const Case cases[] = {
        {0, 40, 40, 40, 20, {false, false, 0, 40}},    // whole
        {-4, 44, 40, 40, 20, {false, false, 0, 40}},   // within a tenth beyond both edges
        {-5, 40, 40, 40, 20, {true}},                  // too far above
        {3, 37, 40, 40, 20, {false, false, 0, 40}},    // near both edges: whole
        {10, 40, 40, 40, 20, {false, true, 10, 40}},   // rows left above: partial
        {0, 30, 40, 40, 20, {false, true, 0, 30}},     // rows left below: partial
        {10, 30, 40, 40, 20, {true}},                  // rows left on both sides
        {0, 30, 40, 40, 10, {true}},                   // partial, height three widths
        {0, 29, 40, 40, 10, {false, true, 0, 29}},
        {0, 40, 40, 40, 5, {false, false, 0, 40}},     // whole stays however narrow
        {20, 20, 40, 40, 20, {true}},                  // empty
        {-2, 0, 40, 40, 20, {true}},
    };
    for (const Case& c : cases) {
        const SCropRows got = CropRows(c.top, c.bottom, c.height, c.measure, c.width);
        EXPECT_EQ(got.refused, c.want.refused) << c.top << ".." << c.bottom << " w " << c.width;
        if (got.refused || c.want.refused) continue;
        EXPECT_EQ(got.partial, c.want.partial) << c.top << ".." << c.bottom;
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

namespace {

struct Cand {
    int top, bottom;
    int cut;  // a vertical cut's column
};

bool SameCut(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

TEST(OpenBoundRecognizer, NearCandidatesMergeWithTheirRowsUnited) {
    EXPECT_EQ(RowTolerance(40), 4);
    EXPECT_EQ(RowTolerance(45), 5);
    EXPECT_EQ(RowTolerance(4), 1);
    EXPECT_EQ(CutTolerance(40), 2);
    EXPECT_EQ(CutTolerance(41), 3);
    int combined = 0;
    auto combine = [&](int& a, int b) {
        a = std::min(a, b);
        ++combined;
    };
    std::vector<Cand> c = {{0, 40, 30}, {4, 36, 32}, {0, 40, 33}, {5, 40, 27}, {0, 20, 60}};
    MergeCandidates(c, 40, SameCut, combine);
    // The last (60) stands alone; (5, 40, 27) lies too far off every other; (0, 40, 33) joins
    // (4, 36, 32) as 1 row and 1 column off; that then joins (0, 40, 30).
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(combined, 2);
    EXPECT_EQ(c[0].top, 0);
    EXPECT_EQ(c[0].bottom, 40);
    EXPECT_EQ(c[0].cut, 30);
    EXPECT_EQ(c[1].top, 5);
    EXPECT_EQ(c[2].cut, 60);
}

TEST(OpenBoundRecognizer, OnByDefault) { EXPECT_TRUE(IsEnabled()); }

// The search over rendered lines: a cache that learned the single glyphs of a font finds, right
// of a cut before a touching pair, where the pair's first glyph ends.
#include <cstdio>
#include <map>
#include <string>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"

namespace {

class CTestSplitter : public CRasterImageSplitter {
public:
    using CRasterImageSplitter::CRasterImageSplitter;
    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override
    {
        return new CTestSplitter(cut, GetBaseLine(), GetFragment());
    }
};

// The session's cache entry for one scope.
class CCacheScope : public LineFrag::IUserPatternCacheLookup {
public:
    explicit CCacheScope(CCache* cache) : m_entry(cache) { LineFrag::SetUserPatternCacheLookup(this); }
    ~CCacheScope() override { LineFrag::SetUserPatternCacheLookup(nullptr); }
    LineFrag::IUserPatternCacheEntry* GetCacheEntry(bool) override { return &m_entry; }

private:
    LineFrag::CCacheEntry m_entry;
};

RasterFixture::SRendered Render(const char* font, const std::string& text, int sizePt)
{
    LumenRender::SRenderRequest r;
    r.fontPath = font;
    r.text = text;
    r.font.sizePt = sizePt;
    r.font.xDpi = r.font.yDpi = 300;
    r.font.ligatures = false;
    return RasterFixture::RenderRequestedLine(r);
}

// The ink of the whole line as a candidate of its line.
CMetricImage WholeLine(const CLine& line)
{
    const SExtractedPiece piece = CGraphBound::ExtractImage(SplitterFixture::CutAt(line, 0),
                                                            SplitterFixture::CutAt(line, line.GetRaster().GetWidth()), true);
    return CMetricImage(piece.rect, piece.image, line.GetBaseLineRow() - piece.rect.top, line.GetLetterHeight());
}

// The pair's second glyph moved left until its ink's first column lies on the first glyph's
// last one, so that the two touch wherever both have ink there.
void CloseGap(RasterFixture::SRendered& s)
{
    const std::vector<LumenRender::SClusterTruth>& c = s.truth.clusters;
    ASSERT_EQ(c.size(), 2u);
    const int shift = c[1].ink.left - (c[0].ink.right - 1);
    LumenRender::SBitImage band;
    band.width = s.out.bits.width;
    band.height = s.truth.bandBottom - s.truth.bandTop;
    band.bits.assign(size_t(band.width) * size_t(band.height), 0);
    for (int k = 0; k < 2; ++k)
        for (int m : c[size_t(k)].masks) {
            const LumenRender::SGlyphMask& g = s.out.masks.at(size_t(m));
            for (int y = std::max(g.box.top, s.truth.bandTop); y < std::min(g.box.bottom, s.truth.bandBottom); ++y)
                for (int x = g.box.left; x < g.box.right; ++x)
                    if (g.Ink(x, y)) band.bits[size_t(y - s.truth.bandTop) * size_t(band.width) + size_t(x - k * shift)] = 1;
        }
    RasterFixture::SetLineBand(s, band);
}

struct SSearch {
    std::vector<int> ends;  // right edge of the image up to each candidate cut
    int boundary = 0;       // where the first glyph's ink ends
};

SSearch Search(const char* font, const std::string& pair, int sizePt)
{
    SSearch out;
    RasterFixture::SRendered s = Render(font, pair, sizePt);
    CloseGap(s);
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    EXPECT_EQ(glyphs.size(), 2u);
    if (glyphs.size() != 2) return out;
    out.boundary = glyphs[0].box.right;
    // No straight cut parts the two glyphs any more.
    for (const CGap& g : s.line->GetGaps())
        EXPECT_FALSE(g.IsStraight() && g.left > glyphs[0].box.left && g.right < glyphs[1].box.right) << pair;
    SplitterFixture::CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
    fragment.Mode = LineFrag::FM_UserCache;
    CTestSplitter splitter(SplitterFixture::CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment);
    COpenBoundRecognizer search(splitter, 1, s.line->GetRaster().GetWidth());
    search.Run();
    for (const COpenBoundCandidate& c : search.Candidates())
        out.ends.push_back(CGraphBound::ExtractImage(splitter.GetCut(), c.cut, true).rect.right);
    return out;
}

TEST(OpenBoundRecognizer, RenderedTouchingPairs)
{
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
    const char* const pairs[] = {"rn", "ri", "ff", "ry"};
    for (const char* font : fonts) {
        int found = 0, total = 0;
        for (int size = 10; size <= 12; ++size) {
            Mrw::CPtr<CCache> cache = CCache::CreateCache();
            CCacheScope scope(cache.Get());
            for (const char* glyph : {"r", "n", "i", "f", "y"}) {
                RasterFixture::SRendered g = Render(font, glyph, size);
                CCachePatternKey key;
                key.grapheme = oracle::GlyphsOf(g.truth).at(0).grapheme;
                cache->Learn(key, WholeLine(*g.line), nullptr, 2, 255);
            }
            for (const char* pair : pairs) {
                const SSearch r = Search(font, pair, size);
                bool hit = false;
                for (int end : r.ends) hit = hit || std::abs(end - r.boundary) <= 1;
                found += hit;
                ++total;
                EXPECT_TRUE(hit) << font << " " << size << " pt \"" << pair << "\" boundary " << r.boundary;
            }
        }
        std::printf("open-bound recall %s: %d of %d touching pairs\n", font, found, total);
        EXPECT_GE(10 * found, 9 * total) << font;
    }
}

// The raster splitter attaches the search's arcs, forced, to vertices at their cuts; without
// the user-cache mode bit, or with only patterns learned while reading (not confirmed), it
// searches nothing.
TEST(OpenBoundRecognizer, SplitterAttachesForcedArcsAtTheCandidateCuts)
{
    const char* font = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    RasterFixture::SRendered s = Render(font, "rn", 12);
    CloseGap(s);
    const int boundary = oracle::GlyphsOf(s.truth).at(0).box.right;
    const struct {
        uint32_t mode;
        int kind;  // 2: confirmed, stored
        bool found;
    } cases[] = {{LineFrag::FM_UserCache, 2, true}, {0u, 2, false}, {LineFrag::FM_UserCache, 1, false}};
    for (const auto& c : cases) {
        Mrw::CPtr<CCache> cache = CCache::CreateCache();
        CCacheScope scope(cache.Get());
        RasterFixture::SRendered r = Render(font, "r", 12);
        CCachePatternKey key;
        key.grapheme = oracle::GlyphsOf(r.truth).at(0).grapheme;
        for (int i = 0; i < 2; ++i) cache->Learn(key, WholeLine(*r.line), nullptr, c.kind, 255);
        const uint32_t mode = c.mode;
        SplitterFixture::CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
        fragment.Mode = mode;
        CGLD graph;
        auto* first = new CTestSplitter(SplitterFixture::CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment);
        graph.Start(first);
        bool found = false;
        for (int i = 0; i < first->ArcCount(); ++i) {
            const auto& arc = static_cast<const CImageRecognizer&>(first->Arc(i));
            found = found || (arc.HasState(CImageRecognizer::RS_Forced) &&
                              std::abs(arc.GetImage().GetRect().right - boundary) <= 1);
        }
        EXPECT_EQ(found, c.found) << c.mode << " " << c.kind;
    }
}

TEST(OpenBoundRecognizer, NarrowCharactersAndBracketsAreSkipped)
{
    const CGraphemeSet& skipped = NarrowCharactersAndBrackets();
    for (const char* name : {"(", ")", "{", "}", "[", "]", "t", "j", "l", "I", "|", "!"})
        EXPECT_TRUE(skipped.Has(GetGraphemeByName(name))) << name;
    for (const char* name : {"r", "n", "f", "y", "m"}) EXPECT_FALSE(skipped.Has(GetGraphemeByName(name))) << name;
}

// A session without a cache finds nothing, and so does a cache without patterns.
TEST(OpenBoundRecognizer, NothingWithoutCacheOrPatterns)
{
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    EXPECT_TRUE(Search(font, "rn", 12).ends.empty());
    Mrw::CPtr<CCache> cache = CCache::CreateCache();
    CCacheScope scope(cache.Get());
    EXPECT_TRUE(Search(font, "rn", 12).ends.empty());
}

}  // namespace
