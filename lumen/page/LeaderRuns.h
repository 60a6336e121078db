// The tests of leader runs: whether two neighbouring ink intervals of a line may be joined into
// one run, whether a run is a leader, and at which height a leader lies; and the final stage of
// the leader finder that applies them to the line's intervals.
//
// All arithmetic is on signed 32-bit integers and every division truncates toward zero, so the
// thresholds are integer fractions of the height unit h (for h = 10: 6h/5 = 12, 3h/4 = 7,
// 7h/4 = 17, h/3 = 3, 5h/2 = 25, 5h = 50, 2h = 20, 9h/10 = 9, h/4 = 2, h/15 = 0).
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"

// The line as the tests read it, in pixels of the line image; rows count down from the top.
// Not owned: the arrays live as long as the leader finder that lends them.
struct SLeaderLineData {
    int32_t width = 0;   // W, columns
    int32_t height = 0;  // H, rows
    int32_t base = 0;    // b, the base line row
    int32_t unit = 1;    // h, at least 1
    const int16_t* counts = nullptr;   // per column its ink count; 0 for an empty column
    const int16_t* tops = nullptr;     // T: H minus the column's topmost ink row (0 when empty)
    const int16_t* bottoms = nullptr;  // B: one past the column's lowest ink row (0 when empty)
};

// Leader kinds of an interval record.
enum : int32_t {
    LK_UNCLASSIFIED = 0,
    LK_FLOATING = 1,   // clear of the base line: dashes
    LK_ON_BASE = 2,    // on the base line: dots and rules
    LK_HIGH = 3,       // the ink's lower edge more than 9h/10 above the base line
    LK_MARKED = 4,     // marked before the final stage, which copies it unchanged
};

// An interval of inked columns, or a run of such intervals joined.
struct CLeaderInterval {
    int32_t start = 0;   // first column
    int32_t top = 0;     // highest ink row
    int32_t end = 0;     // one past the last column
    int32_t bottom = 0;  // one past the lowest ink row
    int32_t kind = LK_UNCLASSIFIED;
    int32_t pieces = 1;  // intervals joined into this record

    int32_t Width() const noexcept { return end - start; }
    int32_t Height() const noexcept { return bottom - top; }
};

// Room for 10 records in place; grown by the finder to capacity + max(capacity / 2, 10). A move
// of records held in place copies them; a move of a heap block hands the block over.
using CLeaderIntervalArray = Mrw::CFastArray<CLeaderInterval, 10>;

// Whether b, which lies right of a, may continue a's run: only empty columns between them; a
// gap below 6h/5; for a gap of 3h/4 or more both wider than twice their height; and a vertical
// overlap of at least half the smaller height. Reads line and the records only.
bool CanJoinLeaderIntervals(const SLeaderLineData& line, const CLeaderInterval& a, const CLeaderInterval& b);

// Whether records first to last (first <= last, both within the array, else an internal error)
// make a leader: at least 7h/4 long; with gaps above h/3 at least 5h/2 long; then a run on or
// above the base line, or longer than 5h, is one; any other needs an empty column within 2h on
// each side that is not closer than 2h to the line's edge.
bool IsLeaderRun(int first, int last, const SLeaderLineData& line, const CLeaderIntervalArray& intervals);

// LK_HIGH, LK_ON_BASE or LK_FLOATING from the rounded mean top and bottom measures over the
// record's inked columns; a record without an inked column is an internal error.
int GetLeaderKind(const SLeaderLineData& line, const CLeaderInterval& record);

// The final stage of the finder: neighbouring unclassified intervals of the line (in column
// order) are joined while CanJoinLeaderIntervals holds, and each run that IsLeaderRun accepts
// gives one record of leaders spanning it, with its kind and its piece count; marked records
// are copied unchanged, in their place in the order. leaders is emptied first.
void FinishLeaderIntervals(const SLeaderLineData& line, const CLeaderIntervalArray& intervals,
                           CLeaderIntervalArray& leaders);
