// Scoring the contour and raster bases.
#include "data/train/Evaluate.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/File.h"

namespace LumenTrain {

std::string SScore::Line(const std::string& name, const char* level) const {
    char text[300];
    std::snprintf(text, sizeof text, "%s: top-1 %d of %d (%.2f %%); %s %d, %d right (%.2f %%)", name.c_str(), right,
                  answers, 100.0 * right / std::max(answers, 1), level, trusted, trustedRight,
                  100.0 * trustedRight / std::max(trusted, 1));
    return text;
}

SScore ScoreContour(const CContourPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep) {
    SScore score;
    for (const SSample& s : samples) {
        if (keep && !keep(s)) continue;
        const auto found = base.Set().FindNearest(CFeatureQuery(s.features, 74));
        if (found.empty()) {
            score.Add(false, false);
            continue;
        }
        const auto& table = base.Weights();
        score.Add(found[0].grapheme == s.grapheme,
                  table.Has(found[0].grapheme) &&
                      ContourWeightCurve(table.GetNormalizedDistance(found[0].grapheme, found[0].distance)) >= 45.0);
    }
    return score;
}

SScore ScoreRaster(const CRasterPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep) {
    SScore score;
    for (const SSample& s : samples) {
        if (keep && !keep(s)) continue;
        const CMetricImage image = SampleMetricImage(s);
        std::vector<CRecVariant> variants;
        base.Recognize(0, variants, image, BuildStickImage(image, base.Params()), true);
        if (variants.empty()) {
            score.Add(false, false);
            continue;
        }
        const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        const auto& table = base.GetNormalizedWeightsTable();
        score.Add(best.grapheme == s.grapheme,
                  table.Has(best.grapheme) &&
                      RasterWeightCurve(table.GetNormalizedDistance(best.grapheme, best.r[1])) >= 45.0);
    }
    return score;
}

namespace {

// The omnifont answers of answer over the kept samples, weighty at kOmnifontTrustedWeight.
template <class Answer>
SScore ScoreOmnifontAnswers(const COmnifontPatterns& base, const std::vector<SSample>& samples,
                            const SampleFilter& keep, Answer answer) {
    SScore score;
    const CNormalizedWeightsTable& table = base.Weights();
    for (const SSample& s : samples) {
        if (keep && !keep(s)) continue;
        const SOmnifontAnswer a = answer(COmnifontView(s));
        score.Add(a.grapheme == s.grapheme,
                  a.grapheme >= 0 && table.Has(a.grapheme) &&
                      OmnifontWeightCurve(table.GetNormalizedDistance(a.grapheme, a.distance)) >= kOmnifontTrustedWeight);
    }
    return score;
}

}  // namespace

SScore ScoreOmnifont(const COmnifontPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep,
                     bool correction) {
    return ScoreOmnifontAnswers(base, samples, keep,
                                [&](const COmnifontView& view) { return OmnifontBest(base, view, correction); });
}

SScore ScoreOmnifontWithDifs(const COmnifontPatterns& base, const std::vector<SSample>& samples,
                             const SampleFilter& keep) {
    return ScoreOmnifontAnswers(base, samples, keep,
                                [&](const COmnifontView& view) { return OmnifontBestWithDifs(base, view); });
}

SScore ScoreOmnifontAndRaster(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                              const std::vector<SSample>& samples, const SampleFilter& keep) {
    SScore score;
    const CNormalizedWeightsTable& ot = omnifont.Weights();
    const CNormalizedWeightsTable& rt = raster.GetNormalizedWeightsTable();
    for (const SSample& s : samples) {
        if (keep && !keep(s)) continue;
        const COmnifontView view(s);
        std::vector<CRecVariant> variants;
        omnifont.CompareAll(view.Features(), view.Graph(), true, variants);
        const CMetricImage image = SampleMetricImage(s);
        std::vector<CRecVariant> rasterVariants;
        raster.Recognize(0, rasterVariants, image, BuildStickImage(image, raster.Params()), true);
        // Each grapheme named by either base, with both distances where the base has patterns
        // of it (a raster grapheme the raster base did not list is as far as it can be).
        std::map<int, std::pair<int, int>> distances;  // grapheme -> (omnifont, raster); -1 none
        for (const CRecVariant& v : variants) distances.try_emplace(v.grapheme, -1, -1);
        for (const CRecVariant& v : rasterVariants) distances.try_emplace(v.grapheme, -1, -1);
        for (auto& [grapheme, d] : distances) {
            if (omnifont.HasPatterns(grapheme))
                d.first = omnifont.GetGraphemeDistance(grapheme, view.Features(), view.Graph(), true).distance;
            d.second = CRasterPatterns::kNoMatch;
            for (const CRecVariant& v : rasterVariants)
                if (v.grapheme == grapheme) d.second = std::min<int>(d.second, v.r[1]);
        }
        int best = -1;
        double bestWeight = -1, bestMean = 0;
        for (const auto& [grapheme, d] : distances) {
            // As the normalized weight receiver combines them: the mean of the curves of the
            // bases that have weights for the grapheme, clamped to 0..100.
            double sum = 0;
            int count = 0;
            if (d.first >= 0 && ot.Has(grapheme) && !ot.Get(grapheme).noWeights)
                sum += OmnifontWeightCurve(ot.GetNormalizedDistance(grapheme, d.first)), ++count;
            if (rt.Has(grapheme) && !rt.Get(grapheme).noWeights)
                sum += RasterWeightCurve(rt.GetNormalizedDistance(grapheme, d.second)), ++count;
            if (count == 0) continue;
            // Weights clamp at 100, and a close omnifont reading alone reaches that: among
            // equal weights the larger mean goes first.
            const double mean = sum / count, w = std::clamp(mean, 0.0, 100.0);
            if (w > bestWeight || (w == bestWeight && mean > bestMean)) best = grapheme, bestWeight = w, bestMean = mean;
        }
        score.Add(best == s.grapheme, bestWeight >= 45.0);
    }
    return score;
}

void LoadOmnifontFile(COmnifontPatterns& base, const std::string& path) {
    Mrw::CFile file(Mrw::CUnicodeString::FromUtf8(path), Mrw::CFile::openRead);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    base.LoadFrom(archive, nullptr);
}

bool IsLetterOrDigitGrapheme(int grapheme) {
    static const std::set<int> ids = [] {
        std::set<int> out;
        for (char16_t c : std::u16string(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
            int id = 0;
            if (LumenRender::FindClusterGrapheme(std::u16string(1, c), id)) out.insert(id);
        }
        return out;
    }();
    return ids.count(grapheme) > 0;
}

}  // namespace LumenTrain
