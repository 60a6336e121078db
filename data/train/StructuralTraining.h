// The weights of the differential structural programs: for each differential code of a
// standard patterns file, the features its program measures on harvested samples of the
// pair's two graphemes, and a logistic regression over them (fitted on the training samples,
// checked on the validation samples) turned into the integer weights of the pattern-set file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/train/SampleSet.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/Spl/StructPatternSet.h"

class CRasterPatterns;
class COmnifontPatterns;
class CContourPatterns;

namespace LumenTrain {

// The classifiers a program's context asks (the omnifont and contour bases may be null).
struct SStructuralBases {
    const CRasterPatterns* raster = nullptr;
    const COmnifontPatterns* omnifont = nullptr;
    const CContourPatterns* contour = nullptr;
};

// What the program of code measures on sample, read as the first and the second grapheme of
// the code's pair; empty when the sample has no ink or the program stops with an interpreter
// error.
std::vector<int32_t> MeasurePairFeatures(const CStructDiffPatternCode& code, const SSample& sample,
                                         const SStructuralBases& bases);

// How a fitted pair does: the samples of its two graphemes and how many its score reads
// right (a positive score for the first grapheme, a negative one for the second).
struct SPairScore {
    int count = 0, right = 0;
    int skipped = 0;  // samples the program measured nothing on
};

struct SPairFit {
    CStructDiffRecord record;
    SPairScore training, validation;
    double meanAbsScore = 0;  // of the training samples
};

// The logistic regression on (features, first grapheme?) rows, in the file's integer form:
// coefficients and bias scaled alike, the training means as the defaults of undefined
// features, and the divisor that puts the median |score| of the training rows at 80, the
// value a forced decision gives. Deterministic: the same rows give the same record.
CStructDiffRecord FitPairWeights(const std::vector<std::vector<int32_t>>& features, const std::vector<bool>& first);

// The score the record gives features of code's program, as the recognizer's differential
// pattern computes it.
int32_t PairScore(const CStructDiffPatternCode& code, const CStructDiffRecord& record, const std::vector<int32_t>& features);

// Fits every differential code of code on the training samples of its pair and scores it on
// the validation samples, in the code's order (the order of the file's records).
std::vector<SPairFit> FitStructuralWeights(const CStructCode& code, const SStructuralBases& bases,
                                           const std::vector<SSample>& training, const std::vector<SSample>& validation);

// For a folder holding both structural files: the warning for a Structur.str whose weights
// were fitted for another assembly than StructCo.spt's (it would be refused when loaded),
// naming the command that rebuilds them; empty when they fit or a file is missing.
std::string StructuralWeightsWarning(const std::string& folder);

// The pattern-set file's bytes for the fits, bound to the assembly hash.
std::vector<uint8_t> EncodeStructuralFile(uint32_t assemblyHash, const std::vector<SPairFit>& fits);

}  // namespace LumenTrain
