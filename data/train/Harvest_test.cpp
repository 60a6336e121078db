// Variants of the training lines: parsed from their short form, rendered in turn for every
// line, heavier or lighter as asked, the same for the same seed, and part of the inputs' hash.
#include <gtest/gtest.h>

#include <functional>

#include "data/render/RenderErrors.h"
#include "data/train/Harvest.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

std::string ErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    }
    return "no error";
}

long Ink(const std::vector<SSample>& samples, size_t from, size_t to) {
    long black = 0;
    for (size_t i = from; i < to; ++i)
        for (uint8_t v : samples[i].bits) black += __builtin_popcount(v);
    return black;
}

TEST(HarvestVariants, ParseTheShortForm) {
    struct {
        const char* text;
        SHarvestVariant want;
    } good[] = {
        {"clean", {}},
        {"embolden=-0.01", {-0.01, 0, 0, 0}},
        {"blur=0.8/jitter=40", {0, 0.8, 40, 0}},
        {"noise=12/embolden=0.02", {0.02, 0, 0, 12}},
    };
    for (const auto& c : good) EXPECT_EQ(ParseHarvestVariant(c.text), c.want) << c.text;
    for (const char* bad : {"", "bold=1", "blur", "blur=", "blur=x", "blur=1/", "embolden=0.01em", "=1", "nan"})
        EXPECT_EQ(ErrorId([&] { ParseHarvestVariant(bad); }), "ERR_RENDER_BAD_PARAMETER") << bad;
}

TEST(HarvestVariants, EachLineIsRenderedOnceForEachVariantInTurn) {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    const SHarvestJob job = MakeJobs(lock, {"LiberationSerif-Regular.ttf"}, {11}).at(0);
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    options.lines = 1;
    SHarvestCounts counts;
    const std::vector<SSample> plain = HarvestJob(job, options, counts);
    ASSERT_GT(plain.size(), 20u);

    options.variants = {SHarvestVariant(), ParseHarvestVariant("embolden=0.012"),
                        ParseHarvestVariant("embolden=-0.006"), ParseHarvestVariant("blur=0.8/jitter=40/noise=8")};
    const std::vector<SSample> all = HarvestJob(job, options, counts);
    const size_t n = plain.size();
    ASSERT_GE(all.size(), 3 * n);
    // The clean variant gives the plain harvest's samples, byte for byte.
    SSampleSet a, b;
    a.samples = plain;
    b.samples.assign(all.begin(), all.begin() + ptrdiff_t(n));
    EXPECT_EQ(EncodeSampleSet(a), EncodeSampleSet(b));
    // Heavier and lighter strokes, the same glyphs.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(all[n + i].grapheme, plain[i].grapheme) << i;
        EXPECT_EQ(all[2 * n + i].grapheme, plain[i].grapheme) << i;
    }
    const long ink = Ink(plain, 0, n);
    EXPECT_GT(Ink(all, n, 2 * n), ink * 11 / 10);
    EXPECT_LT(Ink(all, 2 * n, 3 * n), ink * 95 / 100);
    // The scan-like variant draws its threshold and noise from the seed: the same seed gives the
    // same samples, another seed others.
    SSampleSet again, other;
    again.samples = HarvestJob(job, options, counts);
    options.seed = 2;
    other.samples = HarvestJob(job, options, counts);
    SSampleSet first;
    first.samples = all;
    EXPECT_EQ(EncodeSampleSet(first), EncodeSampleSet(again));
    EXPECT_NE(EncodeSampleSet(first), EncodeSampleSet(other));

    // A value the renderer refuses is an error, not a line silently dropped.
    options.variants = {ParseHarvestVariant("embolden=0.5")};
    EXPECT_EQ(ErrorId([&] { HarvestJob(job, options, counts); }), "ERR_RENDER_BAD_PARAMETER");
}

TEST(HarvestVariants, VariantsAreInputsOfTheHash) {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    const auto jobs = MakeJobs(lock, {"LiberationSerif-Regular.ttf"}, {10, 12});
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    const uint64_t plain = HarvestInputsHash(jobs, lock, options);
    options.variants = {SHarvestVariant()};
    EXPECT_EQ(HarvestInputsHash(jobs, lock, options), plain);  // a clean list is the plain harvest
    options.variants.push_back(ParseHarvestVariant("embolden=0.01"));
    const uint64_t bold = HarvestInputsHash(jobs, lock, options);
    EXPECT_NE(bold, plain);
    options.variants.back() = ParseHarvestVariant("embolden=-0.01");
    EXPECT_NE(HarvestInputsHash(jobs, lock, options), bold);
}

}  // namespace
}  // namespace LumenTrain
