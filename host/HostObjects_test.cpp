// The host's page and result objects as the module drives them: image streams, regions, and
// result objects made by name and read back.
#include "host/HostImageSource.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstring>
#include <random>

#include "host/HostBlock.h"
#include "host/HostParams.h"
#include "host/HostRegion.h"
#include "host/HostTextResults.h"
#include "host/PageRecognition.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

// Collects the stream; checks nothing but the chunk sizes.
struct CCollector : IRecognizerImageCallback {
    std::vector<unsigned char> bytes;
    int largest = 0;
    void AddImageData(const void* data, int n) override {
        ASSERT_GT(n, 0);
        largest = std::max(largest, n);
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// A page of random ink, gray with its Leptonica threshold as the bilevel image.
CPageImage RandomPage(int w, int h, bool gray) {
    std::mt19937 random(7);
    CPixPtr g(pixCreate(w, h, 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixSetPixel(g.get(), x, y, random() % 3 == 0 ? random() % 100 : 255);
    CPixPtr bits(pixThresholdToBinary(g.get(), 128));
    return CPageImage::FromPix(std::move(bits), gray ? std::move(g) : CPixPtr(), 300);
}

// The bilevel stream decoded back into black pixels, row by row of the region.
std::vector<std::vector<bool>> DecodeRuns(const std::vector<unsigned char>& bytes, int width) {
    std::vector<std::vector<bool>> rows(1, std::vector<bool>(width));
    EXPECT_EQ(bytes.size() % 4, 0u);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, &bytes[i], 4);
        if (w == 0xFFFF7FFF) {
            rows.emplace_back(width);
            continue;
        }
        const int start = int(w & 0xFFFF), end = int(w >> 16);
        EXPECT_TRUE(start < end && end <= width) << start << " " << end;
        for (int x = start; x < end && x < width; ++x) rows.back()[x] = true;
    }
    rows.pop_back();  // after the last terminator
    return rows;
}

TEST(HostImageSource, EveryChunkSizeStreamsTheSamePixels) {
    for (const bool gray : {false, true}) {
        SCOPED_TRACE(gray ? "gray" : "bilevel");
        const CPageImage page = RandomPage(61, 23, gray);
        // A region reaching beyond the page's left, right and bottom: outside is white.
        const CHostRegion region(Mrw::CRect(-5, 3, 70, 30));
        std::vector<unsigned char> first;
        for (const int chunk : {1, 3, 4, 4096}) {
            SCOPED_TRACE(chunk);
            CHostImageSource source(page, chunk);
            CCollector c;
            EXPECT_EQ(source.Read(region, c, gray, 1, 0xFEFEFE), 0);
            EXPECT_LE(c.largest, chunk);
            if (first.empty()) first = c.bytes;
            EXPECT_EQ(c.bytes, first);
        }
        const Mrw::CRect r = region.GetRect();
        if (gray) {
            ASSERT_EQ(first.size(), std::size_t(r.Width() * r.Height()));
        } else {
            const auto rows = DecodeRuns(first, r.Width());
            ASSERT_EQ(int(rows.size()), r.Height());
        }
        const auto rows = gray ? std::vector<std::vector<bool>>() : DecodeRuns(first, r.Width());
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const bool on = x >= 0 && x < page.Width() && y < page.Height();
                l_uint32 v = 255, b = 0;
                if (on) {
                    pixGetPixel(gray ? page.Gray() : page.Bits(), x, y, gray ? &v : &b);
                }
                if (gray)
                    // Ink darkness: the luminance inverted, paper (and off the page) 0.
                    ASSERT_EQ(first[std::size_t((y - r.top) * r.Width() + (x - r.left))], on ? 255 - v : 0) << x << "," << y;
                else
                    ASSERT_EQ(rows[y - r.top][x - r.left], on && b == 1) << x << "," << y;
            }
    }
}

// The region's rectangles against a plain pixel mask of the same operations.
TEST(HostRegion, CutsAndUnionsMatchAPixelMask) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        CHostRegion region(Mrw::CRect(0, 0, 40, 30));
        bool mask[40][30] = {};
        for (auto& col : mask)
            for (bool& p : col) p = true;
        for (int step = 0; step < 6; ++step) {
            const int l = int(random() % 45) - 3, t = int(random() % 35) - 3;
            const Mrw::CRect r(l, t, l + int(random() % 20), t + int(random() % 20));
            const bool cut = random() % 2;
            if (cut) region.CutRect(r);
            else region.AddRectangle(r);
            for (int x = std::max(0, r.left); x < std::min(40, r.right); ++x)
                for (int y = std::max(0, r.top); y < std::min(30, r.bottom); ++y) mask[x][y] = !cut;
            // Unions may reach beyond the first rectangle; the mask covers that part of the plane only.
            region.CutRect(Mrw::CRect(-100, -100, 0, 100));
            region.CutRect(Mrw::CRect(40, -100, 100, 100));
            region.CutRect(Mrw::CRect(-100, -100, 100, 0));
            region.CutRect(Mrw::CRect(-100, 30, 100, 100));
        }
        Mrw::CRect box;
        int area = 0, masked = 0;
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 30; ++y)
                if (mask[x][y]) ++masked, box.UnionRect(box, Mrw::CRect(x, y, x + 1, y + 1));
        for (const Mrw::CRect& r : region.Rectangles()) {
            ASSERT_FALSE(r.IsRectEmpty());
            area += r.Width() * r.Height();
            for (int x = r.left; x < r.right; ++x)
                for (int y = r.top; y < r.bottom; ++y) ASSERT_TRUE(mask[x][y]);
        }
        EXPECT_EQ(area, masked);  // with every rectangle inside the mask: disjoint and complete
        EXPECT_EQ(region.GetRect(), box);
        EXPECT_EQ(region.IsEmpty(), masked == 0);
        const auto copy = region.Clone();
        EXPECT_EQ(copy->GetRect(), box);
    }
}

// The host's classes as the module finds them: by name, filled, read back.
class HostClassesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterHostClasses(); }
};

TEST_F(HostClassesTest, ResultWordsReadBackInPageCoordinates) {
    const CPageImage page = RandomPage(200, 100, false);
    SLayoutBlock layout;
    layout.box = Mrw::CRect(10, 5, 190, 95);
    for (int k = 0; k < 2; ++k) {
        SLayoutLine l;
        l.box = Mrw::CRect(12, 10 + 40 * k, 180, 40 + 40 * k);
        l.top = l.box.top, l.base = 35 + 40 * k, l.upper = l.box.top - 2, l.lower = l.box.bottom + 2;
        l.left = l.box.left, l.right = l.box.right;
        layout.lines.push_back(l);
    }
    Mrw::CPtr<IRecognizerImageSource> source(new CHostImageSource(page));
    Mrw::CPtr<CHostBlock> block(new CHostBlock(layout, 1, source));
    EXPECT_EQ(block->GetLines()->GetCount(), 2);
    EXPECT_EQ(block->GetLines()->GetAt(1)->B(), 75);
    EXPECT_EQ(block->GetLines()->GetAt(0)->GetFlags(), 0u);
    EXPECT_EQ(block->GetLines()->GetAt(1)->GetFlags(), 1u);  // the block's text ends there
    EXPECT_EQ(block->GetRegions()->Create()->GetRect(), layout.box);

    // What the module does for the first host line: a line, a word inserted before an older one.
    auto lines = block->GetText()->GetLines();
    auto line = Mrw::DoCreateObject<IRecognizerTextLine>(u"RecognizerTextLine"_us);
    lines->InsertAt(line, lines->GetCount());
    auto makeWord = [&](const char16_t* text, int left) {
        auto word = Mrw::DoCreateObject<IRecognizerTextWord>(u"RecognizerTextWord"_us);
        auto variant = Mrw::DoCreateObject<IRecognizerTextWordVariant>(u"RecognizerTextWordVariant"_us);
        auto readings = Mrw::DoCreateObject<ICharacterRecognitionVariants>(u"CharacterRecognitionVariants"_us);
        CRecognitionVariantEntry entry;
        entry.text = Mrw::CUnicodeString(text);
        readings->InsertAt(entry, 0);
        for (int i = 0; text[i]; ++i) {
            CRecognizerCharacter c;
            c.character = text[i];
            c.left = left + 10 * i, c.top = 12, c.right = left + 10 * i + 8, c.bottom = 35;
            c.variants = readings;
            c.readingIndex = 0;
            variant->GetCharacters()->SetCharacter(i, c);
        }
        variant->SetFlags(0, RWF_SPACE_FOLLOWS);
        EXPECT_EQ(variant->GetFlags(), RWF_SPACE_FOLLOWS);
        word->GetVariants()->InsertAt(variant, word->GetVariants()->GetCount());
        return word;
    };
    line->GetWords()->InsertAt(makeWord(u"world", 80), 0);
    line->GetWords()->InsertAt(makeWord(u"hello", 20), 0);
    line->GetWords()->InsertAt(Mrw::DoCreateObject<IRecognizerTextWord>(u"RecognizerTextWord"_us), 2);  // no variant
    block->GetText()->SetState(2);

    const STextBlock text = ReadBlockText(*block, layout);
    EXPECT_EQ(text.box, layout.box);
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0].box, layout.lines[0].box);
    EXPECT_EQ(text.lines[0].base, 35);
    ASSERT_EQ(text.lines[0].words.size(), 2u);
    EXPECT_EQ(text.lines[0].words[0].text, u"hello");
    EXPECT_EQ(text.lines[0].words[0].box, Mrw::CRect(20, 12, 68, 35));
    EXPECT_EQ(text.lines[0].words[1].text, u"world");
    EXPECT_EQ(text.lines[0].words[1].box, Mrw::CRect(80, 12, 128, 35));

    // A character list is set in order; a gap is the module's fault, not a crash.
    auto variant = Mrw::DoCreateObject<IRecognizerTextWordVariant>(u"RecognizerTextWordVariant"_us);
    EXPECT_THROW(variant->GetCharacters()->SetCharacter(1, CRecognizerCharacter()), Mrw::CInternalError);
    auto region = Mrw::DoCreateObject<IRegion>(u"Region"_us);
    region->AddRect(Mrw::CRect(1, 2, 3, 4));
    region->AddRect(Mrw::CRect(5, 6, 7, 8));
    EXPECT_EQ(region->GetRect(), Mrw::CRect(1, 2, 7, 8));
}

}  // namespace

namespace {

// The real session and page driver over the sample page: a report after every line, and a
// page the host stops is reported as not finished.
TEST(PageRecognition, ProgressAfterEveryLineAndStopping) {
    // The road without trained files: every line is read (to no characters) and reported.
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    const CPageImage page = CPageImage::Load(std::string(LUMEN_HOST_TESTDATA) + "/page.tif", 0);
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    std::size_t lines = 0;
    for (const auto& b : layout.blocks) lines += b.lines.size();
    ASSERT_EQ(lines, 11u);

    std::vector<int> percents;
    const SRecognitionResult done = RecognizePageImage(page, layout, {}, [&](int p) {
        percents.push_back(p);
        return true;
    });
    EXPECT_TRUE(done.completed);
    EXPECT_EQ(done.text.blocks.size(), 2u);
    EXPECT_GE(percents.size(), lines);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    for (int p : percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;

    int calls = 0;
    const SRecognitionResult stopped = RecognizePageImage(page, layout, {}, [&](int) { return ++calls < 3; });
    EXPECT_FALSE(stopped.completed);
    EXPECT_EQ(calls, 3);
}

}  // namespace
