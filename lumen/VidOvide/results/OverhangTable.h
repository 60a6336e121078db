// The letter overhang table: how far a letter may reach beyond its box into its neighbours'
// space, in percent of its width, in two variants chosen by a style bit of the caller. Built
// once, at its first use in the module, and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>

struct COverhangRow {
    const char* name;  // UTF-8 grapheme name
    int32_t style;     // 0 or 1
    int32_t left;      // how far the letter may reach to the left (negative: it keeps inside)
    int32_t right;
    int32_t group;     // compared between the two neighbours
    int32_t grapheme;  // the id of name, filled in when the table is built
};

class COverhangTable {
public:
    static constexpr int SlotsCount = 16384;

    // Resolves every built-in row; an unknown name is an internal error. A later row of the
    // same grapheme and style replaces an earlier one.
    COverhangTable();
    COverhangTable(const COverhangTable&) = delete;
    COverhangTable& operator=(const COverhangTable&) = delete;

    // None for an id outside 0..16383 or a grapheme without a row of that style.
    const COverhangRow* Find(int grapheme, int style) const noexcept;
    int RowsCount() const noexcept;

private:
    struct CSlot {
        const COverhangRow* style1 = nullptr;
        const COverhangRow* style0 = nullptr;
    };
    std::unique_ptr<COverhangRow[]> m_rows;
    std::unique_ptr<CSlot[]> m_slots;
};

// The overlap two neighbours of the same group allow: the larger of the right one's left value
// times its width and the left one's right value times its width, divided by 100 and rounded
// half away from zero.
int OverhangOverlap(const COverhangRow& left, int leftWidth, const COverhangRow& right, int rightWidth);

// Building twice, or reading before it is built or asked for, is an internal error.
void BuildOverhangTable();
// The module's start-up: the first reader builds the table (thread-safe, from the default
// memory manager); DestroyOverhangTable ends that.
void BuildOverhangTableOnFirstUse();
void DestroyOverhangTable() noexcept;
const COverhangTable& GetOverhangTable();
