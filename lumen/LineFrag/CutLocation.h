// Where a cut through ink crosses the ink of its line, as a small code that the rejection
// rules of the splitters and the pair rules of the readings compare: 0, 1 or 2 for one short
// crossing in the lower, middle or upper third of a character's span, 3 and 4 for a crossing
// of (nearly) the whole height with short or long interruptions, 5 and 6 for other crossings,
// 7 for a cut through no ink, 10 for a cut that has no traced rows.
#pragma once

#include <vector>

class CGraphBound;
class CRLEImage;

namespace LineFrag {

// One row of a traced cut: its x and, of the row's runs, the start of the first one that does
// not lie wholly left of the cut (none: a start past every x) and the end of the run before
// that one (none: an end before every x).
struct SCutRow {
    int x = 0;
    int runStart = 0;
    int previousEnd = 0;
};

// The rows of a line image that a cut crosses: their count, the first such row (or the first
// row touched diagonally across the cut) and the row after the last; first is -1 when unset.
struct SCutCrossing {
    int count = 0;
    int first = -1;
    int end = 0;
};

constexpr int kCutNoRows = 10;
constexpr int kCutNoInk = 7;

// The traced rows of a cut over every row of the line image.
std::vector<SCutRow> TraceCut(const CGraphBound& cut, const CRLEImage& lineImage);

SCutCrossing AnalyseCutCrossing(const std::vector<SCutRow>& rows);

// The code of a traced cut for a character whose rows run from top to bottom (exclusive), its
// thirds measured from top to reference; an empty trace gives 10.
int GetCutLocationCode(const std::vector<SCutRow>& rows, int top, int bottom, int reference);

}  // namespace LineFrag
