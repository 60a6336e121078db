// Histogram construction and searches.
#include "lumen/VidOvide/images/Histogram.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

CHistogram::CHistogram(int min, int max) : m_min(min), m_max(max) {
    // The width is computed in 64 bits because max - min + 1 can overflow an int. Min 3 and max 2
    // give 0 and fail here, before the size is used.
    MRW_ASSERT(int64_t(max) - min + 1 >= 1);
    m_counts.assign(size_t(int64_t(max) - min + 1), 0);
}

int CHistogram::FindMinimum(int lo, int hi) const {
    lo = std::max(lo, m_min);
    hi = std::min(hi, m_max);
    int best = lo;
    // A strict comparison keeps the first of equal minima. If the clamped range is empty, the loop
    // is skipped and lo is returned, which may lie outside the histogram.
    for (int v = lo + 1; v <= hi; ++v)
        if (Count(v) < Count(best)) best = v;
    return best;
}

int CHistogram::FindMaximum(int lo, int hi) const {
    lo = std::max(lo, m_min);
    hi = std::min(hi, m_max);
    int best = lo;
    for (int v = lo + 1; v <= hi; ++v)
        if (Count(v) > Count(best)) best = v;
    return best;
}

int CHistogram::FindLastMaximum(int lo, int hi) const {
    lo = std::max(lo, m_min);
    hi = std::min(hi, m_max);
    int best = lo;
    for (int v = lo + 1; v <= hi; ++v)
        if (Count(v) >= Count(best)) best = v;
    return best;
}

bool CHistogram::FindFirstPeak(int lo, int hi, int& peakStart, int& peakEnd) const {
    lo = std::max(lo, m_min);
    hi = std::min(hi, m_max);
    // Counts 5, 4, 6, 6, 2 descend to index 1 and ascend to 3; the walk back gives a peak from 2
    // to 3.
    int i = lo;
    while (i < hi && Count(i + 1) <= Count(i)) ++i;  // descent
    while (i < hi && Count(i + 1) >= Count(i)) ++i;  // ascent
    // At hi no fall after the rise has been seen, so both outputs stay untouched.
    if (i >= hi) return false;
    peakEnd = i;
    while (i > lo && Count(i - 1) >= Count(i)) --i;
    peakStart = i;
    return true;
}

int CHistogram::FindFirstAbove(int start, int end, int threshold) const {
    if (start > end) return start;
    for (int v = start; v <= end; ++v)
        if (Count(v) > threshold) return v;
    return end + 1;
}

// The range is not clamped: values outside the histogram count as 0, so a start below Min meets a
// positive threshold at once.
int CHistogram::FindFirstBelow(int start, int end, int threshold) const {
    if (start > end) return start;
    for (int v = start; v <= end; ++v)
        if (Count(v) < threshold) return v;
    return end + 1;
}

int CHistogram::FindLastAbove(int start, int end, int threshold) const {
    if (start < end) return start;
    for (int v = start; v >= end; --v)
        if (Count(v) > threshold) return v;
    return end - 1;
}

int CHistogram::FindFirstRiseAbove(int start, int end, int d) const {
    if (start >= end) return start;
    // The result is the lower side of the step: counts 2 and 5 at 11 and 12 with d = 2 give 11.
    for (int v = start; v < end; ++v)
        if (Count(v + 1) - Count(v) > d) return v;
    return end;
}

int CHistogram::FindFirstRiseBelow(int start, int end, int d) const {
    if (start >= end) return start;
    for (int v = start; v < end; ++v)
        if (Count(v + 1) - Count(v) < d) return v;
    return end;
}
