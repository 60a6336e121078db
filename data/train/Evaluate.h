// Scoring trained bases on harvested samples: top-1 and how often the answers the module's
// weight curve gives 45 or more were right.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/train/SampleSet.h"

class CContourPatterns;
class COmnifontPatterns;
class CRasterPatterns;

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
// Omnifont and raster together, as the normalized weight receiver combines them: every
// grapheme either base names gets the mean of the two curves at its normalized distances, and
// the heaviest answers.
SScore ScoreOmnifontAndRaster(const COmnifontPatterns& omnifont, const CRasterPatterns& raster,
                              const std::vector<SSample>& samples, const SampleFilter& keep);

// Reads an omnifont file alone, with no companion linked. Errors name the file.
void LoadOmnifontFile(COmnifontPatterns& base, const std::string& path);

// Whether the grapheme is that of an ASCII letter or digit.
bool IsLetterOrDigitGrapheme(int grapheme);

}  // namespace LumenTrain
