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

constexpr int kOmnifontGraphemes = 100, kOmnifontPatternsEach = 8, kOmnifontQueries = 64;

struct COmnifontBenchData {
    COmnifontPatterns base{u"Normal"};
    std::vector<std::vector<uint8_t>> vectors;  // the expected values of every pattern
    std::vector<std::vector<uint8_t>> queries;

    COmnifontBenchData() {
        std::mt19937 random(34);
        std::vector<int> graphemes;
        ForEachDefinedGrapheme(0, 32767, [&](int g) {
            if (int(graphemes.size()) < kOmnifontGraphemes) graphemes.push_back(g);
        });
        std::vector<CPatternRecord> records;
        for (int g : graphemes)
            for (int n = 0; n < kOmnifontPatternsEach; ++n) {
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
        for (int q = 0; q < kOmnifontQueries; ++q) {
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
    state.SetItemsProcessed(int64_t(state.iterations()) * kOmnifontGraphemes * kOmnifontPatternsEach);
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
    state.SetItemsProcessed(int64_t(state.iterations()) * kOmnifontGraphemes * kOmnifontPatternsEach);
}
BENCHMARK(BM_CompareAll_OpenCV);

}  // namespace

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "data/render/ModuleBridge.h"
#include "data/render/RenderFiles.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

// ---- the omnifont character recognizer: the full Recognize pipeline over the glyphs of one
// rendered line (a third font, 12 pt, 300 dpi) with an omnifont base written from two other
// Normal fonts, beside tesseract's line recognizer (--psm 7, one thread) on the same line
// image. Items are characters.
namespace {

const char* const kRecognizeText = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

struct CRecognizeBenchData {
    std::unique_ptr<COmnifontPatterns> base;
    std::vector<CMetricImage> glyphs;  // the third font's
    std::string linePath;              // the same line as a bilevel image file
    CGraphemeSet alphabet;

    static LumenRender::SRenderResult RenderLine(int font) {
        LumenRender::SRenderRequest request;
        LumenRender::ApplyTextType("Normal", request, font);
        request.font.sizePt = 12;
        for (const char* p = kRecognizeText; *p; ++p) {
            request.text += *p;
            request.text += "  ";
        }
        return LumenRender::Render(request);
    }
    static std::vector<std::pair<int, CMetricImage>> Glyphs(const LumenRender::SRenderResult& r) {
        const CRLEImage page = LumenRender::ToRLEImage(r.bits);
        const LumenRender::SLineTruth& line = r.truth.blocks.at(0).lines.at(0);
        std::vector<std::pair<int, CMetricImage>> out;
        for (const auto& c : line.clusters)
            if (!c.ink.IsRectEmpty() && c.hasGrapheme)
                out.push_back({c.grapheme, CMetricImage(c.ink, page.CropToRect(c.ink), line.baseline - c.ink.top,
                                                        line.capHeight)});
        return out;
    }

    CRecognizeBenchData() {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        if (!ERR_LU_MB_INVALID_FILE.IsBuilt()) BuildMessageIds();
        Lumen::BuildStartupConstants();
        std::vector<CPatternRecord> records;
        std::map<int, int> numbers;
        for (int font : {0, 1})
            for (const auto& [grapheme, metric] : Glyphs(RenderLine(font))) {
                CRecognizerImage image(metric, nullptr);
                const CImageFeatures& f = image.GetFeatures();
                uint8_t coded[73];
                for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(f.Values[k], 31), 3);
                records.push_back(COmnifontPatterns::MakeRecord(grapheme, numbers[grapheme]++, coded));
            }
        base = std::make_unique<COmnifontPatterns>(u"Normal");
        base->SetPatterns(records);
        const LumenRender::SRenderResult third = RenderLine(5);
        for (auto& [grapheme, metric] : Glyphs(third)) glyphs.push_back(metric);
        const std::string prefix = (std::filesystem::temp_directory_path() / "lumen_recognize_bench").string();
        LumenRender::WriteRenderFiles(third, prefix);
        linePath = prefix + ".pbm";
        alphabet.FromString("@ALL");
    }
};

CRecognizeBenchData& RecognizeData() {
    static CRecognizeBenchData data;
    return data;
}

void BM_Recognize_Lumen(benchmark::State& state) {
    CRecognizeBenchData& data = RecognizeData();
    const uint32_t mode = OCR_Omnifont | OCR_PositionCorrection | OCR_PunctuationByPosition;
    for (auto _ : state)
        for (const CMetricImage& metric : data.glyphs) {
            // A fresh image each time: its features are part of the work.
            Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(metric, nullptr));
            std::vector<CRecVariant> variants;
            CRecVariant best;
            COmnifontCharRecognizer r(image.Get(), 0, 0, variants, mode, 0, 0, &best, data.alphabet, 0, nullptr);
            r.SetOmnifontBase(data.base.get());
            r.Recognize();
            benchmark::DoNotOptimize(variants.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(data.glyphs.size()));
}
BENCHMARK(BM_Recognize_Lumen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Recognize_Tesseract(benchmark::State& state) {
    CRecognizeBenchData& data = RecognizeData();
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + data.linePath + "' stdout --psm 7 2>/dev/null";
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        if (!p) {
            state.SkipWithError("tesseract could not be started");
            break;
        }
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p)) benchmark::DoNotOptimize(buffer);
        if (pclose(p) != 0) {
            state.SkipWithError("tesseract failed (is tesseract-ocr-eng installed?)");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(data.glyphs.size()));
}
// The child process does the work: wall-clock time is the measure.
BENCHMARK(BM_Recognize_Tesseract)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
