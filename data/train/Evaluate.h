// Scoring trained bases on harvested samples: top-1 and how often the answers the module's
// weight curve gives 45 or more were right.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/train/SampleSet.h"

class CContourPatterns;
class COmnifontPatterns;
class CRasterPatterns;
class CMetricImage;
struct CRecVariant;

namespace LumenTrain {

struct SScore {
    int answers = 0, right = 0, trusted = 0, trustedRight = 0;
    void Add(bool ok, bool weighty) {
        ++answers;
        right += ok;
        trusted += weighty;
        trustedRight += ok && weighty;
    }
    // "name: top-1 r of a (p %); weight 45 or more t, r right (p %)", with level in place of
    // "weight 45 or more" when given.
    std::string Line(const std::string& name, const char* level = "weight 45 or more") const;
};

// The samples that keep counts (all when null).
using SampleFilter = std::function<bool(const SSample&)>;
SScore ScoreContour(const CContourPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep);
SScore ScoreRaster(const CRasterPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep);
// The omnifont base with the geometry correction (as the recognizer's position correction
// mode compares) or without; its weighty answers are those of kOmnifontTrustedWeight or more.
SScore ScoreOmnifont(const COmnifontPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep,
                     bool correction = true);
// The omnifont base's first answer after the differential test of its best two readings.
SScore ScoreOmnifontWithDifs(const COmnifontPatterns& base, const std::vector<SSample>& samples,
                             const SampleFilter& keep);
// The mode word of a line's recognition with the settings' defaults and no structural
// programs: omnifont with position correction and differential sorting, raster with its
// geometry, readings related to the raster's first, punctuation by position, the first
// reading raised to its classifiers' weights.
inline constexpr uint32_t kLineRecognitionMode = 0x227B2;

// How the full pipeline of the omnifont character recognizer starts: from the raster
// classification's readings (the recognizer's first reading with both bases), or afresh
// with an empty list, as a page's accent pass reads an arc today; the raster base then
// enters through the differential sorting.
enum class EFlow { handOver, afresh };

// The variants of the omnifont character recognizer for the image: raster classification
// first (handed over or not), then the full pipeline, with the given bases.
std::vector<CRecVariant> RecognizeAsTheLineDoes(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                                                const CMetricImage& image, EFlow flow = EFlow::handOver);
// The weight receiver's combined weight of the variant over the raster and omnifont bases,
// measuring on the image the distances the variant came without; -1 when neither base counts.
int CombinedWeight(const COmnifontPatterns& omnifont, const CRasterPatterns& raster, const CMetricImage& image,
                   const CRecVariant& variant);
// The first reading of RecognizeAsTheLineDoes for each sample (grapheme -1 when there is
// none), the omnifont base given the raster base as its sorting companion for the run.
std::vector<CRecVariant> FirstReadings(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                                       const std::vector<SSample>& samples, EFlow flow = EFlow::handOver);
// Omnifont and raster together as recognition combines them: the first reading of
// RecognizeAsTheLineDoes, weighty when its combined weight is 45 or more.
SScore ScoreOmnifontAndRaster(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                              const std::vector<SSample>& samples, const SampleFilter& keep,
                              EFlow flow = EFlow::handOver);

// The commonest wrong first readings of omnifont and raster together, "truth -> read: count"
// (regular, bold, italic)" a line, most frequent first, at most limit lines.
std::string CombinedConfusions(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                               const std::vector<SSample>& samples, const SampleFilter& keep, size_t limit,
                               EFlow flow = EFlow::handOver);

// Reads an omnifont file alone, with no companion linked. Errors name the file.
void LoadOmnifontFile(COmnifontPatterns& base, const std::string& path);

// Whether the grapheme is that of an ASCII letter or digit.
bool IsLetterOrDigitGrapheme(int grapheme);

}  // namespace LumenTrain
