// The version of the code that computes the stored feature vectors: the graphic image (scaling,
// short-run limit, band cleaning, trims), the image features built on it, the contour features
// and the stick images. Pattern files trained by data/train record it and loaders check it; any
// change of that code that can change a single value must raise it, so that data trained under
// the old rules is rebuilt instead of compared with new vectors. The one such constant.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFeatureCodeVersion = 1;

// The header word that marks a trained pattern file's provenance words ('LTRN', bytes 4C 54 52
// 4E); a file without it says nothing about how it was made.
inline constexpr uint32_t kTrainedFileTag = 0x4E52544C;
