// Leaders of a line: runs of at least five like dots, hyphens or underscores that fill space
// in tables of contents, forms and price lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int32_t { LEADER_HYPHENS = 1, LEADER_UNDERSCORES = 2, LEADER_OTHER = 3, LEADER_DOTS = 4 };

struct SLeader {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // [left, right) x [top, bottom)
    int32_t kind = 0;
    int32_t reserved = 0;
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
    // The character of a leader kind ("-", "_", none, "."); another kind is an internal error.
    static char16_t KindCharacter(int kind);

private:
    int Height(int x) const { return m_bottom[size_t(x)] - m_top[size_t(x)]; }
    void SplitWide(int left, int right, std::vector<SLeader>& items) const;

    int m_base, m_width, m_rows, m_h;
    std::vector<int16_t> m_count, m_top, m_bottom;
    std::vector<SLeader> m_leaders;
};
