// Patterns, position ranges and calibration of the omnifont pattern base.
#include "data/train/OmnifontTraining.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "data/train/Evaluate.h"
#include "data/train/Harvest.h"
#include "data/train/RasterTraining.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {

// Renders the sample to a metric image and wraps it for recognition, so training measures its
// features with the recognizer's own code. The accessors below hand out data of that image, so
// callers copy the features or finish with them while the view lives.
COmnifontView::COmnifontView(const SSample& sample)
    : m_image(new CRecognizerImage(SampleMetricImage(sample), nullptr)) {}
COmnifontView::~COmnifontView() = default;
const uint8_t* COmnifontView::Features() const { return m_image->GetFeatures().Values; }
const CGraphicImage& COmnifontView::Graph() const { return m_image->GetGraphicImage(); }

// Height, middle, top and bottom of the image relative to the reference row, in hundredths of the
// reference height. With a reference height of 40, an image 40 rows high and the reference row at
// 30, this gives {100, 25, 75, 25}. Divisions are whole and cut toward zero. A missing reference
// height counts as 1, which keeps the divisor from being zero, and an empty image counts as height
// 0.
std::array<int64_t, 4> OmnifontPositions(const CGraphicImage& graph) {
    const int64_t H = std::max<int64_t>(1, graph.ReferenceHeight);
    const int64_t h = graph.Image.IsEmpty() ? 0 : graph.Image.GetHeight();
    const int64_t y = graph.ReferenceRow;
    return {100 * h / H, 100 * ((2 * y - h) / 2) / H, 100 * y / H, 100 * (h - y) / H};
}

// Cuts the mark out of accented letters, and the dot out of i and j, and returns the pieces as
// samples of the mark's own grapheme. Letters whose mark cannot be parted from the body by a blank
// row are left out.
std::vector<SSample> AccentPartSamples(const std::vector<SSample>& samples) {
    const CGridAccentTable& table = GetAccentTable();
    // Several marks can share a kind; try_emplace keeps the first one listed, and later ones of
    // that kind are ignored.
    std::map<int, CAccentMark> marks;  // by kind
    for (const CAccentMark& m : GetAccentMarks())
        if (m.grapheme != 0) marks.try_emplace(m.kind, m);
    // The dots of plain i and j stand apart from their stems as every mark above does, and a
    // page's accent pass cuts them as marks: without patterns of the dot the marks base takes
    // it for the nearest mark it knows (a tilde). A set without accented letters has no marks
    // base to read them with, and gets no dots either.
    constexpr int kDotAbove = 7;
    const int dotted[] = {GetGraphemeByName("i"), GetGraphemeByName("j")};
    std::vector<SSample> out;
    for (const SSample& s : samples) {
        const CGridAccentTable::CEntry entry = table[s.grapheme];
        const bool dot = std::find(std::begin(dotted), std::end(dotted), s.grapheme) != std::end(dotted);
        // Passes over graphemes without an accent and those that are their own base, unless they
        // are i or j, which the dot test lets through.
        if (!dot && (entry.kind == 0 || entry.base == s.grapheme)) continue;
        const auto mark = marks.find(dot ? kDotAbove : entry.kind);
        // Placement 1 is searched from the top of the image and 2 from the bottom. A mark placed
        // otherwise has no edge to start from, so its letter gives no part.
        if (mark == marks.end() || (mark->second.placement != 1 && mark->second.placement != 2)) continue;
        // Ink per row; the search below needs to know just which rows are blank.
        std::vector<int> ink(s.height, 0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) ink[size_t(y)] += s.At(x, y);
        // Rows [top, bottom) of the mark: from its edge of the image to the first blank row,
        // with ink beyond that row.
        const bool above = mark->second.placement == 1;
        // Example for a mark above: row inks 0, 3, 3, 0, 0, 5, 5 give top 1, bottom 3 and rest 5,
        // so rows 1 and 2 are the mark.
        int top = 0, bottom = 0;
        if (above) {
            while (top < s.height && ink[size_t(top)] == 0) ++top;
            bottom = top;
            while (bottom < s.height && ink[size_t(bottom)] > 0) ++bottom;
            int rest = bottom;
            while (rest < s.height && ink[size_t(rest)] == 0) ++rest;
            // A blank image ends with bottom equal to top. Ink in a single run leaves rest at the
            // height: the mark touches the letter, or one of them is missing, and nothing can be
            // cut.
            if (bottom == top || rest >= s.height) continue;
        } else {
            // The same search mirrored for a mark below: row inks 5, 5, 0, 2, 2, 0 give bottom 5,
            // top 3 and rest 2, so rows 3 and 4 are the mark.
            bottom = s.height;
            while (bottom > 0 && ink[size_t(bottom - 1)] == 0) --bottom;
            top = bottom;
            while (top > 0 && ink[size_t(top - 1)] > 0) --top;
            int rest = top;
            while (rest > 0 && ink[size_t(rest - 1)] == 0) --rest;
            if (bottom == top || rest <= 0) continue;
        }
        // The bounds start crossed and close in on the ink. Rows from top to bottom all hold ink,
        // so the width comes out at least 1.
        int left = s.width, right = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.At(x, y)) left = std::min(left, x), right = std::max(right, x + 1);
        // Starts as a copy, so the face and the other descriptions of the letter carry over;
        // grapheme, geometry, bits and features are replaced below.
        SSample part = s;
        part.grapheme = mark->second.grapheme;
        part.width = uint16_t(right - left);
        part.height = uint16_t(bottom - top);
        // The base line keeps its place on the page: with top 5, a base line at 40 becomes 35,
        // which may lie well below the last row of a mark above. The position ranges of marks
        // depend on this.
        part.baseLine = int16_t(s.baseLine - top);
        // Rows are padded to whole bytes with the leftmost pixel in the highest bit. A part 10
        // wide takes 2 bytes a row, and its pixel 9 is bit 0x40 of the second.
        const size_t stride = (part.width + 7u) / 8;
        part.bits.assign(stride * part.height, 0);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                if (s.At(left + x, top + y)) part.bits[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        // The copied features describe the whole letter, so they are computed anew from the cut
        // image.
        CRecognizerImage image(SampleMetricImage(part), nullptr);
        const SContourFeatures& features = image.EnsureContourFeatures();
        std::copy(features.values, features.values + SContourFeatures::kCount, part.features);
        out.push_back(std::move(part));
    }
    const int dotAbove = marks.count(kDotAbove) ? marks.at(kDotAbove).grapheme : 0;
    // Drops everything when the dot is the sole mark found, whichever letters it was cut from.
    if (std::all_of(out.begin(), out.end(), [&](const SSample& p) { return p.grapheme == dotAbove; })) out.clear();
    return out;
}

// Groups the samples' features by grapheme, clusters each group into patterns, and records for
// each grapheme the range its four positions take, widened by a margin.
void BuildOmnifontBase(COmnifontPatterns& base, const std::vector<SSample>& samples,
                       const SOmnifontTrainOptions& options) {
    constexpr int kValues = COmnifontPatterns::kFeatures;
    // The ordered map makes the records below come out by rising grapheme, with those of one
    // grapheme side by side.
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
            // The first sample of a grapheme sets both ends of the range, so the starting values
            // of a new record cannot stretch it.
            if (fresh) r = {int32_t(q[k]), int32_t(q[k])};
            r.minimum = std::min<int32_t>(r.minimum, int32_t(q[k]));
            r.maximum = std::max<int32_t>(r.maximum, int32_t(q[k]));
        }
    }
    // Counts distinct faces, not samples: many samples of one design earn a grapheme no more
    // patterns.
    std::map<int32_t, std::set<int>> faces;
    for (const SSample& s : samples) faces[s.grapheme].insert(s.face);
    std::vector<CPatternRecord> records;
    for (const auto& [grapheme, list] : features) {
        std::vector<const uint8_t*> vectors;
        for (const auto& v : list) vectors.push_back(v.data());
        int number = 0;
        // With 2 patterns per face and a grapheme seen in 5 faces, at most 10 clusters are asked
        // for.
        const int most = options.patternsPerFace * int(faces[grapheme].size());
        for (const SClusterPattern& c : LeaderClusters(vectors, kValues, options.clusterRadius, most)) {
            uint8_t coded[kValues];
            // Features run to 32 but the coded value stops at 31, so a centre of 32 is stored as
            // 31, together with the weight class of that feature.
            for (int i = 0; i < kValues; ++i)
                coded[i] = CodePatternValue(std::min<int>(c.centre[size_t(i)], 31), c.weightClass[size_t(i)]);
            records.push_back(COmnifontPatterns::MakeRecord(grapheme, number++, coded));
        }
    }
    base.SetPatterns(std::move(records));
    for (auto& [grapheme, record] : ranges) {
        // Widened once all samples are in: a range of 70 to 80 with a margin of 5 becomes 65 to
        // 85.
        for (auto& r : record.q) r = {r.minimum - options.rangeMargin, r.maximum + options.rangeMargin};
        base.SetRangeRecord(grapheme, record);
    }
}

// Takes the variant with the least distance o[1]. The first one stays among equals, and with no
// variant the default answer comes back, which callers recognize by its negative grapheme.
SOmnifontAnswer OmnifontBest(const COmnifontPatterns& base, const COmnifontView& view, bool correction) {
    std::vector<CRecVariant> variants;
    base.CompareAll(view.Features(), view.Graph(), correction, variants);
    SOmnifontAnswer best;
    for (const CRecVariant& v : variants)
        if (v.o[1] < best.distance) best = {v.grapheme, v.o[1]};
    return best;
}

// Counts wrong readings without regard to direction: 3 read as 5 and 5 read as 3 both count for
// the pair (3, 5). A sample whose grapheme has no patterns is passed over, since the base could
// not have answered it.
std::vector<SConfusedPair> ConfusedPairs(const COmnifontPatterns& base, const std::vector<SSample>& samples) {
    std::map<std::pair<int, int>, int> counts;
    for (const SSample& s : samples) {
        const SOmnifontAnswer a = OmnifontBest(base, COmnifontView(s), true);
        if (a.grapheme < 0 || a.grapheme == s.grapheme || !base.HasPatterns(s.grapheme)) continue;
        ++counts[{std::min(a.grapheme, s.grapheme), std::max(a.grapheme, s.grapheme)}];
    }
    std::vector<SConfusedPair> pairs;
    for (const auto& [key, n] : counts) pairs.push_back({key.first, key.second, n});
    // AddDifPatterns stops at the first pair that is too rare, so it needs this falling order. The
    // stable sort leaves equal counts in grapheme order, which keeps the choice of pairs
    // repeatable.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.count > y.count; });
    return pairs;
}

namespace {

// The linear test of one pair, or nothing when it does not separate the training samples.
std::optional<CDiffPatternBody> PairBody(const std::vector<std::array<uint8_t, 73>>& lower,
                                         const std::vector<std::array<uint8_t, 73>>& upper) {
    constexpr int K = COmnifontPatterns::kFeatures;
    if (lower.size() < 3 || upper.size() < 3) return std::nullopt;
    std::array<double, K> ml{}, mu{}, var{};
    for (const auto& v : lower)
        for (int k = 0; k < K; ++k) ml[size_t(k)] += v[size_t(k)] / double(lower.size());
    for (const auto& v : upper)
        for (int k = 0; k < K; ++k) mu[size_t(k)] += v[size_t(k)] / double(upper.size());
    // The variance is pooled over both groups, but each vector is measured from its own group's
    // mean, so the distance between the groups does not count as spread.
    for (const auto* group : {&lower, &upper})
        for (const auto& v : *group)
            for (int k = 0; k < K; ++k) {
                const double m = group == &lower ? ml[size_t(k)] : mu[size_t(k)];
                var[size_t(k)] += (v[size_t(k)] - m) * (v[size_t(k)] - m) / double(lower.size() + upper.size());
            }
    std::array<double, K> w{};
    double largest = 0;
    for (int k = 0; k < K; ++k) {
        // Positive where the lower grapheme has the larger mean, which makes a positive score
        // speak for the lower one. The added 1 keeps the division finite for a feature that does
        // not vary at all.
        w[size_t(k)] = (ml[size_t(k)] - mu[size_t(k)]) / (var[size_t(k)] + 1.0);
        largest = std::max(largest, std::abs(w[size_t(k)]));
    }
    // Equal means in every feature leave nothing to test, and the scale would divide by zero.
    if (largest <= 0) return std::nullopt;
    // Scaled so that no coefficient passes 127 and no score (features 0..32) passes the bias.
    const double scale = std::min(127.0 / largest, 30000.0 / (32.0 * K * largest));
    CDiffPatternBody body;
    // With 73 features the score bound is the tighter one: 30000 / (32 * 73) is about 12.8, so the
    // largest coefficient becomes 13 or -13, and weights below about 4 % of the largest round to
    // 0.
    for (int k = 0; k < K; ++k) body.b[k] = int8_t(std::lround(w[size_t(k)] * scale));
    // Scored with the rounded coefficients, not the exact weights, so that bias and divisor fit
    // what recognition computes. The bias is not set yet; the count further down adds it by hand.
    std::vector<int64_t> sl, su;
    for (const auto& v : lower) sl.push_back(body.LinearScore(v.data()));
    for (const auto& v : upper) su.push_back(body.LinearScore(v.data()));
    const auto mean = [](const std::vector<int64_t>& x) {
        double m = 0;
        for (int64_t v : x) m += double(v) / double(x.size());
        return m;
    };
    const double a = mean(sl), b = mean(su);
    // Rounding can wipe out a weak difference or turn it round.
    if (a <= b) return std::nullopt;
    double spread = 0;
    for (int64_t v : sl) spread += (v - a) * (v - a);
    for (int64_t v : su) spread += (v - b) * (v - b);
    spread = std::sqrt(spread / double(sl.size() + su.size()));
    // Puts zero midway between the means: with means 900 and 300 the bias is -600, and the groups
    // then centre on 300 and -300.
    const long bias = std::lround(-(a + b) / 2);
    if (bias < -32768 || bias > 32767) return std::nullopt;
    body.bias = int16_t(bias);
    // A third of the spread, so one spread is three divisors, which SetRasterTerm counts on. A
    // spread of 600 gives 200; the lower clamp keeps the divisor from being 0.
    body.divisor = int16_t(std::clamp<long>(std::lround(std::max(spread, 1.0) / 3.0), 1, 32767));
    body.inactive = 0;
    int right = 0;
    for (int64_t v : sl) right += v + bias > 0;
    for (int64_t v : su) right += v + bias < 0;
    // A score of exactly 0 counts as wrong for either side. Of 40 samples 38 must be right; 37
    // drop the test.
    if (right * 100 < int(sl.size() + su.size()) * 95) return std::nullopt;
    return body;
}

}  // namespace

namespace {

// How many of the two groups' feature vectors the body puts on their own side, in hundredths.
int PartedShare(const CDiffPatternBody& body, const std::vector<std::array<uint8_t, 73>>& lower,
                const std::vector<std::array<uint8_t, 73>>& upper) {
    // With no samples to check against, nothing speaks against the body, and the division below
    // would be by zero.
    if (lower.empty() && upper.empty()) return 100;
    size_t right = 0;
    for (const auto& v : lower) right += body.LinearScore(v.data()) > 0;
    for (const auto& v : upper) right += body.LinearScore(v.data()) < 0;
    // Cut down to a whole number: 17 right of 19 gives 89.
    return int(right * 100 / (lower.size() + upper.size()));
}

// The features of the samples of the wanted graphemes, by grapheme.
std::map<int, std::vector<std::array<uint8_t, 73>>> FeaturesOf(const std::vector<SSample>& samples,
                                                                const std::set<int>& wanted) {
    std::map<int, std::vector<std::array<uint8_t, 73>>> features;
    for (const SSample& s : samples) {
        // Asked before the view is built, so samples of other graphemes cost no image.
        if (!wanted.count(s.grapheme)) continue;
        const COmnifontView view(s);
        std::array<uint8_t, 73> v;
        std::copy(view.Features(), view.Features() + 73, v.begin());
        features[s.grapheme].push_back(v);
    }
    return features;
}

// A differential pattern for each of the first maxDifPatterns pairs confused at least
// minConfusions times that the base has none for yet, fitted on the training samples. A test
// that parts the pair's validation samples less than 95 times in 100 learned one design's
// strokes: it is fitted again on both (on the test faces the reading of omnifont and raster
// together rose from 96.5 % to 97.4 % with it; fitting every pair on both read the pages
// worse, i as l and l as 1).
int AddDifPatterns(COmnifontPatterns& base, const std::vector<SSample>& samples,
                   const std::vector<SSample>& validation, const std::vector<SConfusedPair>& pairs,
                   const SOmnifontTrainOptions& options) {
    std::vector<SConfusedPair> wantedPairs;
    int letterPairs = 0, ligaturePairs = 0;
    for (const SConfusedPair& p : pairs) {
        // Relies on the pairs being sorted by falling count.
        if (p.count < options.minConfusions) break;
        const bool ligature = IsLigatureGrapheme(p.lower) || IsLigatureGrapheme(p.upper);
        int& taken = ligature ? ligaturePairs : letterPairs;
        // Ligature pairs and letter pairs have separate quotas, so one kind cannot crowd out the
        // other; hence continue and not break. The place is taken before the check for an existing
        // pattern: with a limit of 3 and one of the first three pairs already present, two are
        // added.
        if (taken++ >= (ligature ? options.maxLigatureDifPatterns : options.maxDifPatterns)) continue;
        // Patterns are keyed lower grapheme first with -1 for both numbers; Insert below and the
        // lookup in OmnifontBestWithDifs must use the same key.
        if (base.DifPatterns().Find(p.lower, -1, p.upper, -1) < 0) wantedPairs.push_back(p);
    }
    std::set<int> wanted;
    for (const SConfusedPair& p : wantedPairs) wanted.insert(p.lower), wanted.insert(p.upper);
    // A wanted grapheme without samples reads as an empty list later on, from which PairBody makes
    // no test.
    auto features = FeaturesOf(samples, wanted), checks = FeaturesOf(validation, wanted);
    int added = 0;
    for (const SConfusedPair& p : wantedPairs) {
        auto body = PairBody(features[p.lower], features[p.upper]);
        if (!body || PartedShare(*body, checks[p.lower], checks[p.upper]) < 90) {
            // Copies, because a grapheme can belong to several pairs and the next one must again
            // start from the training samples alone.
            auto lower = features[p.lower], upper = features[p.upper];
            lower.insert(lower.end(), checks[p.lower].begin(), checks[p.lower].end());
            upper.insert(upper.end(), checks[p.upper].begin(), checks[p.upper].end());
            // When the joint fit fails too, a body from the training samples stays in use, if
            // there was one.
            if (auto both = PairBody(lower, upper)) body = both;
        }
        if (!body) continue;
        const int at = base.DifPatterns().Insert(CPatternId(p.lower, -1), CPatternId(p.upper, -1));
        base.DifPatterns().SetBody(at, *body);
        ++added;
    }
    return added;
}

// The pairs of the wrong first readings, most frequent first (then by graphemes).
std::vector<SConfusedPair> CountPairs(const COmnifontPatterns& base, const std::vector<SSample>& samples,
                                      const std::vector<int>& answers) {
    std::map<std::pair<int, int>, int> counts;
    for (size_t i = 0; i < samples.size(); ++i) {
        const int a = answers[i], g = samples[i].grapheme;
        // The answers may come from a reading shared with the raster base, so the answered
        // grapheme too must have patterns here before a pair is worth a test.
        if (a < 0 || a == g || !base.HasPatterns(g) || !base.HasPatterns(a)) continue;
        ++counts[{std::min(a, g), std::max(a, g)}];
    }
    std::vector<SConfusedPair> pairs;
    for (const auto& [key, n] : counts) pairs.push_back({key.first, key.second, n});
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.count > y.count; });
    return pairs;
}

}  // namespace

int BuildOmnifontDifPatterns(COmnifontPatterns& base, const std::vector<SSample>& samples,
                             const std::vector<SSample>& validation, const SOmnifontTrainOptions& options) {
    // Looks for confusions on the validation samples, where the patterns were not fitted.
    return AddDifPatterns(base, samples, validation, ConfusedPairs(base, validation), options);
}

int BuildCombinedDifPatterns(COmnifontPatterns& base, const CRasterPatterns& raster,
                             const std::vector<SSample>& samples, const std::vector<SSample>& validation,
                             const SOmnifontTrainOptions& options) {
    std::vector<int> answers;
    // One answer per validation sample in the same order, since CountPairs matches them by index.
    // Pairs that the omnifont base confused alone already have their test and are not fitted
    // again.
    for (const CRecVariant& v : FirstReadings(base, raster, validation)) answers.push_back(v.grapheme);
    return AddDifPatterns(base, samples, validation, CountPairs(base, validation, answers), options);
}

// Reads like OmnifontBest, then lets the differential pattern of the two nearest variants, if
// there is one, decide between them.
SOmnifontAnswer OmnifontBestWithDifs(const COmnifontPatterns& base, const COmnifontView& view) {
    std::vector<CRecVariant> variants;
    base.CompareAll(view.Features(), view.Graph(), true, variants);
    std::stable_sort(variants.begin(), variants.end(), [](const auto& x, const auto& y) { return x.o[1] < y.o[1]; });
    if (variants.empty()) return {};
    SOmnifontAnswer best{variants[0].grapheme, variants[0].o[1]};
    if (variants.size() < 2) return best;
    const CRecVariant& a = variants[0];
    const CRecVariant& b = variants[1];
    const int lower = std::min(a.grapheme, b.grapheme), upper = std::max(a.grapheme, b.grapheme);
    const int k = base.DifPatterns().Find(lower, -1, upper, -1);
    if (k < 0 || !base.DifPatterns().Pattern(k).body.IsApplied()) return best;
    const CDiffPatternBody& body = base.DifPatterns().Pattern(k).body;
    // Positive: the lower grapheme is the better reading.
    const bool lowerWins = body.LinearScore(view.Features()) > 0;
    // With a = 9 and b = 4 the lower is 4: a positive score gives b, any other gives a.
    const CRecVariant& winner = (lowerWins == (a.grapheme == lower)) ? a : b;
    // The winner keeps its own distance, which may be larger than that of the nearest variant.
    return {winner.grapheme, winner.o[1]};
}

namespace {

// The graphemes that have patterns, rising.
std::vector<int> PatternGraphemes(const COmnifontPatterns& base) {
    // Compares with the last entry alone, so it needs the records of one grapheme to stand
    // together.
    std::vector<int> graphemes;
    for (const CPatternRecord& r : base.Patterns())
        if (graphemes.empty() || graphemes.back() != COmnifontPatterns::GraphemeOf(r))
            graphemes.push_back(COmnifontPatterns::GraphemeOf(r));
    return graphemes;
}

// The base's first answers with the correction on the samples.
SAnswers OmnifontAnswers(const COmnifontPatterns& base, const std::vector<SSample>& samples) {
    SAnswers answers;
    for (const SSample& s : samples) {
        const SOmnifontAnswer a = OmnifontBest(base, COmnifontView(s), true);
        // Samples without an answer are left out, not counted as wrong.
        if (a.grapheme >= 0) answers.Add(a.grapheme, a.distance, a.grapheme == s.grapheme);
    }
    return answers;
}

}  // namespace

namespace {

// Takes ready answers so that several levels can be tried without comparing all samples again.
SCalibration CalibrateOmnifontAnswers(const COmnifontPatterns& base, const SAnswers& answers,
                                      const SOmnifontTrainOptions& options, double level) {
    return CalibrateFromAnswers(answers, PatternGraphemes(base), COmnifontPatterns::kMaxDistance, OmnifontWeightCurve,
                                options.minCalibration, level);
}

}  // namespace

SCalibration CalibrateOmnifont(const COmnifontPatterns& base, const std::vector<SSample>& validation,
                               const SOmnifontTrainOptions& options, double level) {
    return CalibrateOmnifontAnswers(base, OmnifontAnswers(base, validation), options, level);
}

namespace {

// The entry with every segment above the one holding trusted one raw unit wide: a distance
// past the reliable ones reaches 100 within a few units, where the omnifont curve gives its
// least and the raster decides the mean.
CNormalizedWeights Steepened(CNormalizedWeights w, int trusted) {
    if (w.noWeights) return w;
    // The thresholds lie 5 normalized units apart. If trusted is 47, the segment is 9, and with
    // 120 at threshold 9 the following ones become 121, 122 and so on.
    const size_t segment = size_t(trusted / 5);
    for (size_t k = segment + 1; k < w.thresholds.size(); ++k)
        w.thresholds[k] = int16_t(w.thresholds[segment] + int(k - segment));
    return w;
}

}  // namespace

// Tries rising levels until the readings of weight 45 or more are at least 99 % right, or else
// keeps the most precise level. The base and calibration are left with the chosen weights, and the
// level is returned.
double CalibrateOmnifontWithRaster(COmnifontPatterns& base, const CRasterPatterns& raster,
                                   const std::vector<SSample>& validation, const SOmnifontTrainOptions& options,
                                   SCalibration& calibration) {
    // Readings and answers are taken once and held fixed, so the levels differ in their weights
    // alone.
    const std::vector<CRecVariant> first = FirstReadings(base, raster, validation);
    const std::vector<int> graphemes = PatternGraphemes(base);
    const SAnswers answers = OmnifontAnswers(base, validation);
    // From 97 on, a reliable omnifont distance keeps the mean at 45 even where the raster
    // base finds nothing (its curve's least, about -6.7).
    static const double kLevels[] = {97, 100, 120, 150, 200, 250, 300, 350};
    double chosen = 0, best = -1;
    SCalibration bestCalibration;
    for (const double level : kLevels) {
        calibration = CalibrateOmnifontAnswers(base, answers, options, level);
        const int trusted = TrustedNormalizedDistance(OmnifontWeightCurve, level);
        CNormalizedWeightsTable table;
        table.SetDefault(Steepened(calibration.table.Default(), trusted));
        for (int g : graphemes)
            if (calibration.table.Has(g)) table.Set(g, Steepened(calibration.table.Get(g), trusted));
        calibration.table = table;
        // CombinedWeight reads the weights from the base, so they must be in place before the
        // count.
        base.SetWeights(calibration.table);
        int64_t weighty = 0, right = 0;
        for (size_t i = 0; i < validation.size(); ++i) {
            if (first[i].grapheme < 0) continue;
            if (CombinedWeight(base, raster, SampleMetricImage(validation[i]), first[i]) < 45) continue;
            ++weighty;
            right += first[i].grapheme == validation[i].grapheme;
        }
        // If no reading reaches the weight, none of them is wrong, and the level counts as fully
        // precise.
        const double precision = weighty == 0 ? 1.0 : double(right) / double(weighty);
        // Strictly better, so the lower level stays among equals. The first level beats the
        // starting -1, so something is chosen in any case.
        if (precision > best) best = precision, chosen = level, bestCalibration = calibration;
        // In whole numbers: 198 right of 200 is enough. The level that stops the loop is also the
        // best so far, as the earlier ones fell short of 99 %.
        if (100 * right >= 99 * weighty) break;
    }
    // The base still holds the last level tried, which need not be the best.
    calibration = bestCalibration;
    base.SetWeights(calibration.table);
    return chosen;
}

std::vector<uint32_t> OmnifontSizeLimits(const std::vector<SSample>& samples, int margin) {
    std::map<int, std::pair<int64_t, int64_t>> largest;  // (height, width)
    for (const SSample& s : samples) {
        const auto q = SampleGeometry(s);
        auto& [h, w] = largest[s.grapheme];
        h = std::max(h, q[0]), w = std::max(w, q[4]);
    }
    if (largest.empty()) return {};
    // Indexed by grapheme up to the largest one seen. Those without samples keep 32767 in both
    // halves, the greatest limit there is.
    std::vector<uint32_t> limits(size_t(largest.rbegin()->first) + 1, 0x7FFF7FFFu);
    for (const auto& [g, size] : largest) {
        const auto limit = [&](int64_t v) { return uint32_t(std::clamp<int64_t>(v + margin, 0, 32767)); };
        // Height goes in the low half and width in the high half: 120 by 90 with a margin of 5 is
        // stored as 125 and 95. The clamp keeps a height from running over into the width.
        limits[size_t(g)] = limit(size.first) | limit(size.second) << 16;
    }
    return limits;
}

// Sets how many spreads of the score the raster measure can outweigh at its full 15. The term is
// computed from the divisor each time, so repeated calls do not add up, and 0 switches it off.
void SetRasterTerm(COmnifontPatterns& base, int spreads) {
    for (int k = 0; k < base.DifPatterns().Count(); ++k) {
        CDiffPatternBody body = base.DifPatterns().Pattern(k).body;
        if (!body.IsApplied()) continue;
        // One spread of the score is three divisors; the raster measure runs to 15.
        body.a2 = int16_t(std::clamp<int64_t>(int64_t(spreads) * body.divisor * 3 / 15, INT16_MIN, INT16_MAX));
        base.DifPatterns().SetBody(k, body);
    }
}

int ChooseRasterTerm(COmnifontPatterns& base, const CRasterPatterns& raster, const std::vector<SSample>& validation) {
    int best = 0, bestRight = -1;
    for (const int spreads : {0, 1, 2, 4, 8, 16}) {
        SetRasterTerm(base, spreads);
        const SScore score = ScoreOmnifontAndRaster(base, raster, validation, nullptr);
        // The smallest term wins among equals, because a larger one must read more samples right
        // to replace it.
        if (score.right > bestRight) best = spreads, bestRight = score.right;
    }
    // The loop leaves the last term tried in the base, so the best one is set again.
    SetRasterTerm(base, best);
    return best;
}

SCalibration TrainOmnifontBase(const std::string& path, const std::vector<SSample>& training,
                               const std::vector<SSample>& validation, const SProvenance& provenance,
                               const SOmnifontTrainOptions& options, const std::string& rasterBase) {
    std::vector<SSample> trainingParts = training, validationParts = validation;
    for (auto [all, from] : {std::pair(&trainingParts, &training), std::pair(&validationParts, &validation)}) {
        // Cut from the given samples and not from the growing copy, so no part is cut from a part.
        std::vector<SSample> parts = AccentPartSamples(*from);
        all->insert(all->end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    }
    COmnifontPatterns base(u"Normal");
    BuildOmnifontBase(base, trainingParts, options);
    base.SetCoefficients(kFallbackCoefficients);
    // Needs the finished patterns and coefficients, since it reads the validation samples with the
    // base to find the confused pairs.
    BuildOmnifontDifPatterns(base, trainingParts, validationParts, options);
    // By default the raster base of the same folder, the one recognition pairs with this base.
    const std::string rasterPath =
        rasterBase.empty() ? (std::filesystem::path(path).parent_path() / "Raster.pts").string() : rasterBase;
    SCalibration calibration;
    if (std::filesystem::exists(rasterPath)) {
        // Declared ahead of the raster base, so it is destroyed after it.
        CGridSetPoolUser pool;
        CRasterPatterns raster(u"Normal");
        raster.Load(Mrw::CUnicodeString::FromUtf8(rasterPath), static_cast<const CPatternList*>(nullptr));
        // The order matters: the raster term is set on the patterns present at that moment, so the
        // new ones must come first, and the calibration must weigh readings with the final
        // patterns and term.
        BuildCombinedDifPatterns(base, raster, trainingParts, validationParts, options);
        ChooseRasterTerm(base, raster, validationParts);
        CalibrateOmnifontWithRaster(base, raster, validationParts, options, calibration);
    } else {
        calibration = CalibrateOmnifont(base, validationParts, options);
    }
    // Needed for the branch without a raster base; the other one has already set these weights.
    base.SetWeights(calibration.table);
    base.SetSizeLimits(OmnifontSizeLimits(trainingParts, options.rangeMargin));
    base.Write(Mrw::CUnicodeString::FromUtf8(path));
    WriteProvenance(path, provenance);
    return calibration;
}

}  // namespace LumenTrain
