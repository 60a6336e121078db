// Lists of arc numbers, as the configuration writes them ("3-5, 12"), and the set they name.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Lumen {

// A set of arc numbers kept as sorted, disjoint, non-adjacent closed intervals, so that a long
// range costs one entry.
class CArcSet {
public:
    // first..last, both included; first must not be above last (internal error).
    void Add(int32_t first, int32_t last);
    bool Has(int32_t arc) const noexcept;
    bool IsEmpty() const noexcept { return m_intervals.empty(); }
    const std::vector<std::pair<int32_t, int32_t>>& Intervals() const noexcept { return m_intervals; }

private:
    std::vector<std::pair<int32_t, int32_t>> m_intervals;
};

// One item of an arc list, blanks around it and around each number of a range ignored: empty
// (accepted, nothing added), a non-negative decimal number, or two joined by "-" whose first is
// not above the last. Answers false, adding nothing, for anything else (a number beyond 32 bits
// included).
bool ParseArcListItem(std::u16string_view item, CArcSet& set);
// The items between commas, in order; stops with false at the first that fails (the items
// before it stay added).
bool ParseArcList(std::u16string_view text, CArcSet& set);

}  // namespace Lumen
