#include "lumen/LineFrag/Cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"
#include "lumen/LineFrag/TrainingImagesFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "platform/Marrow/Exception.h"

namespace {

using CachePatternTest::BlockImage;
using CachePatternTest::Candidate;

CCachePatternKey Key(int grapheme, int style = 2) {
    CCachePatternKey key;
    key.grapheme = grapheme;
    key.name = std::u16string(1, char16_t(grapheme));
    key.styleFlags = style;
    return key;
}

std::vector<std::string> Glyph(unsigned seed, int width = 9, int height = 14) {
    std::mt19937 rng(seed);
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (auto& row : rows)
        for (auto& ch : row) ch = rng() % 2 ? '#' : '.';
    return rows;
}

CGraphemeSet All() {
    CGraphemeSet set;
    for (int g = 1; g < 600; ++g) set.Add(g);
    return set;
}

// Everything the cache holds that undo must restore, in list order.
using Snapshot = std::vector<std::tuple<int, int, bool, int, std::vector<int16_t>, std::u16string>>;
std::pair<Snapshot, std::vector<int32_t>> Take(const CCache& cache) {
    Snapshot s;
    for (const CCachePattern* p : cache.Patterns()) {
        s.emplace_back(p->id, p->weight, p->stored, p->sampleWeight, p->map, p->key.name);
    }
    return {s, cache.Scales()};
}

}  // namespace

TEST(UserPatternCache, ModifiedBitFollowsStepsAndAttributes) {
    auto cache = CCache::CreateCache();
    EXPECT_EQ(cache->GetAttributes(), 0);
    EXPECT_FALSE(cache->HasPatterns());
    cache->Learn(Key('a'), Candidate(Glyph(1), 11), nullptr, 0, 255);
    EXPECT_EQ(cache->GetAttributes(), 1);
    EXPECT_EQ(cache->GetState() & 1u, 1u);
    cache->SetAttributes(1, 0);
    EXPECT_EQ(cache->GetAttributes(), 0);
    cache->SetAttributes(0, 1);
    EXPECT_EQ(cache->GetAttributes(), 1);
    cache->ClearModified();
    EXPECT_EQ(cache->GetAttributes(), 0);
    // Patterns but none stored: none in use.
    EXPECT_TRUE(cache->HasPatterns());
    EXPECT_FALSE(cache->HasUsedPatternOfTextType(0));
    cache->Learn(Key('b'), Candidate(Glyph(2), 11), nullptr, 2, 255);
    EXPECT_TRUE(cache->HasUsedPatternOfTextType(0));
}

TEST(UserPatternCache, LearnedGlyphIsRecognizedAndPromoted) {
    auto cache = CCache::CreateCache();
    const CMetricImage a = Candidate(Glyph(1), 11), b = Candidate(Glyph(2), 11);
    cache->Learn(Key('a'), a, nullptr, 1, 255);
    cache->Learn(Key('b'), b, nullptr, 1, 255);
    ASSERT_EQ(cache->PatternCount(), 2);
    EXPECT_EQ(cache->Patterns().GetHead()->key.grapheme, 'b');
    std::vector<CRecVariant> variants(1);
    const int best = cache->RecognizeWithCache(variants, a, All(), 0);
    ASSERT_EQ(best, 1);
    EXPECT_EQ(variants[1].grapheme, 'a');
    EXPECT_EQ(variants[1].flags, 0x41u);
    EXPECT_EQ(variants[1].c[1], 0);
    EXPECT_EQ(variants[1].weight, 50 * 55 / 100);
    EXPECT_EQ(variants[1].f, 255);
    EXPECT_EQ(CacheMatchInfoOf(variants[1]).offsetX, cache->Patterns().GetTail()->xMargin);
    // Weight 50 is not enough to promote; learning the same image again reinforces it.
    EXPECT_EQ(cache->Patterns().GetHead()->key.grapheme, 'b');
    cache->Learn(Key('a'), a, &variants[1], 1, 100);
    ASSERT_EQ(cache->PatternCount(), 2);
    const CCachePattern* pa = cache->Patterns().GetTail();
    EXPECT_EQ(pa->weight, 100);
    EXPECT_EQ(pa->sampleWeight, 8);
    EXPECT_EQ(pa->graySum, 100);
    variants.clear();
    const int again = cache->RecognizeWithCache(variants, a, All(), 0);
    ASSERT_GE(again, 0);
    EXPECT_EQ(variants[size_t(again)].grapheme, 'a');
    EXPECT_EQ(cache->Patterns().GetHead()->key.grapheme, 'a');
    // A grapheme outside the allowed set, or another image class, is not compared.
    CGraphemeSet onlyB;
    onlyB.Add('b');
    variants.clear();
    cache->RecognizeWithCache(variants, a, onlyB, 0);
    for (const CRecVariant& v : variants) EXPECT_EQ(v.grapheme, 'b');
    variants.clear();
    EXPECT_EQ(cache->RecognizeWithCache(variants, a, All(), 1), -1);
}

TEST(UserPatternCache, QualityTable) {
    const std::pair<int, int> cases[] = {{-5, 55}, {0, 55}, {35, 55}, {52, 53}, {70, 50},
                                         {75, 48}, {120, 43}, {165, 35}, {185, 5}, {190, 0},
                                         {1095, -1000}, {2000, -2000}, {5000, -2000}};
    for (auto [d, q] : cases) EXPECT_EQ(CacheVariantQuality(d), q) << d;
}

TEST(UserPatternCache, ReinforcementAndContradiction) {
    auto cache = CCache::CreateCache();
    const CMetricImage a = Candidate(Glyph(3), 11);
    cache->Learn(Key('a'), a, nullptr, 2, 255);
    CCachePattern* p = cache->Patterns().GetHead();
    std::vector<CRecVariant> variants;
    ASSERT_EQ(cache->RecognizeWithCache(variants, a, All(), 0), 0);
    // A variant at distance 20 is not reinforced: the match search takes the sample instead.
    CRecVariant far = variants[0];
    far.c[1] = 20;
    cache->Learn(Key('x'), a, &far, 2, 255);
    EXPECT_EQ(p->weight, 100);
    ASSERT_EQ(cache->PatternCount(), 2);
    // Contradicting a stored pattern lowers it to 25 and no further.
    for (int i = 0; i < 5; ++i) cache->Learn(Key('y'), a, &variants[0], 2, 255);
    EXPECT_EQ(p->weight, 25);
    EXPECT_NE(cache->FindPatternById(p->id), nullptr);
    // An unstored pattern that keeps being contradicted goes.
    cache->Learn(Key('c'), Candidate(Glyph(4), 11), nullptr, 0, 255);
    const int id = cache->Patterns().GetHead()->id;
    variants.clear();
    cache->RecognizeWithCache(variants, Candidate(Glyph(4), 11), All(), 0);
    cache->Learn(Key('z'), Candidate(Glyph(4), 11), &variants[0], 0, 255);
    cache->Learn(Key('z'), Candidate(Glyph(4), 11), &variants[0], 0, 255);
    EXPECT_EQ(cache->FindPatternById(id), nullptr);
    EXPECT_THROW(cache->Learn(Key('a'), a, nullptr, 3, 255), Mrw::CInternalError);
}

TEST(UserPatternCache, EvictionLimits) {
    const CMetricImage glyph = Candidate(BlockImage(5, 5), 5);
    const struct {
        int weight;
        int held;
    } cases[] = {{150, 201}, {149, 401}};
    for (const auto& c : cases) {
        auto cache = CCache::CreateCache();
        for (int i = 0; i < 450; ++i) cache->AddNewPattern(Key(100 + i), glyph, nullptr, 255)->weight = c.weight;
        EXPECT_EQ(cache->PatternCount(), c.held) << c.weight;
        // The eviction takes from the tail end.
        EXPECT_NE(cache->Patterns().GetTail()->key.grapheme, 100);
    }
    // A 5 x 5 glyph has a map of 11 rows of 14 sums.
    {
        auto cache = CCache::CreateCache();
        cache->AddNewPattern(Key(1), glyph, nullptr, 255);
        EXPECT_EQ(cache->MemorySize(), 14 * 11 * 2);
    }
    // Stored patterns are never evicted, however weak and old; they do not count to the limits.
    auto cache = CCache::CreateCache();
    std::vector<int> storedIds;
    for (int i = 0; i < 10; ++i) {
        CCachePattern* p = cache->AddNewPattern(Key(50 + i), glyph, nullptr, 255);
        p->stored = true;
        storedIds.push_back(p->id);
    }
    for (int i = 0; i < 300; ++i) cache->AddNewPattern(Key(100 + i), glyph, nullptr, 255)->weight = 150;
    EXPECT_EQ(cache->PatternCount(), 10 + 201);
    for (int id : storedIds) EXPECT_NE(cache->FindPatternById(id), nullptr);
    auto full = CCache::CreateCache();
    for (int i = 0; i < 210; ++i) full->AddNewPattern(Key(100 + i), glyph, nullptr, 255)->stored = true;
    EXPECT_EQ(full->PatternCount(), 210);
}

TEST(UserPatternCache, RollbackRestoresEveryChangeKind) {
    auto cache = CCache::CreateCache();
    cache->Learn(Key('a'), Candidate(Glyph(5), 11), nullptr, 2, 255);
    cache->Learn(Key('b'), Candidate(Glyph(6), 11), nullptr, 2, 255);
    cache->AddScale(300);
    const auto before = Take(*cache);
    EXPECT_FALSE(cache->SetUndoRecording(true));
    const int32_t start = cache->CurrentStep();
    cache->Learn(Key('c'), Candidate(Glyph(7), 11), nullptr, 2, 255);       // added
    cache->Learn(Key('a'), Candidate(Glyph(5), 11), nullptr, 1, 255);       // changed, moved
    cache->MoveToFront(cache->FindPatternById(cache->Patterns().GetTail()->id));
    cache->DeletePattern(cache->Patterns().GetHead()->GetNext());           // deleted
    cache->AddScale(600);
    cache->RemoveScale(300);
    CCachePattern* p = cache->Patterns().GetHead();
    cache->ModifyPattern(*p);
    p->key.name = u"renamed";
    EXPECT_NE(Take(*cache), before);
    cache->Rollback(start);
    EXPECT_EQ(Take(*cache), before);
    EXPECT_EQ(cache->CurrentStep(), start);
    EXPECT_TRUE(cache->SetUndoRecording(false));
    // A rollback to a step with nothing recorded since is an internal error.
    cache->AddScale(900);
    EXPECT_THROW(cache->Rollback(start), Mrw::CInternalError);
}

TEST(UserPatternCache, ScaleList) {
    auto cache = CCache::CreateCache();
    EXPECT_FALSE(cache->IsScaleAllowed(300));
    const struct {
        int listed;
        bool allowed;
    } cases[] = {{310, true}, {285, true}, {316, false}, {284, false}, {-1, true}};
    for (const auto& c : cases) {
        auto one = CCache::CreateCache();
        one->AddScale(c.listed);
        EXPECT_EQ(one->IsScaleAllowed(300), c.allowed) << c.listed;
    }
    cache->AddScale(-1);
    cache->AddScale(200);
    EXPECT_EQ(cache->Scales(), (std::vector<int32_t>{-1}));
    EXPECT_THROW(cache->AddScale(0), Mrw::CInternalError);
    EXPECT_THROW(cache->RemoveScale(200), Mrw::CInternalError);
    EXPECT_THROW(cache->IsScaleAllowed(0), Mrw::CInternalError);
}

TEST(UserPatternCache, IdsAreUniqueAmongLiveCaches) {
    auto first = CCache::CreateCache();
    auto second = CCache::CreateCache();
    const CMetricImage glyph = Candidate(Glyph(8), 11);
    const int a = first->AddNewPattern(Key('a'), glyph, nullptr, 255)->id;
    const int b = second->AddNewPattern(Key('a'), glyph, nullptr, 255)->id;
    EXPECT_NE(a, b);
}

namespace {

using namespace TrainingImagesTest;

}  // namespace

TEST(UserPatternCache, AddPatternsKeysAndScales) {
    auto cache = CCache::CreateCache();
    CTrainingImages images;
    for (int h : {10, 30, 70, 130})
        images.items.emplace_back(new CRenderedTrainingImage(BlockImage(h / 2 + 1, h), h - 2));
    cache->AddPatterns(&images, Mrw::CUnicodeString(u"a"), USER_PATTERN_BOLD | USER_PATTERN_SUPERSCRIPT);
    // Below 15 rows twice the size, from 60 rows halved until below 60: each picture is learned
    // at the height its scale gives.
    const int heights[] = {20, 30, 35, 32};
    for (size_t i = 0; i < 4; ++i) {
        auto one = CCache::CreateCache();
        CTrainingImages single;
        single.items.push_back(images.items[i]);
        one->AddPatterns(&single, Mrw::CUnicodeString(u"a"), 0);
        ASSERT_EQ(one->PatternCount(), 1) << i;
        EXPECT_EQ(one->Patterns().GetHead()->sourceHeight, heights[i]) << i;
    }
    ASSERT_GE(cache->PatternCount(), 1);
    for (const CCachePattern* p : cache->Patterns()) {
        EXPECT_EQ(p->key.grapheme, GetGraphemeByName("a"));
        EXPECT_EQ(p->key.position, 2);
        EXPECT_EQ(p->key.styleFlags, 1);
        EXPECT_TRUE(p->stored);
    }
    // A name no grapheme nor user grapheme can take is kept under "UNKNOWN".
    auto other = CCache::CreateCache();
    other->AddPatterns(&images, Mrw::CUnicodeString(u"a\x01"), USER_PATTERN_ITALIC);
    ASSERT_GE(other->PatternCount(), 1);
    EXPECT_EQ(other->Patterns().GetHead()->key.grapheme, GetGraphemeByName("UNKNOWN"));
    EXPECT_EQ(other->Patterns().GetHead()->key.name, u"a\x01");
    EXPECT_EQ(other->Patterns().GetHead()->key.styleFlags, 2 | 4);
    EXPECT_THROW(other->AddPatterns(&images, Mrw::CUnicodeString(u"a"), USER_PATTERN_SUBSCRIPT | USER_PATTERN_SUPERSCRIPT),
                 Mrw::CInternalError);
}

// Cleaning floods the picture twice by a pixel: a bar broken every third row is taught whole,
// a row and a column larger per flood, its base line moved down with its ink.
TEST(UserPatternCache, AddPatternsCleaningJoinsABrokenGlyph) {
    std::vector<std::string> rows;
    for (int y = 0; y < 17; ++y) rows.push_back(y % 3 == 2 ? "......" : "######");
    CTrainingImages images;
    images.items.emplace_back(new CRenderedTrainingImage(CachePatternTest::ImageFromRows(rows), 15));
    auto cleaned = CCache::CreateCache(), plain = CCache::CreateCache();
    cleaned->AddPatterns(&images, Mrw::CUnicodeString(u"I"), USER_PATTERN_CLEAN_IMAGE);
    plain->AddPatterns(&images, Mrw::CUnicodeString(u"I"), 0);
    const CCachePattern& p = *cleaned->Patterns().GetHead();
    EXPECT_EQ(std::tie(p.sourceWidth, p.sourceHeight, p.sourceBaseLine), std::make_tuple(8, 19, 17));
    EXPECT_EQ(plain->Patterns().GetHead()->sourceHeight, 17);
    // The solid bar the flooding makes is the cleaned pattern exactly, far from the plain one.
    CGraphemeSet all = All();
    std::vector<CRecVariant> variants;
    const int best = cleaned->RecognizeWithCache(variants, Candidate(BlockImage(8, 19), 17), all, 0);
    ASSERT_GE(best, 0);
    EXPECT_EQ(variants[size_t(best)].c[1], 0);
    variants.clear();
    const int other = plain->RecognizeWithCache(variants, Candidate(BlockImage(6, 17), 15), all, 0);
    EXPECT_TRUE(other < 0 || variants[size_t(other)].c[1] > 100);
}

// Patterns taught from clean renderings at 12 pt name noisy renderings of the same glyphs at
// and near that size.
TEST(UserPatternCache, TaughtFontsNameRenderingsAtOtherSizes) {
    const std::string glyphs = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
    LumenRender::CRenderer renderer;
    auto cache = CCache::CreateCache();
    for (const char* font : fonts)
        for (char c : glyphs) {
            const CMetricImage g = RenderGlyph(renderer, font, 12, c, 0, 0);
            CTrainingImages images;
            images.items.emplace_back(new CRenderedTrainingImage(g.GetImage(), g.GetBaseLine()));
            cache->AddPatterns(&images, Mrw::CUnicodeString(std::u16string(1, char16_t(c)).c_str()), 0);
        }
    CGraphemeSet all;
    for (char c : glyphs) all.Add(GetGraphemeByName(std::string(1, c).c_str()));
    // The patterns keep the size they were taught at. Within the scale list's tolerance of a
    // twentieth the size distance and the match search absorb the difference; a point larger
    // or smaller (a twelfth) is beyond them: about a third is named at 11 and 13 pt, as a
    // document's other font size is not its taught one.
    const struct {
        double size;
        int percent;
    } cases[] = {{12, 95}, {11.5, 90}, {12.5, 90}};
    for (const auto& c : cases) {
        int right = 0, total = 0;
        std::string wrong;
        uint64_t seed = 1;
        for (const char* font : fonts)
            for (uint64_t pass = 0; pass < 2; ++pass)
                for (char ch : glyphs) {
                    const CMetricImage g = RenderGlyph(renderer, font, c.size, ch, 30, seed++);
                    std::vector<CRecVariant> variants;
                    const int best = cache->RecognizeWithCache(variants, g, all, 0);
                    ++total;
                    if (best >= 0 && variants[size_t(best)].grapheme == GetGraphemeByName(std::string(1, ch).c_str())) {
                        ++right;
                    } else {
                        wrong += ch;
                    }
                }
        std::printf("at %.1f pt the cache names %d of %d noisy renderings (wrong: %s)\n", c.size, right, total,
                    wrong.c_str());
        EXPECT_GE(right * 100, total * c.percent) << c.size << " pt: " << wrong;
    }
}
