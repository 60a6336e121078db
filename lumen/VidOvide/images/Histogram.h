// Integer histogram over a closed range of values and its searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CHistogram {
public:
    // Max - min + 1 bins, all 0; an empty range is an internal error.
    CHistogram(int min, int max);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // The count of value v; 0 outside [Min, Max].
    int Count(int v) const { return v < m_min || v > m_max ? 0 : m_counts[size_t(v - m_min)]; }
    // Value v must lie inside [Min, Max].
    int32_t& operator[](int v) { return m_counts[size_t(v - m_min)]; }
    void Add(int v, int n = 1) { (*this)[v] += n; }

    // Searches over [max(lo, Min), min(hi, Max)]: the first smallest, the first largest and
    // the last largest count.
    int FindMinimum(int lo, int hi) const;
    int FindMaximum(int lo, int hi) const;
    int FindLastMaximum(int lo, int hi) const;
    // The first peak after a descent within [max(lo, Min), min(hi, Max)); false when the walk
    // reaches the upper end.
    bool FindFirstPeak(int lo, int hi, int& peakStart, int& peakEnd) const;
    // First v in [start, end] with count above (below) threshold, else end + 1; start itself
    // when start > end.
    int FindFirstAbove(int start, int end, int threshold) const;
    int FindFirstBelow(int start, int end, int threshold) const;
    // Walking down from start to end: first v with count above threshold, else end - 1;
    // start itself when start < end.
    int FindLastAbove(int start, int end, int threshold) const;
    // First v in [start, end) with count(v + 1) - count(v) above (below) d, else end; start
    // itself when start >= end.
    int FindFirstRiseAbove(int start, int end, int d) const;
    int FindFirstRiseBelow(int start, int end, int d) const;

private:
    int m_min, m_max;
    std::vector<int32_t> m_counts;
};
