// Training the contour pattern base from harvested samples: patterns per grapheme by
// clustering, a weight class per feature from its spread in the cluster, and the normalized
// weights table calibrated on validation samples: raw distances map to normalized distances
// so that the module's contour weight curve gives 45 or more exactly to the distances whose
// answers were right at least 99 times in 100.
//
// The contour file leaves six header words unused (offset 24); trained files keep there:
//   24  4   'LTRN' (bytes 4C 54 52 4E): the words below are set
//   28  4   feature-code version of the vectors
//   32  8   inputs hash of the training samples
//   40  8   inputs hash of the validation samples
// The raster file leaves four (h5 at 20, h7..h9 at 28): 'LTRN', the version, and at 32 the
// FNV-1a 64 of the two inputs hashes (training, validation; 16 bytes little-endian).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/train/SampleSet.h"
#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"

namespace LumenTrain {

struct SContourTrainOptions {
    int maxPatterns = 12;       // per grapheme
    int clusterRadius = 40;     // squared distance over the 74 values that joins a cluster
    int minCalibration = 10;    // answers a grapheme needs for an entry of its own
};

// A cluster of feature vectors: its rounded mean, and for each value the weight class its
// spread in the cluster gives (values that vary little weigh fully, loose ones little).
struct SClusterPattern {
    std::vector<uint8_t> centre, weightClass;
    int count = 0;
};
// Leader clustering in input order: a vector joins the nearest cluster when its squared
// distance to that cluster's mean is within radius, else opens a new one while there are fewer
// than maxClusters. Clusters in the order they formed.
std::vector<SClusterPattern> LeaderClusters(const std::vector<const uint8_t*>& vectors, int values, int radius,
                                            int maxClusters);

// Records sorted by grapheme, each grapheme's patterns in the order their clusters formed.
std::vector<CPatternRecord> BuildContourRecords(const std::vector<SSample>& samples,
                                                const SContourTrainOptions& options);

// The largest normalized distance to which a weight curve of the module gives level or more.
int TrustedNormalizedDistance(double (*curve)(int), double level = 45.0);
inline int ContourTrustedNormalizedDistance() { return TrustedNormalizedDistance(ContourWeightCurve); }

// Twenty strictly rising thresholds (the first above 0) from (raw distance, right) answers:
// with R the largest answered distance up to which the answers at or below every distance are at least
// 99 % right (-1 when none is), distances 0..R map to normalized distances 0..trusted and
// R+1..maxDistance on to 100. noWeights when answers is empty.
CNormalizedWeights FitNormalizedWeights(const std::vector<std::pair<int, bool>>& answers, int maxDistance,
                                        int trusted);

struct SCalibration {
    CNormalizedWeightsTable table;
    int answers = 0, right = 0;  // top-1 over the validation samples
    int trusted = 0, trustedRight = 0;  // those whose weight by the base's curve is 45 or more
    int ownEntries = 0;          // graphemes fitted on their own answers; the others that have
                                 // patterns take the default fit as their entry
};

// The top-1 answers of one base over the validation samples, as (raw distance, right).
struct SAnswers {
    std::vector<std::pair<int, bool>> all;
    std::map<int, std::vector<std::pair<int, bool>>> byAnswer;  // by the grapheme answered
    void Add(int answered, int distance, bool right) {
        all.emplace_back(distance, right);
        byAnswer[answered].emplace_back(distance, right);
    }
};
// Fits the table from the answers: the default on all of them, and an entry for every
// grapheme with patterns (the weight receiver counts a base only for graphemes with entries of
// their own), fitted on its own answers when it has at least minAnswers, else the default.
// The 99 % reliable distances map to the normalized distances the curve weighs level or more
// (trusted then counts the answers at that level).
SCalibration CalibrateFromAnswers(const SAnswers& answers, const std::vector<int>& graphemes, int maxDistance,
                                  double (*curve)(int), int minAnswers, double level = 45.0);
SCalibration CalibrateWeights(const CCommonPatternSet& set, const std::vector<SSample>& validation,
                              const SContourTrainOptions& options);

struct SProvenance {
    bool present = false;
    uint32_t featureVersion = 0;
    uint64_t trainingHash = 0, validationHash = 0;
    friend bool operator==(const SProvenance&, const SProvenance&) = default;
};

// Sets the provenance words of a written contour (.svc), raster (.pts) or omnifont (.pat) file
// in place.
void WriteProvenance(const std::string& path, const SProvenance& provenance);
// Writes the contour file through the module's writer, then the provenance words.
void WriteContourFile(const std::string& path, const CCommonPatternSet& set, const CNormalizedWeightsTable& weights,
                      const SProvenance& provenance);
// The provenance words of a contour, raster or omnifont file (present false when they are not
// ours; a raster file gives its combined hash as trainingHash, an omnifont file that hash
// folded). Raises ERR_BAD_ARCHIVE naming the file when it is shorter than its header.
SProvenance ReadProvenance(const std::string& path);
// Whether the file's words are those expected would give.
bool ProvenanceMatches(const std::string& path, const SProvenance& expected);
// A warning naming the file and the command that rebuilds it when its provenance (found)
// differs from expected; empty when it matches.
std::string ProvenanceWarning(const std::string& path, const SProvenance& found, const SProvenance& expected);

}  // namespace LumenTrain
