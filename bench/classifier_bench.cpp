// The classifiers' comparison loops beside an outside library doing the same job.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <random>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

// ---- omnifont patterns: CompareAll over 100 graphemes of 8 patterns each, against a
// brute-force nearest-neighbour search over the same 73-byte vectors (OpenCV's BFMatcher with
// NORM_L2, 16 nearest). Items are pattern comparisons.
namespace {

constexpr int kGraphemes = 100, kPatternsEach = 8, kQueries = 64;

struct COmnifontBenchData {
    COmnifontPatterns base{u"Normal"};
    std::vector<std::vector<uint8_t>> vectors;  // the expected values of every pattern
    std::vector<std::vector<uint8_t>> queries;

    COmnifontBenchData() {
        std::mt19937 random(34);
        std::vector<int> graphemes;
        ForEachDefinedGrapheme(0, 32767, [&](int g) {
            if (int(graphemes.size()) < kGraphemes) graphemes.push_back(g);
        });
        std::vector<CPatternRecord> records;
        for (int g : graphemes)
            for (int n = 0; n < kPatternsEach; ++n) {
                uint8_t coded[73];
                std::vector<uint8_t> v(73);
                for (int k = 0; k < 73; ++k) {
                    v[size_t(k)] = uint8_t(random() % 31);
                    coded[k] = CodePatternValue(v[size_t(k)], int(random() % 8));
                }
                vectors.push_back(v);
                records.push_back(COmnifontPatterns::MakeRecord(g, n, coded));
            }
        base.SetPatterns(records);
        // Queries near a pattern, as a character near its own patterns is.
        for (int q = 0; q < kQueries; ++q) {
            std::vector<uint8_t> f = vectors[random() % vectors.size()];
            for (uint8_t& x : f) x = uint8_t(std::clamp<int>(x + int(random() % 5) - 2, 0, 30));
            queries.push_back(f);
        }
    }
};

const COmnifontBenchData& OmnifontData() {
    static const COmnifontBenchData data;
    return data;
}

CGraphicImage BenchGraph() {
    const uint32_t runs[] = {0x00020000u, 0xFFFF7FFFu, 0x00020000u, 0xFFFF7FFFu};
    CGraphicImageSource source;
    source.ReferenceRow = 2;
    source.ReferenceHeight = 2;
    return CGraphicImage(CRLEImage::FromRunWords(2, 2, runs, 4), source);
}

void BM_CompareAll_Lumen(benchmark::State& state) {
    const COmnifontBenchData& data = OmnifontData();
    const CGraphicImage graph = BenchGraph();
    std::vector<CRecVariant> variants;
    variants.reserve(32);
    size_t q = 0;
    for (auto _ : state) {
        variants.clear();
        data.base.CompareAll(data.queries[q].data(), graph, false, variants);
        benchmark::DoNotOptimize(variants.data());
        q = (q + 1) % data.queries.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGraphemes * kPatternsEach);
}
BENCHMARK(BM_CompareAll_Lumen);

void BM_CompareAll_OpenCV(benchmark::State& state) {
    const COmnifontBenchData& data = OmnifontData();
    cv::Mat train(int(data.vectors.size()), 73, CV_32F);
    for (int r = 0; r < train.rows; ++r)
        for (int k = 0; k < 73; ++k) train.at<float>(r, k) = data.vectors[size_t(r)][size_t(k)];
    std::vector<cv::Mat> queries;
    for (const auto& f : data.queries) {
        cv::Mat m(1, 73, CV_32F);
        for (int k = 0; k < 73; ++k) m.at<float>(0, k) = f[size_t(k)];
        queries.push_back(m);
    }
    cv::BFMatcher matcher(cv::NORM_L2);
    std::vector<std::vector<cv::DMatch>> matches;
    size_t q = 0;
    for (auto _ : state) {
        matcher.knnMatch(queries[q], train, matches, 16);
        benchmark::DoNotOptimize(matches.data());
        q = (q + 1) % queries.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGraphemes * kPatternsEach);
}
BENCHMARK(BM_CompareAll_OpenCV);

}  // namespace
