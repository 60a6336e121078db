// A segment whose graph does not fit the work limit is grown in stretches: the graph of a
// raster line fragment is grown from the segment's first cut to its end, and when the work
// counter passes the limit before that graph is whole, the stretch is grown again to an inner
// gap of the segment nearer its start, until a stretch fits; the rest of the segment is grown
// as the next stretch, from the cut where the kept one ends, with a work counter of its own.
// The stretches make one graph, so a word runs on across them. A stretch that no nearer gap
// can shorten keeps its cut-short growth (its last vertex made final), and the next one goes
// on from there.
#pragma once

#include <vector>

#include "lumen/page/GapFinder.h"

struct SLineSegment;

namespace LineFrag {

// The gaps a stretch that passed the work limit may be grown to instead, best first: the inner
// gaps of segment (a character gap, kind 1, between its gap records and inside its columns)
// that lie wholly right of column fromX and wholly left of column endX, ordered by the
// distance of their middle to the middle of fromX and reachedX (reachedX at most endX), the
// left one first on a tie. Empty when there is none.
std::vector<int> StretchEndCandidates(const std::vector<CGap>& gaps, const SLineSegment& segment, int fromX, int endX,
                                      int reachedX);

}  // namespace LineFrag
