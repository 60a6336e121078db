// The version of the code that computes the stored feature vectors (image features, contour
// features, stick images). Pattern files trained by data/train record it; bump it whenever that
// code changes its results, so that a loader can tell a file trained by older code.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFeatureCodeVersion = 1;

// The header word that marks a trained pattern file's provenance words ('LTRN', bytes 4C 54 52
// 4E); a file without it says nothing about how it was made.
inline constexpr uint32_t kTrainedFileTag = 0x4E52544C;
