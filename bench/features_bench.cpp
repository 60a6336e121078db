// The features of rendered glyphs, and the 16-best search of the distance kernel timed beside
// OpenCV's batchDistance (squared L2 distance, K = 16) on the same vectors.
//
// Glyphs: the letters and digits of Liberation Sans at 12 pt, 300 dpi. Records: 10,000 vectors
// of 73 values, each a glyph's features with up to +-3 added at a quarter of the positions (a
// pattern base holds many variants of every character); every position at full weight, so
// our distance is the squared L2 distance OpenCV computes. The query is another variant.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "lumen/VidOvide/features/ImageFeatures.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kLength = ImageFeatureCount;

struct SGlyphImage {
    CRLEImage image;
    int baseRow, capHeight;
};

const std::vector<SGlyphImage>& Glyphs() {
    static const std::vector<SGlyphImage> glyphs = [] {
        LumenRender::SRenderRequest request;
        LumenRender::ApplyTextType("Normal", request, 1);
        request.font.ligatures = false;
        for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
            request.text += c;
            request.text += ' ';
        }
        const LumenRender::SRenderResult r = LumenRender::Render(request);
        const LumenRender::SLineTruth& line = r.truth.blocks.at(0).lines.at(0);
        std::vector<SGlyphImage> out;
        for (const auto& cluster : line.clusters) {
            const Mrw::CRect& box = cluster.ink;
            if (box.IsRectEmpty()) continue;
            std::vector<uint32_t> words;
            for (int y = box.top; y < box.bottom; ++y) {
                for (int x = box.left; x < box.right;) {
                    if (!r.bits.At(x, y)) {
                        ++x;
                        continue;
                    }
                    const int s = x;
                    while (x < box.right && r.bits.At(x, y)) ++x;
                    words.push_back(uint32_t(s - box.left) | uint32_t(x - box.left) << 16);
                }
                words.push_back(0xFFFF7FFFu);
            }
            out.push_back({CRLEImage::FromRunWords(box.Width(), box.Height(), words.data(), words.size()),
                           line.baseline - box.top, line.capHeight});
        }
        if (out.size() != 62) throw std::runtime_error("the glyphs did not render apart");
        return out;
    }();
    return glyphs;
}

CImageFeatures FeaturesOf(const SGlyphImage& g) {
    CGraphicImageSource source;
    source.ReferenceRow = g.baseRow;
    source.ReferenceHeight = g.capHeight;
    CImageFeatures f;
    CalculateFeatures(f, CGraphicImage(g.image, source));
    return f;
}

struct SVectors {
    std::vector<CPatternRecord> records;
    std::vector<uint8_t> query;
    cv::Mat train, queryMat;  // the same values, one row a vector
};

std::vector<uint8_t> Variant(const CImageFeatures& f, std::mt19937& rng) {
    std::vector<uint8_t> v(f.Values, f.Values + kLength);
    for (uint8_t& x : v)
        if (rng() % 4 == 0) x = uint8_t(std::clamp(int(x) + int(rng() % 7) - 3, 0, 30));
    return v;
}

const SVectors& Vectors() {
    static const SVectors vectors = [] {
        std::vector<CImageFeatures> features;
        for (const auto& g : Glyphs()) features.push_back(FeaturesOf(g));
        std::mt19937 rng(2024);
        SVectors s;
        s.train = cv::Mat(kRecords, kLength, CV_8U);
        for (int k = 0; k < kRecords; ++k) {
            const auto v = Variant(features[rng() % features.size()], rng);
            CPatternRecord r{};
            r.Key = uint32_t(k);
            for (int i = 0; i < kLength; ++i) {
                r.Coded[i] = CodePatternValue(v[size_t(i)], 7);
                s.train.at<uint8_t>(k, i) = v[size_t(i)];
            }
            s.records.push_back(r);
        }
        s.query = Variant(features[7], rng);
        s.queryMat = cv::Mat(1, kLength, CV_8U, s.query.data()).clone();

        // Both must find the same 16 distances, or the comparison times nothing.
        const CFeatureQuery query(s.query.data(), kLength);
        CBestPattern best[BestPatternCount];
        for (CBestPattern& b : best) b = {0, 0x7FFFFFFF};
        FindBestPatterns(query, s.records.data(), kRecords, best);
        cv::Mat dist, nidx;
        cv::batchDistance(s.queryMat, s.train, dist, CV_32S, nidx, cv::NORM_L2SQR, 16);
        for (int e = 0; e < BestPatternCount; ++e)
            if (dist.at<int32_t>(0, e) != best[e].Distance) throw std::runtime_error("the distances differ");
        return s;
    }();
    return vectors;
}

void BM_FeaturesPerGlyph(benchmark::State& state) {
    const auto& glyphs = Glyphs();
    for (auto _ : state) {
        for (const auto& g : glyphs) {
            CImageFeatures f = FeaturesOf(g);
            benchmark::DoNotOptimize(f);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_FeaturesPerGlyph);

void BM_Best16_Lumen(benchmark::State& state) {
    const SVectors& v = Vectors();
    for (auto _ : state) {
        const CFeatureQuery query(v.query.data(), kLength);
        CBestPattern best[BestPatternCount];
        for (CBestPattern& b : best) b = {0, 0x7FFFFFFF};
        FindBestPatterns(query, v.records.data(), kRecords, best);
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Best16_Lumen);

void BM_Best16_OpenCV(benchmark::State& state) {
    const SVectors& v = Vectors();
    cv::Mat dist, nidx;
    for (auto _ : state) {
        cv::batchDistance(v.queryMat, v.train, dist, CV_32S, nidx, cv::NORM_L2SQR, 16);
        benchmark::DoNotOptimize(dist.data);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Best16_OpenCV);

}  // namespace
