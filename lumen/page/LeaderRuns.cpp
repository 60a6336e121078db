#include "lumen/page/LeaderRuns.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

bool CanJoinLeaderIntervals(const SLeaderLineData& line, const CLeaderInterval& a, const CLeaderInterval& b) {
    for (int32_t c = a.end; c < b.start; ++c)
        if (line.counts[c] != 0) return false;
    const int32_t h = line.unit;
    const int32_t gap = b.start - a.end;
    if (gap >= 6 * h / 5) return false;
    if (gap >= 3 * h / 4) {
        if (!(a.Width() > 2 * a.Height())) return false;
        if (!(b.Width() > 2 * b.Height())) return false;
    }
    const int32_t overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return overlap >= std::min(a.Height(), b.Height()) / 2;
}

bool IsLeaderRun(int first, int last, const SLeaderLineData& line, const CLeaderIntervalArray& intervals) {
    if (first < 0 || first > last || last >= intervals.GetSize()) MRW_INTERNAL_ERROR();
    const int32_t h = line.unit;
    const int32_t start = intervals[first].start, end = intervals[last].end;
    const int32_t length = end - start;
    if (length < 7 * h / 4) return false;
    int32_t gaps = 0, low = 0;
    for (int k = first; k <= last; ++k) {
        if (k < last) gaps += intervals[k + 1].start - intervals[k].end;
        low = std::max(low, intervals[k].bottom);
    }
    if (gaps > h / 3 && length < 5 * h / 2) return false;
    if (low <= line.base) return true;
    if (length > 5 * h) return true;
    auto anyEmpty = [&](int32_t from, int32_t to) {
        for (int32_t c = from; c < to; ++c)
            if (line.counts[c] == 0) return true;
        return false;
    };
    const int32_t lo = std::max(start - 2 * h, 0);
    if (lo > 0 && !anyEmpty(lo, start)) return false;
    const int32_t hi = std::min(end + 2 * h, line.width);
    if (hi < line.width && !anyEmpty(end, hi)) return false;
    return true;
}

int GetLeaderKind(const SLeaderLineData& line, const CLeaderInterval& r) {
    if (r.Width() <= 0) MRW_INTERNAL_ERROR();
    // The means are taken over the inked columns: the empty ones between the pieces of a run
    // measure nothing, and counting them as 0 would pull a dash leader down onto the base line
    // and sparse dots up into the high ink.
    int32_t n = 0, sumT = 0, sumB = 0;
    for (int32_t c = r.start; c < r.end; ++c)
        if (line.counts[c] != 0) ++n, sumT += line.tops[c], sumB += line.bottoms[c];
    if (n == 0) MRW_INTERNAL_ERROR();
    const int32_t meanT = (sumT + n / 2) / n, meanB = (sumB + n / 2) / n;
    const int32_t h = line.unit, b = line.base;
    if (meanB < b - 9 * h / 10) return LK_HIGH;
    if (meanT < h / 4 + line.height - b) return LK_ON_BASE;
    if (meanB < b - h / 15) return LK_FLOATING;
    return LK_ON_BASE;
}

void FinishLeaderIntervals(const SLeaderLineData& line, const CLeaderIntervalArray& intervals,
                           CLeaderIntervalArray& leaders) {
    leaders.SetSize(0);
    const int n = intervals.GetSize();
    for (int i = 0; i < n;) {
        const CLeaderInterval& first = intervals[i];
        if (first.kind == LK_MARKED) leaders.Add(first);
        if (first.kind != LK_UNCLASSIFIED) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && intervals[j + 1].kind == LK_UNCLASSIFIED &&
               CanJoinLeaderIntervals(line, intervals[j], intervals[j + 1]))
            ++j;
        if (IsLeaderRun(i, j, line, intervals)) {
            CLeaderInterval run;
            run.start = first.start;
            run.end = intervals[j].end;
            run.top = first.top;
            run.bottom = first.bottom;
            for (int k = i + 1; k <= j; ++k)
                run.top = std::min(run.top, intervals[k].top), run.bottom = std::max(run.bottom, intervals[k].bottom);
            run.kind = GetLeaderKind(line, run);
            run.pieces = j - i + 1;
            leaders.Add(run);
        }
        i = j + 1;
    }
}
