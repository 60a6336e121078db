// Scanning the user pattern cache: noisy renderings of 200 learned glyphs named by the cache
// (compare code over the patterns' vote prefix sums, stopping at the first close match of a
// well-trained pattern) against OpenCV's matchTemplate (TM_CCORR) of each normalized candidate
// over every pattern's vote map, its margin window. The open-bound scan compares regions that
// run on into a second glyph, clipped at each pattern's right edge, with every pattern, against
// matchTemplate of the region's mask cut at that edge over the same vote maps.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/OpenBoundCompareCode.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/images/RLELines.h"

namespace {

constexpr int kRegions = 100;
constexpr int kPatterns = 200, kCandidates = 400, kWidth = 12, kHeight = 20, kFirstGrapheme = 256;

CRLEImage ImageOf(const std::vector<uint8_t>& ink, int width, int height) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            if (!ink[size_t(y * width + x)]) {
                ++x;
                continue;
            }
            int e = x;
            while (e < width && ink[size_t(y * width + e)]) ++e;
            words.push_back(MakeRLERun(x, e));
            x = e;
        }
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

CMetricImage CandidateOf(const CRLEImage& image) {
    return CMetricImage(Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight()), image, image.GetHeight() - 4,
                        image.GetHeight());
}

struct SCacheBench {
    Mrw::CPtr<CCache> cache;
    CGraphemeSet allowed;
    std::vector<CMetricImage> candidates;
    std::vector<cv::Mat> votes;      // CV_32F, one per pattern
    std::vector<cv::Mat> templates;  // CV_32F, the normalized candidates, 1 for ink
    std::vector<CMetricImage> regions;       // two glyphs touching
    std::vector<cv::Mat> clippedTemplates;  // CV_32F, a region's mask up to the glyph width
};

const SCacheBench& Bench() {
    static SCacheBench s = [] {
        CGraphemeSet::InitAllocator();
        SCacheBench b;
        b.cache = CCache::CreateCache();
        std::mt19937 rng(11);
        std::vector<std::vector<uint8_t>> glyphs;
        for (int g = 0; g < kPatterns; ++g) {
            std::vector<uint8_t> ink(size_t(kWidth * kHeight));
            for (auto& v : ink) v = rng() % 2;
            glyphs.push_back(ink);
            CCachePatternKey key;
            key.grapheme = kFirstGrapheme + g;
            key.styleFlags = 2;
            const CMetricImage sample = CandidateOf(ImageOf(ink, kWidth, kHeight));
            b.cache->Learn(key, sample, nullptr, 2, 255);
            b.allowed.Add(key.grapheme);
        }
        for (int i = 0; i < kCandidates; ++i) {
            std::vector<uint8_t> ink = glyphs[rng() % kPatterns];
            for (auto& v : ink)
                if (rng() % 40 == 0) v ^= 1;
            b.candidates.push_back(CandidateOf(ImageOf(ink, kWidth, kHeight)));
            int baseLine = b.candidates.back().GetBaseLine();
            const CRLEImage normal = NormalizeCacheImage(b.candidates.back().GetImage(), baseLine);
            cv::Mat t(normal.GetHeight(), normal.GetWidth(), CV_32F, cv::Scalar(0));
            const uint32_t* w = normal.GetRunData();
            for (int y = 0; y < normal.GetHeight(); ++y, ++w)
                for (; *w != RLE_LINE_END; ++w)
                    for (int x = RLEStart(*w); x < RLEEnd(*w); ++x) t.at<float>(y, x) = 1.f;
            b.templates.push_back(t);
        }
        for (int i = 0; i < kRegions; ++i) {
            const std::vector<uint8_t>& a = glyphs[rng() % kPatterns];
            const std::vector<uint8_t>& c = glyphs[rng() % kPatterns];
            std::vector<uint8_t> ink(size_t(2 * kWidth * kHeight));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < 2 * kWidth; ++x)
                    ink[size_t(y * 2 * kWidth + x)] = x < kWidth ? a[size_t(y * kWidth + x)] : c[size_t(y * kWidth + x - kWidth)];
            b.regions.push_back(CandidateOf(ImageOf(ink, 2 * kWidth, kHeight)));
            cv::Mat t(kHeight, kWidth, CV_32F, cv::Scalar(0));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) t.at<float>(y, x) = ink[size_t(y * 2 * kWidth + x)] ? 1.f : 0.f;
            b.clippedTemplates.push_back(t);
        }
        for (const CCachePattern* p : b.cache->Patterns()) {
            cv::Mat v(p->MapRows(), p->MapColumns(), CV_32F);
            for (int r = 0; r < p->MapRows(); ++r)
                for (int c = 0; c < p->MapColumns(); ++c) v.at<float>(r, c) = float(p->Vote(r, c));
            b.votes.push_back(v);
        }
        return b;
    }();
    return s;
}

void BM_CacheScan_Lumen(benchmark::State& state) {
    const SCacheBench& b = Bench();
    std::vector<CRecVariant> variants;
    size_t named = 0;
    for (auto _ : state) {
        named = 0;
        for (const CMetricImage& c : b.candidates) {
            variants.clear();
            if (b.cache->RecognizeWithCache(variants, c, b.allowed, 0) >= 0) ++named;
        }
        benchmark::DoNotOptimize(named);
    }
    state.counters["named"] = double(named);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCandidates);
}

void BM_CacheScan_OpenCV(benchmark::State& state) {
    const SCacheBench& b = Bench();
    cv::Mat sums;
    for (auto _ : state) {
        double total = 0;
        for (const cv::Mat& t : b.templates)
            for (const cv::Mat& v : b.votes) {
                if (t.rows > v.rows || t.cols > v.cols) continue;
                cv::matchTemplate(v, t, sums, cv::TM_CCORR);
                double best = 0;
                cv::minMaxLoc(sums, nullptr, &best);
                total += best;
            }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCandidates);
}

void BM_OpenBoundScan_Lumen(benchmark::State& state) {
    const SCacheBench& b = Bench();
    size_t close = 0;
    for (auto _ : state) {
        close = 0;
        for (const CMetricImage& region : b.regions) {
            const COpenBoundCompareCode code = BuildOpenBoundCode(region);
            for (const CCachePattern* p : b.cache->Patterns()) {
                int x = 0, y = 0;
                if (OpenBoundMatchDistance(code, *p, x, y) < 51) ++close;
            }
        }
        benchmark::DoNotOptimize(close);
    }
    state.counters["close"] = double(close);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegions);
}

void BM_OpenBoundScan_OpenCV(benchmark::State& state) {
    const SCacheBench& b = Bench();
    cv::Mat sums;
    for (auto _ : state) {
        double total = 0;
        for (const cv::Mat& t : b.clippedTemplates)
            for (const cv::Mat& v : b.votes) {
                cv::matchTemplate(v, t, sums, cv::TM_CCORR);
                double best = 0;
                cv::minMaxLoc(sums, nullptr, &best);
                total += best;
            }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegions);
}

}  // namespace

BENCHMARK(BM_CacheScan_Lumen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CacheScan_OpenCV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenBoundScan_Lumen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenBoundScan_OpenCV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
