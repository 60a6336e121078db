// Leaders of a line: runs of dots, dashes or rules that fill space in tables of contents, forms
// and price lists. The finder cuts the line into intervals of thin ink, and its final stage joins
// and tests them (lumen/page/LeaderRuns.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumen/page/LeaderRuns.h"

struct SLeader {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // [left, right) x [top, bottom)
    int32_t kind = 0;      // LK_FLOATING, LK_ON_BASE, LK_HIGH or LK_MARKED
    int32_t pieces = 0;    // intervals joined into the leader
    char16_t character = 0;  // the leader's character; 0 for none
};

// One line's search; the column profiles are copied.
class CLeaderFinder {
public:
    // counts, tops, bottoms: per column the black pixel count, the first black row and the row
    // after the last (all widths equal to width, else an internal error).
    CLeaderFinder(int baseLine, int width, int rows, int h, const std::vector<int16_t>& counts,
                  const std::vector<int16_t>& tops, const std::vector<int16_t>& bottoms);

    void FindLeaders();
    const std::vector<SLeader>& GetLeaders() const { return m_leaders; }
    // Our characters of the kinds: '-' for dashes clear of the base line; on the base line '.'
    // for pieces apart (gaps above h/3 in all) and '_' for a rule; none for high ink and for
    // marked records.
    static char16_t KindCharacter(int kind, int gaps, int h);

private:
    int Height(int x) const { return m_bottom[size_t(x)] - m_top[size_t(x)]; }

    int m_base, m_width, m_rows, m_h;
    std::vector<int16_t> m_count, m_top, m_bottom;
    // The measures the run tests read: rows from the topmost ink to the bottom edge, and one
    // past the lowest ink; 0 for empty columns.
    std::vector<int16_t> m_topMeasure, m_bottomMeasure;
    std::vector<SLeader> m_leaders;
};
