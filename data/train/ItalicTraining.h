// Training the italic difference patterns from harvested samples: per grapheme one linear test
// on the 73 image features the omnifont recognizer computes, telling the grapheme's italic
// samples from its upright (regular and bold) ones. The score is positive for upright and
// negative for italic, as the italic class of a character reads it (a negative score: italic).
#pragma once

#include <string>
#include <vector>

#include "data/train/ContourTraining.h"
#include "data/train/SampleSet.h"
#include "lumen/VidOvide/classifiers/ItalicDifPatterns.h"

namespace LumenTrain {

struct SItalicTrainOptions {
    int minSamples = 3;  // of each kind, italic and upright, for a grapheme to get a pattern
    int minRight = 90;   // a test that parts fewer of its training samples per 100 is dropped
};

// Italic and upright samples scored by the base: how many had a pattern, and how many of
// those it told right.
struct SItalicScore {
    int answers = 0, right = 0;
};

// Fills base with a pattern for every grapheme that has enough italic and upright training
// samples and whose test parts them well enough: coefficients from the difference of the two
// groups' mean features over their pooled spread (scaled to int8), the bias at the cut that
// parts the training scores best (the midpoint of the means on ties), the norm one spread of
// the score, so that Evaluate gives about 100 per spread. No descriptors. Answers how many.
int BuildItalicDiffPatterns(CItalicDiffPatterns& base, const std::vector<SSample>& training,
                            const SItalicTrainOptions& options = {});

SItalicScore ScoreItalicDiffPatterns(const CItalicDiffPatterns& base, const std::vector<SSample>& samples);

// Builds the base from the training samples, writes it with the provenance and answers its
// score on the validation samples.
SItalicScore TrainItalicDiffBase(const std::string& path, const std::vector<SSample>& training,
                                 const std::vector<SSample>& validation, const SProvenance& provenance,
                                 const SItalicTrainOptions& options = {});

}  // namespace LumenTrain
