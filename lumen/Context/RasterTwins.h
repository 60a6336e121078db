// The image-level comparison of two graphemes that the page text asks when it weighs how
// certain a letter is: whether the two are one letter whose accents the image cannot tell apart.
#pragma once

#include <cstdint>

namespace Context {

// True when a and b are the same grapheme, or share their base letter and recognition may take
// the accent of either for the other's (the accent confusion table, either way round; no accent
// counts as an accent kind of its own). A letter that only looks accented has no twin; a
// grapheme outside the accent table is its own base. Safe from any thread once the accent
// tables are built.
bool AreConfusableTwins(int32_t a, int32_t b);

}  // namespace Context
