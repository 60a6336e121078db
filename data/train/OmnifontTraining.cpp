// Patterns, position ranges and calibration of the omnifont pattern base.
#include "data/train/OmnifontTraining.h"

#include <algorithm>
#include <map>

#include "data/train/RasterTraining.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {

COmnifontView::COmnifontView(const SSample& sample)
    : m_image(new CRecognizerImage(SampleMetricImage(sample), nullptr)) {}
COmnifontView::~COmnifontView() = default;
const uint8_t* COmnifontView::Features() const { return m_image->GetFeatures().Values; }
const CGraphicImage& COmnifontView::Graph() const { return m_image->GetGraphicImage(); }

std::array<int64_t, 4> OmnifontPositions(const CGraphicImage& graph) {
    const int64_t H = std::max<int64_t>(1, graph.ReferenceHeight);
    const int64_t h = graph.Image.IsEmpty() ? 0 : graph.Image.GetHeight();
    const int64_t y = graph.ReferenceRow;
    return {100 * h / H, 100 * ((2 * y - h) / 2) / H, 100 * y / H, 100 * (h - y) / H};
}

void BuildOmnifontBase(COmnifontPatterns& base, const std::vector<SSample>& samples,
                       const SOmnifontTrainOptions& options) {
    constexpr int kValues = COmnifontPatterns::kFeatures;
    std::map<int32_t, std::vector<std::array<uint8_t, kValues>>> features;
    std::map<int32_t, COmnifontRangeRecord> ranges;
    for (const SSample& s : samples) {
        const COmnifontView view(s);
        std::array<uint8_t, kValues> v;
        std::copy(view.Features(), view.Features() + kValues, v.begin());
        features[s.grapheme].push_back(v);
        const auto q = OmnifontPositions(view.Graph());
        auto [it, fresh] = ranges.try_emplace(s.grapheme);
        for (size_t k = 0; k < 4; ++k) {
            auto& r = it->second.q[k];
            if (fresh) r = {int32_t(q[k]), int32_t(q[k])};
            r.minimum = std::min<int32_t>(r.minimum, int32_t(q[k]));
            r.maximum = std::max<int32_t>(r.maximum, int32_t(q[k]));
        }
    }
    std::vector<CPatternRecord> records;
    for (const auto& [grapheme, list] : features) {
        std::vector<const uint8_t*> vectors;
        for (const auto& v : list) vectors.push_back(v.data());
        int number = 0;
        for (const SClusterPattern& c : LeaderClusters(vectors, kValues, options.clusterRadius, options.maxPatterns)) {
            uint8_t coded[kValues];
            for (int i = 0; i < kValues; ++i)
                coded[i] = CodePatternValue(std::min<int>(c.centre[size_t(i)], 31), c.weightClass[size_t(i)]);
            records.push_back(COmnifontPatterns::MakeRecord(grapheme, number++, coded));
        }
    }
    base.SetPatterns(std::move(records));
    for (auto& [grapheme, record] : ranges) {
        for (auto& r : record.q) r = {r.minimum - options.rangeMargin, r.maximum + options.rangeMargin};
        base.SetRangeRecord(grapheme, record);
    }
}

SOmnifontAnswer OmnifontBest(const COmnifontPatterns& base, const COmnifontView& view, bool correction) {
    std::vector<CRecVariant> variants;
    base.CompareAll(view.Features(), view.Graph(), correction, variants);
    SOmnifontAnswer best;
    for (const CRecVariant& v : variants)
        if (v.o[1] < best.distance) best = {v.grapheme, v.o[1]};
    return best;
}

SCalibration CalibrateOmnifont(const COmnifontPatterns& base, const std::vector<SSample>& validation,
                               const SOmnifontTrainOptions& options) {
    SAnswers answers;
    for (const SSample& s : validation) {
        const SOmnifontAnswer a = OmnifontBest(base, COmnifontView(s), true);
        if (a.grapheme >= 0) answers.Add(a.grapheme, a.distance, a.grapheme == s.grapheme);
    }
    std::vector<int> graphemes;
    for (const CPatternRecord& r : base.Patterns())
        if (graphemes.empty() || graphemes.back() != COmnifontPatterns::GraphemeOf(r))
            graphemes.push_back(COmnifontPatterns::GraphemeOf(r));
    return CalibrateFromAnswers(answers, graphemes, COmnifontPatterns::kMaxDistance, OmnifontWeightCurve,
                                options.minCalibration, kOmnifontTrustedWeight);
}

SCalibration TrainOmnifontBase(const std::string& path, const std::vector<SSample>& training,
                               const std::vector<SSample>& validation, const SProvenance& provenance,
                               const SOmnifontTrainOptions& options) {
    COmnifontPatterns base(u"Normal");
    BuildOmnifontBase(base, training, options);
    SCalibration calibration = CalibrateOmnifont(base, validation, options);
    base.SetWeights(calibration.table);
    base.Write(Mrw::CUnicodeString::FromUtf8(path));
    WriteProvenance(path, provenance);
    return calibration;
}

}  // namespace LumenTrain
