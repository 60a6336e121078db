// Templates, geometry ranges and calibration of the raster pattern base.
#include "data/train/RasterTraining.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "data/train/Harvest.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StandardImage.h"
#include "lumen/VidOvide/images/BitRow.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

// Turns harvested samples into the raster pattern base: averages their stick images into
// templates, measures geometry ranges, and fits a weights table and tests for confused pattern
// pairs. Training samples supply the templates, ranges and pair fits; validation samples show how
// far the distances can be relied on and which patterns get mixed up. The templates must exist in
// a loaded base before either can be measured, so TrainRasterBase writes and loads a draft, then
// writes the same contents again with table and pairs. Patterns are named throughout by grapheme
// and number, and those numbers must stay the same between draft and final file.
constexpr int kGrid = 16;

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

CRLEImage SampleImage(const SSample& s) {
    // BitsToRLELines is not told the size of this buffer, so it must hold the worst case. A row 5
    // pixels wide has at most 3 black runs and gets 4 words here plus 2 more; the returned end
    // tells how many were used.
    std::vector<uint32_t> lines(size_t(s.height) * (size_t(s.width) + 3) / 2 + size_t(s.height) * 2 + 4);
    const uint32_t* end = BitsToRLELines(s.bits.data(), s.width, lines.data(), true, 1, s.height);
    return CRLEImage::FromRunWords(s.width, s.height, lines.data(), size_t(end - lines.data()));
}

}  // namespace

// Recognition takes the grid from base.Params(), so a change here reaches the later steps through
// the base. FitPair accepts at most 256 cells, which 16 x 16 fills exactly.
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
    // The sorted key keeps a grapheme's faces together and in face order, which is what makes the
    // numbering of the templates below repeatable.
    std::map<std::pair<int, int>, std::pair<std::vector<double>, int>> sums;  // (grapheme, face)
    std::map<int, CGeometryRanges> geometry;
    for (const SSample& s : samples) {
        const std::vector<uint8_t> stick = MakeByteImage(BuildStickImage(SampleMetricImage(s), params));
        auto& [sum, count] = sums[{s.grapheme, s.face}];
        sum.resize(stick.size(), 0.0);
        for (size_t i = 0; i < stick.size(); ++i) sum[i] += stick[i] ? 1 : 0;
        ++count;
        const auto q = SampleGeometry(s);
        // One set of ranges serves all faces of a grapheme. The first sample sets both ends, so
        // that the default values of a fresh record never widen a range.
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
            // The share of black is kept in sixteen steps: a cell black in 7 of 9 samples gives
            // 11.67, stored as 12. The squares are summed from the rounded values, so that the
            // base below fits the template as stored.
            const int v = int(std::lround(15.0 * s / count));
            p.values.push_back(uint8_t(v));
            squares += v * v;
        }
        // The scale 3/15 with 20 fractional bits, 209715 after the division.
        p.scale = int32_t(3 * (1 << 20) / 15);
        // Runs from 3000 for a blank template to -840 when all 256 cells are 15 (57600 / 15 =
        // 3840), so it fits 16 bits.
        p.base = int16_t(3000 - squares / 15);
        p.thresholds.assign(kGrid, 0);
        contents.patterns.push_back(std::move(p));
    }
    // Widened only once every sample has been seen. Heights from 140 to 150 become 134 to 156 with
    // a margin of 6.
    for (auto& [grapheme, ranges] : geometry) {
        for (auto& r : ranges.ranges) r = {r.first - margin, r.second + margin};
        contents.geometry.push_back({grapheme, ranges});
    }
    return contents;
}

namespace {

// The base's first answers (the smallest distance, then the lower grapheme) on the samples.
SAnswers RasterAnswers(const CRasterPatterns& base, const std::vector<SSample>& samples) {
    SAnswers answers;
    for (const SSample& s : samples) {
        const CMetricImage image = SampleMetricImage(s);
        std::vector<CRecVariant> variants;
        base.Recognize(0, variants, image, BuildStickImage(image, base.Params()), true);
        // A sample without any variant adds no answer at all, so it does not count as a wrong one
        // in the calibration.
        if (variants.empty()) continue;
        // r[1] is the distance. The tie rule makes the answer independent of the order in which
        // the variants come; BuildRasterPairs chooses by the same rule and the two should stay
        // alike.
        const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        answers.Add(best.grapheme, best.r[1], best.grapheme == s.grapheme);
    }
    return answers;
}

}  // namespace


namespace {

SCalibration CalibrateRasterAnswers(const CRasterPatterns& base, const SAnswers& answers, int minAnswers) {
    // Declared before the set so that it is destroyed after it.
    CGridSetPoolUser pool;  // the grapheme set below comes from the shared page pool
    CGraphemeSet set;
    base.GetGraphemes(set);
    // The list comes from the base and not from the answers, so a grapheme that was never answered
    // is still passed on for an entry.
    std::vector<int> graphemes;
    for (int g = 0; g < CNormalizedWeightsTable::kSize; ++g)
        if (set.Has(g)) graphemes.push_back(g);
    return CalibrateFromAnswers(answers, graphemes, CRasterPatterns::kNoMatch, RasterWeightCurve, minAnswers);
}

}  // namespace

SCalibration CalibrateRaster(const CRasterPatterns& base, const std::vector<SSample>& validation, int minAnswers) {
    return CalibrateRasterAnswers(base, RasterAnswers(base, validation), minAnswers);
}

std::vector<int8_t> RasterCells(const SSample& sample, const CRasterParams& params) {
    const std::vector<uint8_t> bytes = MakeByteImage(BuildStickImage(SampleMetricImage(sample), params));
    MRW_ASSERT(bytes.size() == size_t(params.rows) * size_t(params.columns));
    std::vector<int8_t> cells(bytes.size());
    // -1 has all bits set, so a cell ANDed with a mask gives the mask itself on black and 0 on
    // white; FitPair's sum relies on this.
    for (size_t i = 0; i < bytes.size(); ++i) cells[i] = bytes[i] ? -1 : 0;
    return cells;
}

std::vector<CRecVariant> RasterVariants(const CRasterPatterns& base, const SSample& sample) {
    const CMetricImage image = SampleMetricImage(sample);
    std::vector<CRecVariant> variants;
    base.Recognize(0, variants, image, BuildStickImage(image, base.Params()), true);
    return variants;
}

namespace {

using SPatternKey = std::pair<int, int>;  // (grapheme, pattern number)

// A training sample as the pair fitting needs it: its cells and its distances to the patterns
// of the graphemes in question (400 for a pattern it is not near).
struct SPairSample {
    std::vector<int8_t> cells;
    std::map<SPatternKey, int> distances;
    int Distance(const SPatternKey& k) const {
        const auto it = distances.find(k);
        return it == distances.end() ? CRasterPatterns::kNoMatch : it->second;
    }
};

// A reading that carries nothing but a raster distance and pattern number, in the form
// RasterRelation takes.
CRecVariant RasterOnly(int grapheme, int number, int distance) {
    CRecVariant v;
    v.flags = RVF_REstimate;
    v.grapheme = grapheme;
    v.r[1] = int16_t(distance);
    v.r[2] = int16_t(number);
    return v;
}

// Fits one test whose value should be negative for samples of the lower grapheme and positive for
// those of the upper. The pixels and their masks come first, then the bias from the rounded masks,
// then the distance coefficient on top of both, and last the scale; each step uses the results of
// those before it. Answers nothing when there are too few samples, no telling pixels or too many
// errors.
std::optional<CRasterPairRecord> FitPair(const SPatternKey& lower, const SPatternKey& upper,
                                         const std::vector<const SPairSample*>& first,
                                         const std::vector<const SPairSample*>& second, const SRasterPairOptions& options) {
    if (first.size() < 3 || second.size() < 3) return std::nullopt;
    const size_t cells = first[0]->cells.size();
    MRW_ASSERT(cells <= 256);  // a term names its pixel in one byte
    std::vector<double> pf(cells, 0.0), ps(cells, 0.0);
    for (const SPairSample* x : first)
        for (size_t i = 0; i < cells; ++i) pf[i] += x->cells[i] ? 1.0 / double(first.size()) : 0.0;
    for (const SPairSample* x : second)
        for (size_t i = 0; i < cells; ++i) ps[i] += x->cells[i] ? 1.0 / double(second.size()) : 0.0;
    const double nf = double(first.size()), ns = double(second.size());
    std::vector<std::pair<double, size_t>> weights;  // (weight, pixel)
    for (size_t i = 0; i < cells; ++i) {
        // Pixels whose shares of black differ by less than a tenth are left out, so every weight
        // kept is nonzero and the division by the largest below is defined.
        if (std::abs(ps[i] - pf[i]) < 0.1) continue;
        // Difference over pooled variance, so steady pixels count most. The 0.05 keeps the weight
        // finite where neither group varies: shares 0 and 1 give 1 / 0.05 = 20, while 0.2 and 0.8
        // in both groups give 0.6 / 0.21 = 2.86.
        const double var = (nf * pf[i] * (1 - pf[i]) + ns * ps[i] * (1 - ps[i])) / (nf + ns);
        weights.emplace_back((ps[i] - pf[i]) / (var + 0.05), i);
    }
    if (weights.empty()) return std::nullopt;
    // Strongest first for the cut to maxTerms, with the lower pixel kept on equal weights; the
    // second sort puts the survivors back in pixel order.
    std::stable_sort(weights.begin(), weights.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    if (weights.size() > size_t(options.maxTerms)) weights.resize(size_t(options.maxTerms));
    std::sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const double largest = std::max_element(weights.begin(), weights.end(), [](const auto& a, const auto& b) {
                               return std::abs(a.first) < std::abs(b.first);
                           })->first;
    CRasterPairRecord record;
    record.second = CPatternId(upper.first, upper.second);
    for (const auto& [w, pixel] : weights) {
        // The strongest weight becomes 127 or -127 and the rest follow in proportion: beside a
        // weight of 20, one of 2.86 becomes 18.
        const long mask = std::lround(w * 127.0 / std::abs(largest));
        if (mask != 0) record.terms.emplace_back(uint8_t(pixel), int8_t(mask));
    }
    const auto sum = [&](const SPairSample& x) {
        int32_t s = 0;
        for (auto [pixel, mask] : record.terms) s += int32_t(x.cells[pixel]) & int32_t(mask);
        return s;
    };
    double mf = 0, ms = 0;
    for (const SPairSample* x : first) mf += sum(*x) / nf;
    for (const SPairSample* x : second) ms += sum(*x) / ns;
    // Puts zero halfway between the groups: mean sums of -40 and 200 give a bias of -80, moving
    // them to -120 and 120. If the second mean is not the higher one, the masks do not part the
    // groups and the pair is dropped.
    const long bias = std::lround(-(mf + ms) / 2);
    if (ms <= mf || bias < -32768 || bias > 32767) return std::nullopt;
    record.bias = int16_t(bias);
    // The value before scaling, as the measure forms it, for coefficient c.
    const auto value = [&](const SPairSample& x, int c) {
        const int32_t relation = RasterRelation(RasterOnly(lower.first, lower.second, x.Distance(lower)),
                                                RasterOnly(upper.first, upper.second, x.Distance(upper)));
        // One unit of the pixel sum counts 256, so at coefficient 64 four units of the relation
        // weigh as much as one unit of the sum.
        return int64_t(relation) * c + int64_t(sum(x) + record.bias) * 256;
    };
    int bestRight = -1, bestCoefficient = 0;
    // A value of exactly 0 counts as wrong for either side. Only a strictly better count replaces
    // the choice, so ties keep the smaller coefficient, and 0 when the distances add nothing.
    for (int c : {0, 1, 2, 4, 8, 16, 32, 64}) {
        int right = 0;
        for (const SPairSample* x : first) right += value(*x, c) < 0;
        for (const SPairSample* x : second) right += value(*x, c) > 0;
        if (right > bestRight) bestRight = right, bestCoefficient = c;
    }
    // Of 40 samples with minRight 95, 38 right are enough (3800 against 3800) and 37 are not.
    if (bestRight * 100 < int(first.size() + second.size()) * options.minRight) return std::nullopt;
    record.coefficient = int16_t(bestCoefficient);
    double vf = 0, vs = 0;
    for (const SPairSample* x : first) vf += double(value(*x, bestCoefficient)) / nf;
    for (const SPairSample* x : second) vs += double(value(*x, bestCoefficient)) / ns;
    // Half the gap between the two means, times 8 / 256: a half gap of 25600 gives 800. The clamp
    // keeps the scale positive and within 16 bits.
    record.scale = int16_t(std::clamp<long>(std::lround((vs - vf) / 2 * 8 / 256), 1, 32767));
    record.kind = 0;
    return record;
}

}  // namespace

// Counts the confusions on the validation samples, cuts the list to the limits, measures the
// training samples of the graphemes left, and fits a record for each pair. The result keeps the
// order of the list, most confused first, without the pairs FitPair turned down.
std::vector<std::pair<CPatternId, CRasterPairRecord>> BuildRasterPairs(const CRasterPatterns& base,
                                                                       const std::vector<SSample>& training,
                                                                       const std::vector<SSample>& validation,
                                                                       const SRasterPairOptions& options) {
    CGridSetPoolUser pool;
    // Counted by pattern, not by grapheme, so two graphemes can appear in several pairs through
    // different faces' templates.
    std::map<std::pair<SPatternKey, SPatternKey>, int> counts;
    for (const SSample& s : validation) {
        const std::vector<CRecVariant> variants = RasterVariants(base, s);
        if (variants.empty()) continue;
        const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        if (best.grapheme == s.grapheme) continue;
        const CRecVariant* right = nullptr;
        for (const CRecVariant& v : variants)
            if (v.grapheme == s.grapheme && (right == nullptr || v.r[1] < right->r[1])) right = &v;
        // With no pattern of the right grapheme among the variants there is nothing to pair the
        // wrong answer with.
        if (right == nullptr) continue;
        SPatternKey a{best.grapheme, best.r[2]}, b{right->grapheme, right->r[2]};
        // Both directions of a confusion share one entry: a read as b three times and b as a twice
        // count 5. The graphemes always differ here, so the order is definite.
        if (a.first > b.first) std::swap(a, b);
        ++counts[{a, b}];
    }
    std::vector<std::pair<std::pair<SPatternKey, SPatternKey>, int>> confused(counts.begin(), counts.end());
    std::stable_sort(confused.begin(), confused.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    while (!confused.empty() && confused.back().second < options.minConfusions) confused.pop_back();
    // Pairs with a ligature are counted apart, so that they never take the places of the letters'.
    int letterPairs = 0, ligaturePairs = 0;
    size_t kept = 0;
    for (size_t i = 0; i < confused.size(); ++i) {
        const auto& [a, b] = confused[i].first;
        const bool ligature = IsLigatureGrapheme(a.first) || IsLigatureGrapheme(b.first);
        int& taken = ligature ? ligaturePairs : letterPairs;
        // Compacts in place; kept never passes i, so no entry is overwritten before it is read.
        // With a limit of 60 the sixtieth pair sees 59 and stays, the next sees 60 and goes. A
        // limit of 0 keeps none.
        if (taken++ < (ligature ? options.maxLigaturePairs : options.maxPairs)) confused[kept++] = confused[i];
    }
    confused.resize(kept);

    std::map<int, std::set<SPatternKey>> wanted;  // the patterns each grapheme's samples are measured against
    for (const auto& [pair, n] : confused) {
        // Samples of either grapheme need their distance to both patterns, since the relation
        // compares the two.
        for (int g : {pair.first.first, pair.second.first}) {
            wanted[g].insert(pair.first);
            wanted[g].insert(pair.second);
        }
    }
    // Each training sample is measured once, however many pairs its grapheme belongs to.
    std::map<int, std::vector<SPairSample>> samples;
    for (const SSample& s : training) {
        const auto it = wanted.find(s.grapheme);
        if (it == wanted.end()) continue;
        SPairSample x;
        x.cells = RasterCells(s, base.Params());
        for (const CRecVariant& v : RasterVariants(base, s)) {
            const SPatternKey key{v.grapheme, v.r[2]};
            // Patterns missing from the variants are not stored; Distance then answers kNoMatch
            // for them.
            if (it->second.count(key)) x.distances[key] = v.r[1];
        }
        samples[s.grapheme].push_back(std::move(x));
    }
    std::vector<std::pair<CPatternId, CRasterPairRecord>> pairs;
    for (const auto& [pair, n] : confused) {
        // The pointers stay valid because the sample vectors no longer grow, and a map entry added
        // by the lookup moves no other. A grapheme without training samples gives an empty list,
        // which FitPair refuses.
        std::vector<const SPairSample*> first, second;
        for (const SPairSample& x : samples[pair.first.first]) first.push_back(&x);
        for (const SPairSample& x : samples[pair.second.first]) second.push_back(&x);
        // The record is filed under the lower grapheme's pattern and names the upper one itself.
        if (auto record = FitPair(pair.first, pair.second, first, second, options))
            pairs.emplace_back(CPatternId(pair.first.first, pair.first.second), std::move(*record));
    }
    return pairs;
}

SCalibration TrainRasterBase(const std::string& path, const std::vector<SSample>& training,
                                   const std::vector<SSample>& validation, const SProvenance& provenance) {
    CRasterBaseContents contents = BuildRasterContents(training);
    const std::string draft = path + ".draft";
    // The draft has neither table nor pairs; it serves only to get the templates into a base that
    // can recognize.
    CRasterPatterns::Write(U(draft), contents);
    CRasterPatterns base(u"Normal");
    base.Load(U(draft), static_cast<const CPatternList*>(nullptr));
    std::remove(draft.c_str());
    const SAnswers answers = RasterAnswers(base, validation);
    SCalibration calibration = CalibrateRasterAnswers(base, answers, 10);
    // Contents holds only a pointer to the table, so calibration must live until the final Write.
    contents.weights = &calibration.table;
    // Fitted against the draft's patterns; the records hold for the final file because the
    // patterns in contents are not touched or renumbered in between.
    contents.pairs = BuildRasterPairs(base, training, validation);
    CRasterPatterns::Write(U(path), contents);
    WriteProvenance(path, provenance);
    return calibration;
}

}  // namespace LumenTrain
