// The structural comparison of a merged letter with its division, for context analysis
// (LineFrag/DivisionPatternHook.h; installed at start-up).
#pragma once

#include <cstdint>
#include <optional>

class CMetricImage;

// The differential pattern of the pair (first, second) in the "Structural" set of the text
// type, run over image with the two graphemes as the compared variants (weight 0): its score
// from first's side (0x7FFFFFFF decides nothing), or none when no pattern exists for the pair
// or no structural programs are present at all. A "Structural" selection without its pattern
// set is an internal error.
std::optional<int32_t> RunStructDivisionPattern(const CMetricImage& image, uint32_t textType, int32_t first,
                                                int32_t second);
