#include "lumen/LineFrag/SimilarImagesFinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"
#include "lumen/LineFrag/TrainingImagesFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace TrainingImagesTest;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Mrw::CPtr<CRenderedTrainingImage> Glyph(LumenRender::CRenderer& renderer, double size, char c, double noise = 0,
                                        uint64_t seed = 0) {
    const CMetricImage g = RenderGlyph(renderer, kDejaVu, size, c, noise, seed);
    return Mrw::CPtr<CRenderedTrainingImage>(new CRenderedTrainingImage(g.GetImage(), g.GetBaseLine()));
}

std::vector<int32_t> Find(ITrainingImage& sample, ITrainingImages& images, std::vector<int32_t> before = {}) {
    Mrw::CArray<int32_t> result;
    for (int32_t v : before) result.Add(v);
    CSimilarImagesFinder finder;
    finder.FindSimilarImages(&sample, &images, result);
    std::vector<int32_t> out;
    for (int i = 0; i < result.GetSize(); ++i) out.push_back(result[i]);
    return out;
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    } catch (const Mrw::CInternalError&) {
        return "internal";
    }
    return "";
}

}  // namespace

TEST(SimilarImagesFinder, SameLetterAcceptedOthersRefusedHighestIndexFirst) {
    LumenRender::CRenderer renderer;
    for (double size : {10.0, 11.0, 12.0, 13.0, 14.0}) {
        const auto sample = Glyph(renderer, size, 'a');
        CTrainingImages images;
        images.items.push_back(Glyph(renderer, size, 'x'));
        images.items.push_back(Glyph(renderer, size, 'a', 30, 5));
        images.items.push_back(Glyph(renderer, size, 'e'));
        images.items.push_back(Glyph(renderer, size, 'a', 45, 9));
        images.items.push_back(Glyph(renderer, size, 'o'));
        EXPECT_EQ(Find(*sample, images), (std::vector<int32_t>{3, 1})) << size;
        EXPECT_EQ(Find(*Glyph(renderer, size, 'T'), images), std::vector<int32_t>{}) << size;
    }
}

TEST(SimilarImagesFinder, AnEmptyCollectionLeavesTheResult) {
    LumenRender::CRenderer renderer;
    const auto sample = Glyph(renderer, 12, 'a');
    CTrainingImages none;
    EXPECT_EQ(Find(*sample, none, {7, 3}), (std::vector<int32_t>{7, 3}));
    CTrainingImages one;
    one.items.push_back(Glyph(renderer, 12, 'a'));
    EXPECT_EQ(Find(*sample, one, {7}), (std::vector<int32_t>{7, 0}));
}

// Each image alone is accepted exactly when a cache taught the sample reads it with weight 30
// or more; heavy noise puts the renderings on both sides.
TEST(SimilarImagesFinder, AcceptsWhatTheSamplesCacheReadsWithWeightThirty) {
    LumenRender::CRenderer renderer;
    const auto sample = Glyph(renderer, 12, 'a');
    auto reference = CCache::CreateCache();
    CCachePatternKey key;
    key.grapheme = GetGraphemeByName("UNKNOWN");
    reference->Learn(key, MeasureTrainingImage(*sample, 0), nullptr, 2, 255);
    CGraphemeSet unknown;
    unknown.Clear();
    unknown.Add(key.grapheme);
    int accepted = 0, refused = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        for (double noise : {60.0, 80.0, 100.0, 120.0}) {
            CTrainingImages one;
            one.items.push_back(Glyph(renderer, 12, 'a', noise, seed));
            std::vector<CRecVariant> variants;
            const int best = reference->RecognizeWithCache(variants, MeasureTrainingImage(*one.items[0], 0), unknown, 0);
            const int weight = best < 0 ? -1 : variants[size_t(best)].weight;
            const bool want = weight >= 30;
            EXPECT_EQ(Find(*sample, one).size(), want ? 1u : 0u) << noise << " seed " << seed << " weight " << weight;
            (want ? accepted : refused) += 1;
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(SimilarImagesFinder, BadTrainingImagesAreTheImageError) {
    struct Lying : CRenderedTrainingImage {
        Lying(CRLEImage image, int w, int h, int ascent)
            : CRenderedTrainingImage(std::move(image), ascent), w(w), h(h) {}
        int GetWidth() const override { return w; }
        int GetHeight() const override { return h; }
        int w, h;
    };
    const CRLEImage block = CachePatternTest::BlockImage(8, 12);
    const Mrw::CPtr<CRenderedTrainingImage> good(new CRenderedTrainingImage(block, 10));
    struct Case {
        const char* what;
        int w, h, ascent;
    };
    for (const Case c : {Case{"wider than stated", 7, 12, 10}, Case{"zero width", 0, 12, 10},
                         Case{"too high", 8, 40000, 10}, Case{"ascent below", 8, 12, 13},
                         Case{"ascent above", 8, 12, -1}}) {
        const Mrw::CPtr<CRenderedTrainingImage> bad(new Lying(block, c.w, c.h, c.ascent));
        CTrainingImages images;
        images.items.push_back(bad);
        EXPECT_EQ(ErrorOf([&] { Find(*good, images); }), "ERR_LU_BAD_RLE_IMAGE") << c.what;
        EXPECT_EQ(ErrorOf([&] { Find(*bad, images); }), "ERR_LU_BAD_RLE_IMAGE") << c.what;
        auto cache = CCache::CreateCache();
        EXPECT_EQ(ErrorOf([&] { cache->AddPatterns(&images, Mrw::CUnicodeString(u"a"), 0); }), "ERR_LU_BAD_RLE_IMAGE")
            << c.what;
    }
}
