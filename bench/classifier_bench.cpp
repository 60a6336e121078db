// Raster classification of candidate character images against a base of 100 graphemes with
// 8 patterns each (16 x 16 grid): our raster base (prepared compare offsets with early exit at
// the checkpoints, then variants) against OpenCV's matchTemplate (TM_CCORR) of each image with
// every template of the same size.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <random>
#include <vector>

#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace {

constexpr int kRows = 16, kColumns = 16, kGraphemes = 100, kPatterns = 8, kImages = 64;

struct SRasterBench {
    std::unique_ptr<CRasterPatterns> base;
    std::vector<CRLEImage> fragments;
    std::vector<cv::Mat> templates;  // CV_32F, one per record, in the base's order
    std::vector<cv::Mat> images;     // CV_32F, 1 for black
};

// A grapheme's shape: a few strokes on the grid; its patterns are shifted, thickened copies.
std::vector<uint8_t> Shape(std::mt19937& rng, int variant, const std::vector<uint8_t>& seed) {
    std::vector<uint8_t> v(size_t(kRows * kColumns), 0);
    const int dx = int(variant % 3) - 1, dy = int(variant / 3 % 3) - 1;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool ink = sx >= 0 && sx < kColumns && sy >= 0 && sy < kRows && seed[size_t(sy * kColumns + sx)];
            // Values fall off away from the ink; a row's sum stays within 255.
            v[size_t(y * kColumns + x)] = uint8_t(ink ? 15 : rng() % 3);
        }
    return v;
}

const SRasterBench& Bench() {
    static SRasterBench s = [] {
        CGraphemeSet::InitAllocator();
        SRasterBench b;
        std::mt19937 rng(5);
        CRasterBaseContents contents;
        contents.params = {kRows, kColumns, 0, (1 << 3) | (1 << 7) | (1 << 11)};
        std::vector<int> graphemes;
        ForEachDefinedGrapheme(1, 32767, [&](int g) {
            if (int(graphemes.size()) < kGraphemes && !IsRasterPunctuation(g)) graphemes.push_back(g);
        });
        std::vector<std::vector<uint8_t>> seeds;
        for (int g : graphemes) {
            std::vector<uint8_t> seed(size_t(kRows * kColumns), 0);
            for (int stroke = 0; stroke < 3; ++stroke) {
                const bool vertical = rng() & 1;
                const int at = 2 + int(rng() % 12), from = int(rng() % 6), to = 10 + int(rng() % 6);
                for (int t = from; t < to; ++t)
                    for (int w = 0; w < 2; ++w) seed[size_t(vertical ? t * kColumns + at + w : (at + w) * kColumns + t)] = 1;
            }
            seeds.push_back(seed);
            for (int p = 0; p < kPatterns; ++p) {
                CRasterPatternSource src;
                src.grapheme = g;
                src.number = p;
                src.values = Shape(rng, p, seed);
                int total = 0;
                for (uint8_t v : src.values) total += v;
                // Distance 0 for a fragment over the whole ink, 1000 for none.
                src.scale = int32_t((1000LL << 20) / std::max(1, 2 * total));
                src.base = 0;
                // A checkpoint cuts a pattern whose ink so far is under a third of its share.
                src.thresholds.assign(kRows, 0);
                for (int r = 0; r < kRows; ++r) src.thresholds[size_t(r)] = int16_t(total * (r + 1) / kRows / 3);
                contents.patterns.push_back(src);
            }
        }
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumen_classifier_bench.pts";
        CRasterPatterns::Write(Mrw::CUnicodeString::FromUtf8(file.string()), contents);
        b.base = std::make_unique<CRasterPatterns>(u"Normal");
        b.base->Load(Mrw::CUnicodeString::FromUtf8(file.string()), static_cast<const CPatternList*>(nullptr));
        std::filesystem::remove(file);

        // The templates in the base's record order.
        const CRasterPatternArray& records = b.base->Patterns();
        for (int k = 0; k < records.Count(); ++k) {
            const uint8_t* rec = records.Record(k);
            cv::Mat t(kRows, kColumns, CV_32F);
            for (int r = 0; r < kRows; ++r) {
                const uint8_t* sums = rec + RasterRowOffset(b.base->Params(), r);
                for (int x = 0; x < kColumns; ++x) t.at<float>(r, x) = float(sums[x + 1] - sums[x]);
            }
            b.templates.push_back(t);
        }
        // Candidates: the seeds of some graphemes with a little noise.
        for (int i = 0; i < kImages; ++i) {
            const std::vector<uint8_t>& seed = seeds[size_t(i * 7 % kGraphemes)];
            std::vector<uint32_t> words;
            cv::Mat m(kRows, kColumns, CV_32F, cv::Scalar(0));
            for (int y = 0; y < kRows; ++y) {
                int x = 0;
                while (x < kColumns) {
                    const auto black = [&](int c) { return seed[size_t(y * kColumns + c)] != 0 || rng() % 40 == 0; };
                    if (!black(x)) {
                        ++x;
                        continue;
                    }
                    int e = x + 1;
                    while (e < kColumns && seed[size_t(y * kColumns + e)]) ++e;
                    words.push_back(MakeRLERun(x, e));
                    for (int c = x; c < e; ++c) m.at<float>(y, c) = 1.0f;
                    x = e + 1;
                }
                words.push_back(RLE_LINE_END);
            }
            b.fragments.push_back(CRLEImage::FromRunWords(kColumns, kRows, words.data(), words.size()));
            b.images.push_back(m);
        }
        return b;
    }();
    return s;
}

void BM_RasterClassify_Lumen(benchmark::State& state) {
    const SRasterBench& b = Bench();
    const CMetricImage image;
    std::vector<CRecVariant> variants;
    size_t found = 0;
    for (auto _ : state) {
        for (const CRLEImage& fragment : b.fragments) {
            variants.clear();
            b.base->Recognize(0, variants, image, fragment, false);
            found += variants.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kImages);
    state.counters["variants"] = double(found) / double(state.iterations() * kImages);
    state.counters["templates"] = double(b.templates.size());
}
BENCHMARK(BM_RasterClassify_Lumen)->Unit(benchmark::kMicrosecond);

void BM_RasterClassify_OpenCV(benchmark::State& state) {
    const SRasterBench& b = Bench();
    cv::Mat result;
    double total = 0;
    for (auto _ : state) {
        for (const cv::Mat& m : b.images)
            for (const cv::Mat& t : b.templates) {
                cv::matchTemplate(m, t, result, cv::TM_CCORR);
                total += double(result.at<float>(0, 0));
            }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()) * kImages);
    state.counters["templates"] = double(b.templates.size());
}
BENCHMARK(BM_RasterClassify_OpenCV)->Unit(benchmark::kMicrosecond);

// The same products in one call per image: the templates side by side in one strip, the image
// as the template; every 16th column of the result is a template's product (the others are
// the strip's misaligned windows, the price of a single call).
void BM_RasterClassify_OpenCVStrip(benchmark::State& state) {
    const SRasterBench& b = Bench();
    cv::Mat strip;
    cv::hconcat(b.templates, strip);
    cv::Mat result;
    double total = 0;
    for (auto _ : state) {
        for (const cv::Mat& m : b.images) {
            cv::matchTemplate(strip, m, result, cv::TM_CCORR);
            for (int k = 0; k < int(b.templates.size()); ++k) total += double(result.at<float>(0, k * kColumns));
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()) * kImages);
}
BENCHMARK(BM_RasterClassify_OpenCVStrip)->Unit(benchmark::kMicrosecond);

}  // namespace
