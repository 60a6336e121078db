// Run lines of bilevel images and the primitives that read and write them.
//
// A run word is one black interval of a line: the start column (signed 16-bit) in the low
// half, the exclusive end column (16-bit) in the high half. A line is its run words in
// increasing order, strictly separated (never touching, never empty), closed by the word
// RLE_LINE_END (start half 0x7FFF, end half 0xFFFF); an empty line is the terminator alone.
// Lines follow one another without gaps. Read as a signed start the terminator is above every
// real start, read as an unsigned end above every real end; scans keep those signednesses.
//
// The primitives read n consecutive lines at a position and write lines at another; unless
// said otherwise they return the destination position after the last word written. They do
// not allocate and do not check capacities: the caller sizes the destination (the bound is
// given with each) and keeps the width limit. "In place" means the destination may equal the
// source. Other names the rest of the module uses for these services are given in brackets.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

static_assert(std::endian::native == std::endian::little, "run words are read as little-endian halves");

constexpr uint32_t RLE_LINE_END = 0xFFFF7FFFu;
constexpr uint32_t RLE_GUARD_WORD = 0x3C8A5BF3u;
constexpr int RLE_END_START = 0x7FFF;  // start half of the terminator
constexpr int RLE_MAX_SIZE = 32766;    // greatest width or height of an image

inline int RLEStart(uint32_t word) { return int16_t(word & 0xFFFFu); }
inline int RLEEnd(uint32_t word) { return int(word >> 16); }  // unsigned: 65535 for the terminator
inline uint32_t MakeRLERun(int start, int end) {
    return uint32_t(uint16_t(start)) | (uint32_t(uint16_t(end)) << 16);
}

// A 16-bit half of a run word, for code that walks lines as their sequence of boundaries
// (start, end, ..., 0x7FFF, 0xFFFF, little-endian halves).
typedef uint16_t __attribute__((may_alias)) RLEHalf;

// One terminator: a line before the first line or after the last one.
extern const uint32_t g_EmptyRLELine[1];

// Position after n lines [GetRunPosition].
const uint32_t* SkipRLELines(const uint32_t* pos, int n);
inline uint32_t* SkipRLELines(uint32_t* pos, int n) {
    return const_cast<uint32_t*>(SkipRLELines(const_cast<const uint32_t*>(pos), n));
}
// The n lines unchanged; in place or to a lower address.
uint32_t* CopyRLELines(const uint32_t* src, uint32_t* dst, int n);
// Every start and end plus dx; valid while starts stay >= 0. In place.
uint32_t* ShiftRLELines(const uint32_t* src, uint32_t* dst, int dx, int n);
// The white intervals of each line inside [0, width); one more run per line. Not in place.
uint32_t* InvertRLELines(const uint32_t* src, uint32_t* dst, int width, int n);
// Each run (s, e) becomes (width - e, width - s), order reversed. In place.
uint32_t* MirrorRLELines(const uint32_t* src, uint32_t* dst, int width, int n);
// One line of the pixels black in both; at most runs(a) + runs(b) runs.
uint32_t* IntersectRLELines(const uint32_t* a, const uint32_t* b, uint32_t* dst);
// One line of the pixels black in either, touching runs joined [UniteLines].
uint32_t* UniteRLELines(const uint32_t* a, const uint32_t* b, uint32_t* dst);
// One line of half width: pixel x is black when at least 2 of pixels 2x, 2x + 1 of a and b
// are; columns beyond the lines' width count white. At most runs(a) + runs(b) runs.
uint32_t* ReduceRLELinePair(const uint32_t* a, const uint32_t* b, uint32_t* dst);
// ReduceRLELinePair of lines 2y and 2y + 1 for y below pairs, reading each line once.
uint32_t* ReduceRLELinePairs(const uint32_t* src, uint32_t* dst, int pairs);
// Every start and end times 2. Not in place.
uint32_t* DoubleRLECoordinates(const uint32_t* src, uint32_t* dst, int n);
// Start s becomes table[s], end e table[e] (low 16 bits); nothing dropped or joined. In place.
uint32_t* MapRLECoordinates(const uint32_t* src, uint32_t* dst, const int32_t* table, int n);
// Run (s, e) becomes (startTable[s], endTable[e]); empty results dropped, results reaching
// the previous output run of the line join it. In place.
uint32_t* MapAndMergeRLELines(const uint32_t* src, uint32_t* dst, const int32_t* startTable,
                              const int32_t* endTable, int n);
// Runs whose gap is at most maxGap are joined [CloseRowGaps]. In place.
uint32_t* CloseRLEGaps(const uint32_t* src, uint32_t* dst, int maxGap, int n);
// Every end plus amount, runs that then reach the next one joined; the width is no limit
// here. In place.
uint32_t* ExtendRLERunsRight(const uint32_t* src, uint32_t* dst, int amount, int n);
// Runs no longer than amount dropped, the others' ends minus amount. In place.
uint32_t* ErodeRLERunsRight(const uint32_t* src, uint32_t* dst, int amount, int n);
// Every end minus amount, never below start + 1. In place.
uint32_t* ShortenRLERuns(const uint32_t* src, uint32_t* dst, int amount, int n);
// Only runs longer than minLength. In place.
uint32_t* KeepLongRLERuns(const uint32_t* src, uint32_t* dst, int minLength, int n);
// The parts of runs inside [left, right), shifted by dx; left = right writes n empty lines
// [ClipRuns]. Not in place.
uint32_t* ClipRLELines(const uint32_t* src, int left, int right, uint32_t* dst, int dx, int n);
// Source line i written max(1, rowTable[i + 1] - rowTable[i]) times. Not in place.
uint32_t* RepeatRLELines(uint32_t* dst, const uint32_t* src, int n, const int32_t* rowTable);
// n + 1 lines: line 0, the unions of lines y - 1 and y, line n - 1. Not in place; at most
// twice the input words.
uint32_t* DilateRLELinesDown(uint32_t* dst, const uint32_t* src, int n);
// n - 1 lines: the intersections of lines y - 1 and y. Not in place.
uint32_t* ErodeRLELinesDown(uint32_t* dst, const uint32_t* src, int n);
// m lines, line j the union of source lines rowTable[j] .. rowTable[j + 1] - 1, built through
// the scratch lines bufA and bufB (each room for one line of the width). In place.
uint32_t* MergeRLELineGroups(uint32_t* bufA, uint32_t* bufB, const uint32_t* src, uint32_t* dst,
                             int m, const int32_t* rowTable);
// For every column x the vertical runs of the column, written at cursors[x] (a 16-bit
// position in the destination words: each change of colour appends its line number, so
// starts and ends alternate) and closed by a terminator; the cursors advance. Returns the
// position after the source lines.
const uint32_t* TransposeRLELines(const uint32_t* src, RLEHalf** cursors, int width, int height);

// The two halves of TransposeRLELines with the changes between neighbouring lines found once:
// the first fills counts as CountRLEColumnRuns does and keeps in spans the changed spans of
// every line boundary y = 0..n (ends[y]: where those of boundary y end); the second writes
// them at the cursors as TransposeRLELines does.
void CollectRLEColumnChanges(const uint32_t* src, int32_t* counts, int width, int n, std::vector<uint16_t>& spans,
                             std::vector<uint32_t>& ends);
void WriteRLEColumnChanges(const std::vector<uint16_t>& spans, const std::vector<uint32_t>& ends, RLEHalf** cursors,
                           int width);

// Counting primitives: they write no run data.

// Black pixels of n lines inside [left, right) [CountInkPixels].
int CountRLEPixelsInColumns(const uint32_t* src, int n, int left, int right);
// Runs meeting [left, right) and their black pixels inside it [CountRowRuns].
void CountRLERunsInColumns(const uint32_t* src, int left, int right, int& runs, int& pixels, int n);
// Empty lines before the first and after the last non-empty line, least start, greatest end;
// all lines empty: n, 0, 2147483647, 0. Returns the position after the lines
// [GetBlackBoundingBox, GetRowsBox, GetRunExtent].
const uint32_t* GetRLELinesBounds(const uint32_t* src, int& emptyTop, int& emptyBottom,
                                  int& minStart, int& maxEnd, int n);
// counts[x] = vertical black runs of column x; counts needs width + 1 entries.
void CountRLEColumnRuns(const uint32_t* src, int32_t* counts, int width, int n);
// Four values a line: width - last end, first start, runs, black pixels ((width, width, 0, 0)
// for an empty line); with n >= 3 the run counts become the median of the unfiltered counts
// of the line and its neighbours (0 beyond the ends) [RowProfile, RowStatistics,
// GetRowProfile].
void GetRLELineProfiles(const uint32_t* src, int32_t* out, int width, int n);
// Adds the seam between two lines: convex and concave lattice corners (a diagonal contact
// counts 2 concave) and the pixels whose colour differs.
void AccumulateRLEBoundary(const uint32_t* above, const uint32_t* below, int& convex, int& concave,
                           int& length);

// Counters and tables.

// Zeroes length 16-bit counters, then counts[x] = runs covering x, runs taken as
// [start, end + endOffset); needs room for the greatest end + endOffset + 1 entries. Returns
// the position after the lines.
const uint32_t* GetRLEColumnProjection(const uint32_t* lines, int16_t* counts, int length, int n,
                                       int endOffset);
// Adds 1 at counts[start] and subtracts 1 at counts[end + endOffset] for every run of n lines;
// the counters are not cleared and no sums are formed. Returns the position after the lines.
const uint32_t* AddRLERunMarks(const uint32_t* lines, int16_t* counts, int n, int endOffset);
// The runs of non-zero flags as one line.
uint32_t* FlagsToRLELine(const int16_t* flags, int count, uint32_t* line);
uint32_t* FlagsToRLELine(const int32_t* flags, int count, uint32_t* line);
// sums[j] = counts[table[j]] + ... + counts[table[j + 1] - 1]; the 16-bit form may work in
// place. The 32-bit sums serve blocks of more than 32767 pixels.
void SumColumnGroups(const int16_t* counts, int16_t* sums, int m, const int32_t* table);
void SumColumnGroups(const int16_t* counts, int32_t* sums, int m, const int32_t* table);
// counts[x] = counts[x] >= threshold.
void ThresholdCounts(int16_t* counts, int n, int threshold);
// counts[x] = counts[x] >= thresholds[x].
void CompareCounts(int16_t* counts, int n, const int16_t* thresholds);
void CompareCounts(int32_t* counts, int n, const int32_t* thresholds);
// count + 1 entries: table[0] = 0, table[i] = floor((i * target + init) / count); with
// init = count / 2 the rounding of i * target / count, halves up. count < 1 writes table[0]
// only [SpreadEvenly].
void BuildRoundingTable(int target, int count, int32_t* table, int init);
