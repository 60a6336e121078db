// Scoring trained bases on harvested samples: top-1 and how often the answers the module's
// weight curve gives 45 or more were right.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/train/SampleSet.h"

class CContourPatterns;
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
    // "name: top-1 r of a (p %); weight 45 or more t, r right (p %)".
    std::string Line(const std::string& name) const;
};

// The samples that keep counts (all when null).
using SampleFilter = std::function<bool(const SSample&)>;
SScore ScoreContour(const CContourPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep);
SScore ScoreRaster(const CRasterPatterns& base, const std::vector<SSample>& samples, const SampleFilter& keep);

// Whether the grapheme is that of an ASCII letter or digit.
bool IsLetterOrDigitGrapheme(int grapheme);

}  // namespace LumenTrain
