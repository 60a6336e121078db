// Scoring the trained bases, alone and through the omnifont character recognizer.
#include "data/train/Evaluate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontWeightsSource.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/File.h"

namespace LumenTrain {

// The second percentage is taken over the trusted answers, not over all. The lower bound of 1 on
// each divisor prints 0.00 % for an empty score instead of dividing by zero.
std::string SScore::Line(const std::string& name, const char* level) const {
    char text[300];
    std::snprintf(text, sizeof text, "%s: top-1 %d of %d (%.2f %%); %s %d, %d right (%.2f %%)", name.c_str(), right,
                  answers, 100.0 * right / std::max(answers, 1), level, trusted, trustedRight,
                  100.0 * trustedRight / std::max(trusted, 1));
    return text;
}

// An empty filter keeps every sample. The nearest pattern alone decides the reading.
SScore ScoreContour(const CContourPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep) {
    SScore score;
    for (const SSample& s : samples) {
        if (keep && !keep(s)) continue;
        const auto found = base.Set().FindNearest(CFeatureQuery(s.features, 74));
        if (found.empty()) {
            // A sample without a match is still scored, as neither right nor trusted, so that it
            // is not silently dropped from the result.
            score.Add(false, false);
            continue;
        }
        const auto& table = base.Weights();
        // Trust is judged as in CalibrateFromAnswers: the grapheme answered needs an entry in the
        // table, and the curve must give its normalized distance at least 45, the default level
        // there. Whether the answer is right does not enter into it.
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
        // The smallest raw distance, r[1], wins, and a tie goes to the lower grapheme, so the
        // order in which the base lists its variants does not affect the score. With distances 12
        // and 12 for graphemes 40 and 31, the answer is 31.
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
        // A negative grapheme means no answer. It is tested first so that the table is never asked
        // about it, and the sample scores as neither right nor trusted.
        score.Add(a.grapheme == s.grapheme,
                  a.grapheme >= 0 && table.Has(a.grapheme) &&
                      OmnifontWeightCurve(table.GetNormalizedDistance(a.grapheme, a.distance)) >= kOmnifontTrustedWeight);
    }
    return score;
}

}  // namespace

// Shares the scoring loop with ScoreOmnifontWithDifs; the two differ only in the function that
// picks the answer, so their figures can be compared directly.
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

// Runs two passes over one image, the raster reading and then the full recognition, both working
// on the same variants list. With EFlow::afresh the list is emptied in between; otherwise the
// second pass starts from what the raster pass left. An empty image gives no variants, which
// FirstReadings turns into grapheme -1.
std::vector<CRecVariant> RecognizeAsTheLineDoes(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                                                const CMetricImage& image, EFlow flow) {
    std::vector<CRecVariant> variants;
    if (image.GetImage().IsEmpty()) return variants;
    Mrw::CPtr<CRecognizerImage> recognizer(new CRecognizerImage(image, nullptr));
    CGraphemeSet everything;
    everything.FromString("@ALL");
    // Declared outside the loop, so both passes get the same object; clearing the variants does
    // not reset it.
    CRecVariant best;
    for (const bool rasterPass : {true, false}) {
        // Afresh, the raster reading is not what the full pipeline starts from.
        if (!rasterPass && flow == EFlow::afresh) variants.clear();
        COmnifontCharRecognizer r(recognizer.Get(), 0, 0, variants, kLineRecognitionMode, 0, 0, &best, everything, 0,
                                  nullptr);
        // Each pass has a recognizer of its own, so the bases and the minimal weight must be set
        // again before it recognizes.
        r.SetRasterBase(&raster);
        r.SetOmnifontBase(&omnifont);
        r.SetMinimalWeight(COmnifontCharRecognizer::kMinimalVariantWeight);
        if (rasterPass)
            r.RecognizeRasterAndCache();
        else
            r.Recognize();
    }
    return variants;
}

int CombinedWeight(const COmnifontPatterns& omnifont, const CRasterPatterns& raster, const CMetricImage& image,
                   const CRecVariant& variant) {
    const COmnifontWeightsSource omnifontWeights(omnifont);
    CNormalizedWeightsRecord record;
    CalculateNormalizedWeights(&raster, record, &omnifontWeights, nullptr, &image, variant, true);
    // The record's 0xFFFF stands for no weight. It becomes -1 because callers compare with a
    // threshold: 65535 would pass a test for 45 or more, -1 does not.
    return record.weight == 0xFFFF ? -1 : record.weight;
}

// Returns exactly one reading per sample, in the order of samples, so callers can pair the two
// lists by index.
std::vector<CRecVariant> FirstReadings(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                                       const std::vector<SSample>& samples, EFlow flow) {
    // Differential sorting asks the raster base about the two readings; a base read without
    // the patterns manager has no raster set linked.
    const std::unique_ptr<IOmnifontRasterCompanion> companion = MakeRasterBaseCompanion(raster);
    // The base is changed for the length of the call although it is passed as const, so no other
    // thread may use it meanwhile. The companion is a local object, and the base must let go of it
    // on every way out of the try block. The pointer is then set to null, not to a companion set
    // earlier.
    COmnifontPatterns& sorter = const_cast<COmnifontPatterns&>(omnifont);
    sorter.SetRasterCompanion(companion.get());
    // The module builds the substitution tables at start-up; a tool builds them for the run.
    struct CTables {
        // Remembers whether this call built the tables. Tables that already existed are left
        // standing; those built here are destroyed on return, also when an exception leaves the
        // function.
        bool built = !SubstitutionTablesBuilt();
        CTables() {
            if (built) BuildSubstitutionTables();
        }
        ~CTables() {
            if (built) DestroySubstitutionTables();
        }
    } tables;
    std::vector<CRecVariant> out;
    try {
        for (const SSample& s : samples) {
            const std::vector<CRecVariant> variants = RecognizeAsTheLineDoes(omnifont, raster, SampleMetricImage(s), flow);
            // The first variant is taken as the reading. A sample without variants still gets an
            // entry, marked with grapheme -1, because skipping it would shift all later readings
            // against their samples.
            out.push_back(variants.empty() ? CRecVariant() : variants[0]);
            if (variants.empty()) out.back().grapheme = -1;
        }
    } catch (...) {
        sorter.SetRasterCompanion(nullptr);
        throw;
    }
    sorter.SetRasterCompanion(nullptr);
    return out;
}

SScore ScoreOmnifontAndRaster(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                              const std::vector<SSample>& samples, const SampleFilter& keep, EFlow flow) {
    // Filtering comes first, so that first[i] belongs to kept[i] and the costly recognition runs
    // only for samples that count.
    std::vector<SSample> kept;
    for (const SSample& s : samples)
        if (!keep || keep(s)) kept.push_back(s);
    const std::vector<CRecVariant> first = FirstReadings(omnifont, raster, kept, flow);
    SScore score;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (first[i].grapheme < 0) {
            score.Add(false, false);
            continue;
        }
        // Here trust comes from the weight of both bases together. A CombinedWeight of -1 is below
        // 45, so a reading without a weight counts as not trusted.
        score.Add(first[i].grapheme == kept[i].grapheme,
                  CombinedWeight(omnifont, raster, SampleMetricImage(kept[i]), first[i]) >= 45);
    }
    return score;
}

std::string CombinedConfusions(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                               const std::vector<SSample>& samples, const SampleFilter& keep, size_t limit,
                               EFlow flow) {
    std::vector<SSample> kept;
    for (const SSample& s : samples)
        if (!keep || keep(s)) kept.push_back(s);
    const std::vector<CRecVariant> first = FirstReadings(omnifont, raster, kept, flow);
    // Per (truth, reading): regular, bold, italic.
    std::map<std::pair<int, int>, std::array<int, 3>> counts;
    // Only misreadings are counted. A sample without a reading is filed under -1 and printed as
    // (none). Styles above 2 share the last column, which keeps the index inside the array.
    for (size_t i = 0; i < kept.size(); ++i)
        if (first[i].grapheme != kept[i].grapheme)
            ++counts[{kept[i].grapheme, first[i].grapheme}][std::min<size_t>(kept[i].style, 2)];
    std::vector<std::pair<int, std::pair<int, int>>> order;
    // Totals are negated so that the ascending sort puts the most frequent confusion first: totals
    // 5 and 3 sort as -5, -3. Equal totals are ordered by true grapheme and then by reading, which
    // keeps the report the same from run to run. The sign is turned back when printing.
    for (const auto& [pair, n] : counts) order.push_back({-(n[0] + n[1] + n[2]), pair});
    std::sort(order.begin(), order.end());
    const auto name = [](int g) { return g < 0 ? std::string("(none)") : GetGraphemeName(g).ToUtf8(); };
    std::string out;
    for (size_t i = 0; i < order.size() && i < limit; ++i) {
        const std::array<int, 3>& n = counts[order[i].second];
        out += name(order[i].second.first) + " -> " + name(order[i].second.second) + ": " +
               std::to_string(-order[i].first) + " (regular " + std::to_string(n[0]) + ", bold " +
               std::to_string(n[1]) + ", italic " + std::to_string(n[2]) + ")\n";
    }
    return out;
}

// Loads without a patterns manager, so the base has no raster set linked; FirstReadings supplies a
// companion for that reason.
void LoadOmnifontFile(COmnifontPatterns& base, const std::string& path) {
    Mrw::CFile file(Mrw::CUnicodeString::FromUtf8(path), Mrw::CFile::openRead);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    base.LoadFrom(archive, nullptr);
}

bool IsLetterOrDigitGrapheme(int grapheme) {
    // Built once, on the first call, and kept for the rest of the run. Characters for which no
    // grapheme is found are left out, and characters that share one add a single id, so the set
    // can hold fewer than 62.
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
