// The structural comparison of a merged letter with its division ("m" against "r" "n") on the
// image of the disputed stretch. Context analysis asks it; the structural-language layer, which
// context analysis cannot see, installs it at start-up. Without one no comparison runs.
#pragma once

#include <cstdint>
#include <optional>

class CMetricImage;

namespace LineFrag {

// Runs the differential structural pattern of the grapheme pair in the "Structural" set of the
// text type over image, each grapheme a compared variant of weight 0: positive favours first,
// negative second, 0x7FFFFFFF decides nothing; none when the set has no pattern for the pair.
using DivisionPatternRunner = std::optional<int32_t> (*)(const CMetricImage& image, uint32_t textType,
                                                         int32_t first, int32_t second);

inline DivisionPatternRunner& DivisionPatternRunnerSlot() noexcept
{
    static DivisionPatternRunner runner = nullptr;
    return runner;
}
// Null removes it.
inline void SetDivisionPatternRunner(DivisionPatternRunner runner) noexcept { DivisionPatternRunnerSlot() = runner; }
inline DivisionPatternRunner GetDivisionPatternRunner() noexcept { return DivisionPatternRunnerSlot(); }

}  // namespace LineFrag
