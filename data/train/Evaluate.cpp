// Scoring the contour and raster bases.
#include "data/train/Evaluate.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/train/RasterTraining.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"

namespace LumenTrain {

std::string SScore::Line(const std::string& name) const {
    char text[200];
    std::snprintf(text, sizeof text, "%s: top-1 %d of %d (%.2f %%); weight 45 or more %d, %d right (%.2f %%)",
                  name.c_str(), right, answers, 100.0 * right / std::max(answers, 1), trusted, trustedRight,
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
