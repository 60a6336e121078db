// The index of a table of records kept in grapheme order: for a grapheme, the position of its
// first record and the end of its records.
//
// It answers as a slot for every id of the range would, but holds slots only up to the largest
// grapheme the records reach: every slot past it holds one value (the tail), so a table of a
// few hundred Latin graphemes costs a few kilobytes, not one slot for each of the 131,072 ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CGraphemeRunIndex {
public:
    // Slot g: where the walk "slot g is the position reached; then step over the records of
    // grapheme g" stands for every g below limit (records of a grapheme the walk has passed, or
    // of one at limit or above, are never stepped over). key(k) answers record k's grapheme.
    template <class Key>
    static CGraphemeRunIndex FromRuns(std::size_t count, int limit, Key key) {
        CGraphemeRunIndex index;
        index.m_limit = limit;
        std::size_t position = 0;
        int g = 0;
        while (g < limit && position < count) {
            const int64_t k = key(position);
            // The walk stays where it is from here on: a grapheme already passed, or none it
            // reaches.
            if (k < g || k >= limit) break;
            while (g <= k) {
                index.m_slots.push_back(int32_t(position));
                ++g;
            }
            while (position < count && key(position) == k) ++position;
        }
        index.m_tail = int32_t(position);
        return index;
    }

    // Slot g: the walk "step over the records whose grapheme is below g; slot g is the position
    // reached" for every g below limit.
    template <class Key>
    static CGraphemeRunIndex FromLowerBounds(std::size_t count, int limit, Key key) {
        CGraphemeRunIndex index;
        index.m_limit = limit;
        std::size_t position = 0;
        for (int g = 0; g < limit; ++g) {
            // A record at the last grapheme or above is never stepped over.
            if (position == count || key(position) >= int64_t(limit) - 1) break;
            while (position < count && key(position) < g) ++position;
            index.m_slots.push_back(int32_t(position));
        }
        index.m_tail = int32_t(position);
        return index;
    }

    // False until built; a built index of no records is not empty.
    bool IsBuilt() const noexcept { return m_limit > 0; }
    // Slots 0 to Limit() - 1 answer; the caller keeps g in that range.
    int Limit() const noexcept { return m_limit; }
    int32_t Slot(int g) const noexcept {
        return std::size_t(g) < m_slots.size() ? m_slots[std::size_t(g)] : m_tail;
    }
    int32_t First(int grapheme) const noexcept { return Slot(grapheme); }
    int32_t End(int grapheme) const noexcept { return Slot(grapheme + 1); }
    // The value of every slot from the last grapheme the records reach on.
    int32_t Tail() const noexcept { return m_tail; }
    // The slots held: the largest grapheme reached and one.
    std::size_t HeldSlots() const noexcept { return m_slots.size(); }

private:
    std::vector<int32_t> m_slots;
    int32_t m_tail = 0;
    int m_limit = 0;
};
