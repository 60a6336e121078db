// The operation table of structural programs as data: the rows of Operations.def, read by
// the two operation libraries, the verifier and the bytecode builder.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace Spl {

inline constexpr int kOperationCount = 816;
inline constexpr int kStatementCount = 153;
inline constexpr int kLanguageTypeCount = 31;  // types 1 to 31; group 0 holds the statements

struct COperationRow {
    int16_t index;
    int16_t group;  // -1 for a gap entry
    int16_t slot;
    std::string_view name;
    std::string_view operands;  // "-": not built

    constexpr bool IsGap() const noexcept { return group < 0; }
    constexpr bool IsBuilt() const noexcept { return !IsGap() && operands != "-"; }
};

inline constexpr COperationRow kOperationRows[] = {
#define LUMEN_SPL_OPERATION(index, group, slot, name, operands) {index, group, slot, #name, operands},
#define LUMEN_SPL_GAP(index) {index, -1, -1, {}, {}},
#include "lumen/Spl/Operations.def"
#undef LUMEN_SPL_OPERATION
#undef LUMEN_SPL_GAP
};

namespace detail {
constexpr bool RowsInOrder() {
    for (int i = 0; i < kOperationCount; ++i)
        if (kOperationRows[i].index != i) return false;
    return true;
}
}  // namespace detail
static_assert(std::size(kOperationRows) == kOperationCount && detail::RowsInOrder());

// The table index of group's first entry (group 0: 0) and its entry count.
constexpr int GroupStart(int group) {
    for (int i = 0; i < kOperationCount; ++i)
        if (kOperationRows[i].group == group) return i;
    return -1;
}
constexpr int GroupCount(int group) {
    int n = 0;
    for (const COperationRow& row : kOperationRows) n += row.group == group;
    return n;
}
static_assert(GroupCount(0) == kStatementCount && GroupStart(1) == kStatementCount);

struct CGroupBounds {
    int16_t start[kLanguageTypeCount + 1];
    int16_t count[kLanguageTypeCount + 1];
};
inline constexpr CGroupBounds kGroups = [] {
    CGroupBounds b{};
    for (int g = 0; g <= kLanguageTypeCount; ++g) {
        b.start[g] = int16_t(GroupStart(g));
        b.count[g] = int16_t(GroupCount(g));
    }
    return b;
}();

// The row of slot within group; null outside the group.
constexpr const COperationRow* FindRow(int group, uint32_t slot) {
    if (group < 0 || group > kLanguageTypeCount || slot >= uint32_t(kGroups.count[group])) return nullptr;
    return &kOperationRows[kGroups.start[group] + int(slot)];
}
// The first slot of group named name, or -1.
constexpr int FindSlot(int group, std::string_view name) {
    for (const COperationRow& row : kOperationRows)
        if (row.group == group && row.name == name) return row.slot;
    return -1;
}

// The type of operand n of slot's row in group: the number after its letter ("E6": 6).
constexpr int OperandType(int group, int slot, int n) {
    std::string_view ops = kOperationRows[kGroups.start[group] + slot].operands;
    for (; n > 0; --n) ops.remove_prefix(ops.find(' ') + 1);
    int t = 0;
    for (size_t i = 1; i < ops.size() && ops[i] >= '0' && ops[i] <= '9'; ++i) t = 10 * t + (ops[i] - '0');
    return t;
}

}  // namespace Spl
