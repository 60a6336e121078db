// Row and column readings of a line image that the line steps share.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

using LineRun = std::pair<int, int>;  // [start, end) of a black run

// The black runs of every row.
std::vector<std::vector<LineRun>> ReadRowRuns(const CRLEImage& image);
// Per column: the black pixel count, the first black row and the row after the last black one
// (both 0 for an empty column).
void ColumnProfiles(const CRLEImage& image, std::vector<int16_t>& count, std::vector<int16_t>& top,
                    std::vector<int16_t>& bottom);
