#include "lumen/page/LeaderFinder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

CLeaderFinder::CLeaderFinder(int baseLine, int width, int rows, int h, const std::vector<int16_t>& counts,
                             const std::vector<int16_t>& tops, const std::vector<int16_t>& bottoms)
    : m_base(baseLine), m_width(width), m_rows(rows), m_h(std::max(1, h)), m_count(counts), m_top(tops),
      m_bottom(bottoms) {
    if (int(counts.size()) != width || int(tops.size()) != width || int(bottoms.size()) != width)
        MRW_INTERNAL_ERROR();
    m_topMeasure.assign(size_t(width), 0);
    m_bottomMeasure.assign(size_t(width), 0);
    for (size_t x = 0; x < size_t(width); ++x)
        if (m_count[x] > 0) m_topMeasure[x] = int16_t(rows - m_top[x]), m_bottomMeasure[x] = m_bottom[x];
}

char16_t CLeaderFinder::KindCharacter(int kind, int gaps, int h) {
    switch (kind) {
    case LK_FLOATING: return u'-';
    case LK_ON_BASE: return gaps > h / 3 ? u'.' : u'_';
    case LK_HIGH:
    case LK_MARKED: return 0;
    default: MRW_INTERNAL_ERROR();
    }
}

void CLeaderFinder::FindLeaders() {
    m_leaders.clear();
    const int h = m_h, small = std::max(2, 9 * h / 10), thin = std::max(2, (h + 2) / 3);
    // Intervals: the stretches of black columns between empty ones, cut again where the top or
    // the bottom profile jumps by more than 9h/10 (a dot touching a letter parts from it). Our
    // rule for the finder's earlier stage: only thin intervals (ink at most (h + 2) / 3 high)
    // go to the final stage; the ink of any other stands between runs, which the join test
    // sees in the columns' counts.
    CLeaderIntervalArray intervals;
    auto add = [&](int left, int right) {
        CLeaderInterval it;
        it.start = left;
        it.end = right;
        it.top = m_rows;
        it.bottom = 0;
        for (int x = left; x < right; ++x)
            if (m_count[size_t(x)] > 0)
                it.top = std::min<int>(it.top, m_top[size_t(x)]), it.bottom = std::max<int>(it.bottom, m_bottom[size_t(x)]);
        if (it.Height() <= 0 || it.Height() > thin) return;
        if (intervals.GetSize() == intervals.GetCapacity())
            intervals.SetBufferSize(intervals.GetCapacity() + std::max(intervals.GetCapacity() / 2, 10));
        intervals.Add(it);
    };
    for (int x = 0; x < m_width;) {
        if (m_count[size_t(x)] == 0) {
            ++x;
            continue;
        }
        int e = x;
        while (e < m_width && m_count[size_t(e)] > 0) ++e;
        int s = x;
        for (int c = x + 1; c <= e; ++c)
            if (c == e || std::abs(m_top[size_t(c)] - m_top[size_t(c - 1)]) > small ||
                std::abs(m_bottom[size_t(c)] - m_bottom[size_t(c - 1)]) > small) {
                add(s, c);
                s = c;
            }
        x = e;
    }
    SLeaderLineData line;
    line.width = m_width;
    line.height = m_rows;
    line.base = m_base;
    line.unit = h;
    line.counts = m_count.data();
    line.tops = m_topMeasure.data();
    line.bottoms = m_bottomMeasure.data();
    CLeaderIntervalArray leaders;
    FinishLeaderIntervals(line, intervals, leaders);
    for (const CLeaderInterval& r : leaders) {
        SLeader l;
        l.left = r.start;
        l.right = r.end;
        l.top = r.top;
        l.bottom = r.bottom;
        l.kind = r.kind;
        l.pieces = r.pieces;
        // The gaps between the run's pieces: its span less its inked columns.
        int inked = 0;
        for (int x = r.start; x < r.end; ++x) inked += m_count[size_t(x)] > 0;
        l.character = KindCharacter(r.kind, r.Width() - inked, h);
        m_leaders.push_back(l);
    }
}
