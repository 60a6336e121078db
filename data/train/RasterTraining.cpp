// Templates, geometry ranges and calibration of the raster pattern base.
#include "data/train/RasterTraining.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StandardImage.h"
#include "lumen/VidOvide/images/BitRow.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

constexpr int kGrid = 16;

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

CRLEImage SampleImage(const SSample& s) {
    std::vector<uint32_t> lines(size_t(s.height) * (size_t(s.width) + 3) / 2 + size_t(s.height) * 2 + 4);
    const uint32_t* end = BitsToRLELines(s.bits.data(), s.width, lines.data(), true, 1, s.height);
    return CRLEImage::FromRunWords(s.width, s.height, lines.data(), size_t(end - lines.data()));
}

}  // namespace

CRasterParams TrainingRasterParams() { return CRasterParams{kGrid, kGrid, StandardImageFlags::kRatioRules, 0}; }

CMetricImage SampleMetricImage(const SSample& s) {
    return CMetricImage(Mrw::CRect(0, 0, s.width, s.height), SampleImage(s), s.baseLine, s.letterHeight);
}

std::array<int64_t, 6> SampleGeometry(const SSample& s) {
    const int64_t h = s.height, w = s.width, b = s.baseLine, L = std::max<int64_t>(1, s.letterHeight);
    return {100 * h / L, 100 * ((2 * b - h) / 2) / L, 100 * b / L, 100 * (h - b) / L, 100 * w / L, 100 * w / h};
}

CRasterBaseContents BuildRasterContents(const std::vector<SSample>& samples, int margin) {
    const CRasterParams params = TrainingRasterParams();
    std::map<std::pair<int, int>, std::pair<std::vector<double>, int>> sums;  // (grapheme, face)
    std::map<int, CGeometryRanges> geometry;
    for (const SSample& s : samples) {
        const std::vector<uint8_t> stick = MakeByteImage(BuildStickImage(SampleMetricImage(s), params));
        auto& [sum, count] = sums[{s.grapheme, s.face}];
        sum.resize(stick.size(), 0.0);
        for (size_t i = 0; i < stick.size(); ++i) sum[i] += stick[i] ? 1 : 0;
        ++count;
        const auto q = SampleGeometry(s);
        auto [it, fresh] = geometry.try_emplace(s.grapheme);
        for (size_t k = 0; k < 6; ++k) {
            auto& range = it->second.ranges[k];
            if (fresh) range = {int32_t(q[k]), int32_t(q[k])};
            range.first = std::min<int32_t>(range.first, int32_t(q[k]));
            range.second = std::max<int32_t>(range.second, int32_t(q[k]));
        }
    }
    CRasterBaseContents contents;
    contents.params = params;
    std::map<int, int> numbers;
    for (const auto& [key, value] : sums) {
        const auto& [sum, count] = value;
        // Values 15·p for the share p of samples black in a cell; with the scale 3/15 and this
        // base the distance is 3·(Σp² - 2Σ_F p) + 400 up to the fragment's own ink, the same
        // for every template.
        CRasterPatternSource p;
        p.grapheme = key.first;
        p.number = numbers[key.first]++;
        int squares = 0;
        for (double s : sum) {
            const int v = int(std::lround(15.0 * s / count));
            p.values.push_back(uint8_t(v));
            squares += v * v;
        }
        p.scale = int32_t(3 * (1 << 20) / 15);
        p.base = int16_t(3000 - squares / 15);
        p.thresholds.assign(kGrid, 0);
        contents.patterns.push_back(std::move(p));
    }
    for (auto& [grapheme, ranges] : geometry) {
        for (auto& r : ranges.ranges) r = {r.first - margin, r.second + margin};
        contents.geometry.push_back({grapheme, ranges});
    }
    return contents;
}

std::vector<CApproximationPoint> FitWeightCurve(std::vector<int> right, int maxDistance,
                                                const std::vector<CApproximationPoint>& fallback) {
    if (right.size() < 20) return fallback;
    std::sort(right.begin(), right.end());
    // Hundredths of the right answers at each point, and the weight 55 - 20 * share.
    static const int kShares[] = {0, 2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99};
    std::vector<CApproximationPoint> curve;
    for (int share : kShares) {
        const int x = right[std::min(right.size() - 1, right.size() * size_t(share) / 100)];
        if (x >= maxDistance) break;
        if (!curve.empty() && x <= curve.back().x) continue;
        curve.push_back({x, 55 - (20 * share + 50) / 100});
    }
    curve.push_back({maxDistance, 0});
    if (curve.size() < 2) return fallback;
    return curve;
}

namespace {

// The base's first answers (the smallest distance, then the lower grapheme) on the samples.
SAnswers RasterAnswers(const CRasterPatterns& base, const std::vector<SSample>& samples) {
    SAnswers answers;
    for (const SSample& s : samples) {
        const CMetricImage image = SampleMetricImage(s);
        std::vector<CRecVariant> variants;
        base.Recognize(0, variants, image, BuildStickImage(image, base.Params()), true);
        if (variants.empty()) continue;
        const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        answers.Add(best.grapheme, best.r[1], best.grapheme == s.grapheme);
    }
    return answers;
}

}  // namespace

std::vector<int> RightDistances(const SAnswers& answers) {
    std::vector<int> out;
    for (const auto& [distance, ok] : answers.all)
        if (ok) out.push_back(distance);
    return out;
}

namespace {

SCalibration CalibrateRasterAnswers(const CRasterPatterns& base, const SAnswers& answers, int minAnswers) {
    CGridSetPoolUser pool;  // the grapheme set below comes from the shared page pool
    CGraphemeSet set;
    base.GetGraphemes(set);
    std::vector<int> graphemes;
    for (int g = 0; g < CNormalizedWeightsTable::kSize; ++g)
        if (set.Has(g)) graphemes.push_back(g);
    return CalibrateFromAnswers(answers, graphemes, CRasterPatterns::kNoMatch, RasterWeightCurve, minAnswers);
}

}  // namespace

SCalibration CalibrateRaster(const CRasterPatterns& base, const std::vector<SSample>& validation, int minAnswers) {
    return CalibrateRasterAnswers(base, RasterAnswers(base, validation), minAnswers);
}

SCalibration TrainRasterBase(const std::string& path, const std::vector<SSample>& training,
                                   const std::vector<SSample>& validation, const SProvenance& provenance) {
    CRasterBaseContents contents = BuildRasterContents(training);
    const std::string draft = path + ".draft";
    CRasterPatterns::Write(U(draft), contents);
    CRasterPatterns base(u"Normal");
    base.Load(U(draft), static_cast<const CPatternList*>(nullptr));
    std::remove(draft.c_str());
    const SAnswers answers = RasterAnswers(base, validation);
    SCalibration calibration = CalibrateRasterAnswers(base, answers, 10);
    contents.curve = FitWeightCurve(RightDistances(answers), CRasterPatterns::kNoMatch, CRasterPatterns::DefaultCurve());
    contents.weights = &calibration.table;
    CRasterPatterns::Write(U(path), contents);
    WriteProvenance(path, provenance);
    return calibration;
}

}  // namespace LumenTrain
