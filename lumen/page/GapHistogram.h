// The histogram of the white gaps between the characters of a line or of a recognized path,
// scaled to the line height, and the two thresholds read from it: T1, from which a gap is a
// word space, and T2, below which a gap is surely a letter gap.
//
// It lives with the lines: the lines and the spacing of letter-spaced runs build and read it,
// and the fragment form reads a fragment only through IGapPathSource.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Mode word bits.
enum : uint32_t {
    GAP_HISTOGRAM_SMALL_GAPS = 0x20,   // clear the lowest bins when small gaps dominate
    GAP_HISTOGRAM_WIDE = 0x20000,      // wide spacing: bins reach 5/2 of the scale
};
// State word bits.
enum : uint32_t {
    GAP_STATE_SEARCH_MODE = 0x3,   // 0 switches off the erosion passes and weaker fallbacks
    GAP_STATE_RESTRICTED = 0xC,    // only a clear valley may settle the thresholds
    GAP_STATE_FOUND = 0x40,
    GAP_STATE_PENDING = 0x80,      // cleared by every successful computation
};

// What the fragment form reads of a line fragment's best path; the line fragment implements
// it.
class IGapPathSource {
public:
    virtual ~IGapPathSource() = default;
    virtual uint32_t GetModeWord() const = 0;
    virtual int GetLineHeight() const = 0;
    virtual void GetLineRatio(int& numerator, int& denominator) const = 0;
    virtual int GetLineStrokeCorrection() const = 0;
    virtual int GetLineKind() const = 0;
    virtual uint32_t GetLineStyle() const = 0;
    // Recognizers of the best path, in order.
    virtual int GetPathLength() const = 0;
    // The accumulated extent of the splitter the recognizer ends at, its cut width included.
    virtual int GetSplitterExtent(int recognizer) const = 0;
    virtual int GetPictureWidth(int recognizer) const = 0;
};

// One gap interval as the interval form reads it.
struct CGapInterval {
    int16_t start = 0;
    int16_t end = 0;
};

class CGapHistogram {
public:
    uint32_t flags = 0;
    int32_t ratioNumerator = 1;
    int32_t ratioDenominator = 1;
    int32_t scale = 0;        // S: the line height or the caller's size
    int32_t blackExtent = 0;  // G: the black between gaps, in units of the scale
    int32_t offset = 0;       // the width bin 0 stands for
    uint32_t state = 0;
    std::vector<int32_t> bins;  // size + 1 counters
    int32_t size = 0;         // M: the highest bin; wider gaps count there
    int32_t total = 0;        // N
    int32_t valleyStart = 0;  // a: the current valley's first empty bin
    int32_t valleyEnd = 0;    // b: the first non-empty bin after it
    int32_t t1 = 0;           // word-space threshold, a bin index (0 for none)
    int32_t t2 = 0;           // sure letter-gap threshold
    int32_t gapCount = 0;     // C
    int32_t threshold = 0;    // K: 10 * scale / ratio, rounded, less 1

    // Gaps are the intervals strictly between first and last; the ratio fields are the
    // caller's. A scale below 1 or a range outside the intervals is an internal error.
    CGapHistogram& BuildFromIntervals(int scale, int gapOffset, const CGapInterval* intervals,
                                      int first, int last);
    // From a line fragment's best path; scale 0 takes the line height.
    CGapHistogram& BuildFromPath(const IGapPathSource& fragment, int scale);

    // Fills t1 and t2 (1 <= t2 <= t1), sets GAP_STATE_FOUND and clears GAP_STATE_PENDING.
    // With the restriction bits only a clear valley is tried first; without one the full
    // search settles the thresholds, so the answer is always true.
    bool ComputeGapThresholds();

    // The search steps, public for tests.
    bool SearchGapThresholds();
    bool FindClearValley();
    bool FindBestValley();
    bool IsGapValley(int a, int b, double& score) const;
    bool IsStrongGapValley(int a, int b, bool& firstVerdict) const;
    void GetBinStatistics(int from, int to, int& count, double& mean, double& variance) const;

    // For tests: the common end of both builds on bins already filled.
    void FinishBuild();

private:
    void StartBuild(int scale);
};
