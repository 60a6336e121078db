// The white passages between the characters of one text line, and the period at which a
// list of gaps best repeats.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Array.h"

// A white passage from the top row to the bottom row of a line image.
struct CGap {
    int16_t left = 0;    // the largest start of the passage's white intervals
    int16_t right = 0;   // the smallest end; right < left: crooked by left - right columns
    int16_t narrow = 0;  // the narrowest overlap of the intervals of two consecutive rows
    uint8_t flags = 0;   // the line's, not the finder's
    int32_t kind = 0;    // the line's class of the gap, not the finder's
    int16_t bottomStart = 0;  // the passage's white interval in the last row
    int16_t bottomEnd = 0;

    bool IsStraight() const { return right >= left; }
};

// Serves one line on one thread; the image is shared, never changed.
class CGapFinder {
public:
    // h: the line height (> 0). The drift limit starts at max(3, h / 3), the limit of
    // passages tracked at once at 3 * (run-word capacity) / h within 20 .. 1000. An empty
    // image is an internal error.
    CGapFinder(const CRLEImage& image, int h);

    // Some lines allow less drift; set before FindGaps.
    void SetMaxDrift(int d) { m_maxDrift = d; }
    int GetMaxDrift() const { return m_maxDrift; }
    int GetRecordLimit() const { return m_recordLimit; }
    // For tests: a different limit of passages tracked at once (at least 1).
    void SetRecordLimit(int m) { m_recordLimit = std::max(1, m); }

    // Finds the passages; afterwards there is at least one gap, the first starts at column 0
    // and the last ends at the image width. When a row has more white intervals than passages
    // can be tracked, the gaps are the blank-column runs instead (FoundByColumns tells).
    void FindGaps();
    bool FoundByColumns() const { return m_byColumns; }

    int GetGapCount() const { return int(m_gaps.size()); }
    CGap& GetGap(int i) { return m_gaps.at(size_t(i)); }
    const CGap& GetGap(int i) const { return m_gaps.at(size_t(i)); }

    // Index of the gap nearest to x (a tie goes right); -1 without gaps.
    int FindNearestGap(int x) const;
    // The width not covered by straight gaps between the first gap's left and the last gap's
    // right; crooked gaps cover nothing.
    int GetTotalNonGapLength() const;

private:
    void FindGapsByColumns();

    CRLEImage m_image;
    std::vector<CGap> m_gaps;
    int m_maxDrift = 3;
    int m_recordLimit = 20;
    int m_h = 1;
    bool m_byColumns = false;
};

// One gap as the period finder takes it: its first column and its end column.
struct CGapSpan {
    int32_t start = 0;
    int32_t end = 0;
};

// Scores every lag from min below max by the summed overlap of all pairs of gaps when the
// later is shifted left by the lag; one call of a period search.
class CGapAutocorrelationPeriodFinder {
public:
    // gaps sorted by position and not overlapping. max is raised to 1 when below 1; max < min
    // is an internal error.
    CGapAutocorrelationPeriodFinder(int min, std::vector<CGapSpan> gaps, int max);

    // Fills the score and the first and last lag that reached it; without a scored lag the
    // score stays -1 and min and max keep their values.
    void FindPeriod();

    int GetScore() const { return m_score; }
    int GetFirstBestLag() const { return m_min; }
    int GetLastBestLag() const { return m_max; }
    // The score of every lag from the last FindPeriod, 0 .. max - 1 (lags below min unscored
    // but filled), for tests.
    const std::vector<int>& GetLagScores() const { return m_lagScores; }

private:
    void AddPair(const CGapSpan& a, const CGapSpan& b);

    std::vector<CGapSpan> m_gaps;
    Mrw::CFastArray<int32_t, 128> m_histogram;
    int m_min = 0;
    int m_max = 0;
    int m_score = -1;
    std::vector<int> m_lagScores;
};
