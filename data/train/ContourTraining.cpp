// Clustering, weight classes and calibration of the contour pattern base.
#include "data/train/ContourTraining.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <map>

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

// The first provenance word in every layout. ReadProvenance takes any other value there to mean
// that the file carries no words of ours.
constexpr uint32_t kTag = kTrainedFileTag;
// Length of a sample's feature vector. Clustering, the records and the calibration queries all
// have to use the same length.
constexpr int kValues = 74;

// The largest class whose factor c keeps the expected contribution c * (variance + 1/2) within
// 1/2: features that vary little in the cluster weigh fully, loose ones little.
int WeightClass(double variance) {
    // Entry 0 is never returned: class 1 is the floor however large the variance. Variance 0 gives
    // limit 1 and class 7; variance 0.5 gives limit 0.5, where 2/5 is the largest factor that
    // fits, so class 5; variance 2 gives limit 0.2 and class 3.
    static const double kFactors[8] = {0, 1.0 / 16, 1.0 / 10, 5.0 / 32, 1.0 / 4, 2.0 / 5, 5.0 / 8, 1};
    const double limit = 0.5 / (variance + 0.5);
    // The small tolerance keeps a variance that lies exactly on a boundary in the higher class
    // despite rounding: variance 0.3 gives limit 0.625, which is the factor of class 6.
    for (int w = 7; w > 1; --w)
        if (kFactors[w] <= limit + 1e-12) return w;
    return 1;
}

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

// A cluster under construction. Sums and squares are kept as integers, so the mean and spread do
// not drift as vectors are added. A new cluster has count 0 and a zero centre that means nothing
// yet, so LeaderClusters adds the first vector as soon as it creates one.
struct SCluster {
    std::vector<int64_t> sum, squares;
    std::vector<uint8_t> centre;
    int64_t count = 0;

    explicit SCluster(size_t values) : sum(values), squares(values), centre(values) {}
    void Add(const uint8_t* v) {
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += v[i], squares[i] += v[i] * v[i];
        ++count;
        // Integer rounding to the nearest value, halves upward: sum 7 over 2 vectors gives (14 +
        // 2) / 4 = 4, and sum 10 over 3 gives (20 + 3) / 6 = 3.
        for (size_t i = 0; i < sum.size(); ++i) centre[i] = uint8_t((2 * sum[i] + count) / (2 * count));
    }
    // Squared distance to the rounded centre, not to the exact mean. The bytes are promoted to int
    // before subtracting, so negative differences are fine.
    int Distance(const uint8_t* v) const {
        int d = 0;
        for (size_t i = 0; i < sum.size(); ++i) d += (v[i] - centre[i]) * (v[i] - centre[i]);
        return d;
    }
};

}  // namespace

// One pass with no reassignment: each join moves the centre, so an early member can end up farther
// than radius from the final one, and the same vectors in another order can give other clusters.
// Each vector must hold at least the given number of values.
std::vector<SClusterPattern> LeaderClusters(const std::vector<const uint8_t*>& vectors, int values, int radius,
                                            int maxClusters) {
    std::vector<SCluster> list;
    for (const uint8_t* v : vectors) {
        int best = -1, bestDistance = 0;
        for (size_t c = 0; c < list.size(); ++c) {
            const int d = list[c].Distance(v);
            // The strict comparison leaves a tie with the cluster that formed first.
            if (best < 0 || d < bestDistance) best = int(c), bestDistance = d;
        }
        // With radius 40, a distance of 40 joins and 41 opens a cluster. Once maxClusters is
        // reached a distant vector still joins its nearest cluster, which widens that cluster's
        // spread and can lower its weight classes. The first vector opens a cluster whatever the
        // limit.
        if (best < 0 || (bestDistance > radius && int(list.size()) < maxClusters)) {
            list.emplace_back(size_t(values));
            best = int(list.size()) - 1;
        }
        list[size_t(best)].Add(v);
    }
    std::vector<SClusterPattern> out;
    for (const SCluster& c : list) {
        SClusterPattern p;
        p.count = int(c.count);
        for (size_t i = 0; i < c.sum.size(); ++i) {
            // The exact mean is used for the variance, as the rounded centre would distort it.
            // Values 2 and 4 give 20 / 2 - 3 * 3 = 1, hence limit 1/3 and class 4. Rounding can
            // push the difference slightly below zero, so it is clamped.
            const double mean = double(c.sum[i]) / double(c.count);
            p.centre.push_back(c.centre[i]);
            p.weightClass.push_back(
                uint8_t(WeightClass(std::max(0.0, double(c.squares[i]) / double(c.count) - mean * mean))));
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<CPatternRecord> BuildContourRecords(const std::vector<SSample>& samples,
                                                const SContourTrainOptions& options) {
    // The map's key order is what sorts the records by grapheme. It holds pointers to the samples'
    // features, not copies.
    std::map<int32_t, std::vector<const uint8_t*>> byGrapheme;
    for (const SSample& s : samples) byGrapheme[s.grapheme].push_back(s.features);
    std::vector<CPatternRecord> records;
    for (const auto& [grapheme, vectors] : byGrapheme)
        for (const SClusterPattern& c : LeaderClusters(vectors, kValues, options.clusterRadius, options.maxPatterns)) {
            CPatternRecord r;
            r.Key = uint32_t(grapheme);
            // Only the stored centre is capped, so a mean of 37 is coded as 30; the weight class
            // still comes from the uncapped values.
            for (int i = 0; i < kValues; ++i)
                r.Coded[i] = CodePatternValue(std::min<int>(c.centre[size_t(i)], 30), c.weightClass[size_t(i)]);
            records.push_back(r);
        }
    return records;
}

// Scans the whole range instead of stopping at the first miss, so on a curve that dips and
// recovers the last distance reaching level counts. The assertion also covers a curve that never
// reaches it, and gives FitNormalizedWeights at least one whole segment of five below the trusted
// distance.
int TrustedNormalizedDistance(double (*curve)(int), double level) {
    int trusted = -1;
    for (int d = 0; d <= 100; ++d)
        if (curve(d) >= level) trusted = d;
    MRW_ASSERT(trusted >= 5);
    return trusted;
}

CNormalizedWeights FitNormalizedWeights(const std::vector<std::pair<int, bool>>& answers, int maxDistance,
                                        int trusted) {
    CNormalizedWeights w;
    if (answers.empty()) return w;
    // A trusted distance of 5 to 94 puts segment between 1 and 18, so neither segment nor 19 -
    // segment, both divisors below, can be zero. The bound on maxDistance keeps the thresholds
    // within int16_t.
    MRW_ASSERT(maxDistance >= 100 && trusted >= 5 && trusted < 95 && maxDistance < 32000);
    std::vector<int64_t> all(size_t(maxDistance) + 1), right(size_t(maxDistance) + 1);
    for (const auto& [raw, ok] : answers) {
        // Distances outside the range are counted at its ends, which keeps the index valid.
        const size_t d = size_t(std::clamp(raw, 0, maxDistance));
        ++all[d];
        right[d] += ok;
    }
    // Walking up from distance 0, the last distance answered before the answers so far fall
    // below 99 %: a distance no answer reached is not known to be reliable (when every answer
    // was right, the farthest one bounds it, not the base's no-match distance).
    int reliable = -1;
    int64_t a = 0, r = 0;
    for (int d = 0; d <= maxDistance; ++d) {
        a += all[size_t(d)];
        r += right[size_t(d)];
        // Whole distances are judged at once, so the order of the answers does not matter. One
        // wrong in 100 passes (9900 is not below 9900), while two wrong in 150 stop the walk
        // (14800 < 14850). If the nearest distance answered already fails, reliable stays -1.
        if (a > 0 && 100 * r < 99 * a) break;
        if (all[size_t(d)] > 0) reliable = d;
    }
    // The segment of the table that holds the trusted normalized distance is made five raw
    // units wide, one normalized unit each, and placed so that R maps to trusted exactly and
    // R + 1 beyond it; the segments below share 0..R evenly, those above R..maxDistance. (When
    // R is below the segment's index the lowest thresholds cannot all fit under it, and the
    // few smallest distances stay trusted whatever their answers.)
    const int segment = trusted / 5, into = trusted % 5;
    // With trusted 47 and reliable 60, segment is 9, into is 2 and start is 58. The loop below
    // ends with t[8] = 58 and t[9] becomes 63, so raw 60 lies two units into its segment, at 45 +
    // 2 = 47. The lower bound leaves room for rising thresholds: reliable -1 gives start 9 and
    // thresholds 1 to 9.
    const int start = std::max(reliable - into, segment);
    w.noWeights = false;
    auto& t = w.thresholds;
    for (int k = 0; k < segment; ++k) t[size_t(k)] = int16_t((k + 1) * start / segment);
    t[size_t(segment)] = int16_t(start + 5);
    // Spreads the rest evenly up to maxDistance: with start 58 and maxDistance 1000, t[10] is 63 +
    // 937 / 10 = 156 and t[19] is 1000. When start is close to maxDistance the even steps shrink
    // to nothing, and the previous threshold plus one keeps the table strictly rising.
    for (int k = segment + 1; k < 20; ++k)
        t[size_t(k)] = int16_t(std::max<int>(t[size_t(k - 1)] + 1, start + 5 + (k - segment) * (maxDistance - start - 5) /
                                                                              (19 - segment)));
    return w;
}

SCalibration CalibrateFromAnswers(const SAnswers& answers, const std::vector<int>& graphemes, int maxDistance,
                                  double (*curve)(int), int minAnswers, double level) {
    SCalibration out;
    const int trusted = TrustedNormalizedDistance(curve, level);
    const CNormalizedWeights common = FitNormalizedWeights(answers.all, maxDistance, trusted);
    out.table.SetDefault(common);
    for (int grapheme : graphemes) {
        // The list repeats a grapheme once for each of its patterns; the first occurrence makes
        // the entry and the others are skipped.
        if (out.table.Has(grapheme)) continue;
        const auto it = answers.byAnswer.find(grapheme);
        if (it != answers.byAnswer.end() && int(it->second.size()) >= minAnswers) {
            out.table.Set(grapheme, FitNormalizedWeights(it->second, maxDistance, trusted));
            ++out.ownEntries;
        } else if (!common.noWeights) {
            out.table.Set(grapheme, common);
        }
    }
    // Counted only after the table is complete, since the trusted figures read it. These are the
    // answers the table was fitted on, so the figures describe the fit, not its success on new
    // samples. An answer whose grapheme has no entry counts in answers and right but not as
    // trusted.
    for (const auto& [grapheme, list] : answers.byAnswer)
        for (const auto& [distance, ok] : list) {
            ++out.answers;
            out.right += ok;
            if (out.table.Has(grapheme) && curve(out.table.GetNormalizedDistance(grapheme, distance)) >= level)
                ++out.trusted, out.trustedRight += ok;
        }
    return out;
}

SCalibration CalibrateWeights(const CCommonPatternSet& set, const std::vector<SSample>& validation,
                              const SContourTrainOptions& options) {
    SAnswers answers;
    for (const SSample& s : validation) {
        const std::vector<CPatternMatch> found = set.FindNearest(CFeatureQuery(s.features, kValues));
        // Filed under the grapheme answered, not the true one, because the table is looked up by
        // the answer. A sample of grapheme 7 read as 9 is a wrong answer of 9. Samples without a
        // match add nothing.
        if (!found.empty()) answers.Add(found[0].grapheme, found[0].distance, found[0].grapheme == s.grapheme);
    }
    std::vector<int> graphemes;
    for (const CPatternRecord& r : set.Records()) graphemes.push_back(int(r.Key));
    return CalibrateFromAnswers(answers, graphemes, CCommonPatternSet::kMaxDistance, ContourWeightCurve,
                                options.minCalibration);
}

namespace {

// Where a file keeps the words: the contour header's six unused words, the raster header's
// four (h5, h7..h9), which hold one hash of both inputs, or the omnifont header's three (H3, H8,
// H9), which hold that hash folded to 32 bits.
std::vector<size_t> ProvenanceOffsets(const std::string& path) {
    if (path.ends_with(".pts")) return {20, 28, 32, 36};
    if (path.ends_with(".pat")) return {12, 32, 36};
    if (path.ends_with(".dif")) return {24, 28, 32, 36};
    return {24, 28, 32, 36, 40, 44};
}

// Expects a count of 3, 4 or 6, the lengths ProvenanceOffsets returns. Hashes are split with the
// low word first, the order in which ReadProvenance joins them.
std::vector<uint32_t> ProvenanceWords(const SProvenance& p, size_t count) {
    if (count == 6)
        return {kTag, p.featureVersion, uint32_t(p.trainingHash), uint32_t(p.trainingHash >> 32),
                uint32_t(p.validationHash), uint32_t(p.validationHash >> 32)};
    const uint64_t both[2] = {p.trainingHash, p.validationHash};
    const uint64_t h = Fnv1a64(both, sizeof both);
    if (count == 3) return {kTag, p.featureVersion, uint32_t(h) ^ uint32_t(h >> 32)};
    return {kTag, p.featureVersion, uint32_t(h), uint32_t(h >> 32)};
}

}  // namespace

// Patches the words in memory and replaces the file as a whole, leaving all other bytes as they
// were. The size is checked first: a contour file needs 48 bytes, the other kinds 40.
void WriteProvenance(const std::string& path, const SProvenance& provenance) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::vector<size_t> offsets = ProvenanceOffsets(path);
    if (bytes.size() < offsets.back() + 4) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, U(path));
    const std::vector<uint32_t> words = ProvenanceWords(provenance, offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        for (size_t b = 0; b < 4; ++b) bytes[offsets[i] + b] = uint8_t(words[i] >> (8 * b));
    WriteFileAtomically(path, bytes);
}

void WriteContourFile(const std::string& path, const CCommonPatternSet& set, const CNormalizedWeightsTable& weights,
                      const SProvenance& provenance) {
    // The patterns go first because WriteProvenance edits a file that already exists.
    CContourPatterns::Write(U(path), set, &weights);
    WriteProvenance(path, provenance);
}

// Compares the words as stored rather than two SProvenance values, since the combined or folded
// hash cannot be split back into its inputs. A file without our tag already differs at the first
// word. The present flag of expected plays no part.
bool ProvenanceMatches(const std::string& path, const SProvenance& expected) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::vector<size_t> offsets = ProvenanceOffsets(path);
    if (bytes.size() < offsets.back() + 4) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, U(path));
    const std::vector<uint32_t> words = ProvenanceWords(expected, offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4; ++b) w |= uint32_t(bytes[offsets[i] + b]) << (8 * b);
        if (w != words[i]) return false;
    }
    return true;
}

SProvenance ReadProvenance(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const std::vector<size_t> offsets = ProvenanceOffsets(path);
    if (bytes.size() < offsets.back() + 4) Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, U(path));
    std::vector<uint32_t> words;
    for (size_t at : offsets) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4; ++b) w |= uint32_t(bytes[at + b]) << (8 * b);
        words.push_back(w);
    }
    SProvenance p;
    // Without the tag the remaining words belong to someone else, so they are not interpreted and
    // the default result, present false, is returned.
    if (words[0] != kTag) return p;
    p.present = true;
    p.featureVersion = words[1];
    // The three-word layout has no words[3]. For raster and omnifont files validationHash stays 0,
    // so comparing this result with a full SProvenance by == does not tell whether the file is
    // current; ProvenanceMatches does.
    p.trainingHash = words.size() == 3 ? words[2] : uint64_t(words[2]) | uint64_t(words[3]) << 32;
    if (words.size() == 6) p.validationHash = uint64_t(words[4]) | uint64_t(words[5]) << 32;
    return p;
}

std::string ProvenanceWarning(const std::string& path, const SProvenance& found, const SProvenance& expected) {
    std::string why;
    // The first reason that applies is the one reported. A version difference would also make the
    // words differ, so it is tested before the general comparison to give the more exact message.
    if (!found.present) why = "it does not say how it was made";
    else if (found.featureVersion != expected.featureVersion)
        why = "its feature vectors come from feature code version " + std::to_string(found.featureVersion) +
              ", this program computes version " + std::to_string(expected.featureVersion);
    else if (!ProvenanceMatches(path, expected))
        why = "it was trained from other fonts or settings than data/fonts.lock and the harvest give now";
    if (why.empty()) return why;
    return "Warning: the pattern file " + path + " is stale: " + why +
           ". Rebuild it with data/train/build-patterns.sh.";
}

}  // namespace LumenTrain
