// A set of UTF-16 code units: a paged bit set over the 65,536 units.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// Pages of 256 units are allocated only when a unit of theirs is added, so small sets stay
// small. Value semantics; not thread-safe for writes.
class CUnicodeSet {
public:
    CUnicodeSet() noexcept { m_index.fill(kNoPage); }
    // The set of the units of text.
    explicit CUnicodeSet(const CUnicodeString& text);

    void Add(char16_t ch);
    // Adds first..last inclusive; nothing when last < first.
    void AddRange(char16_t first, char16_t last);
    void Add(const CUnicodeString& text);
    void Remove(char16_t ch) noexcept;
    bool Has(char16_t ch) const noexcept {
        uint16_t page = m_index[ch >> 8];
        return page != kNoPage && (m_pages[page][(ch >> 6) & 3] >> (ch & 63)) & 1;
    }
    bool Contains(char16_t ch) const noexcept { return Has(ch); }
    // True when every unit of other is in this set.
    bool Contains(const CUnicodeSet& other) const noexcept;
    bool IsEmpty() const noexcept;
    int Count() const noexcept;
    void Empty() noexcept;

    CUnicodeSet& operator|=(const CUnicodeSet& other);
    CUnicodeSet& operator&=(const CUnicodeSet& other);
    CUnicodeSet& operator-=(const CUnicodeSet& other);
    friend CUnicodeSet operator|(CUnicodeSet a, const CUnicodeSet& b) { return a |= b; }
    friend CUnicodeSet operator&(CUnicodeSet a, const CUnicodeSet& b) { return a &= b; }
    friend CUnicodeSet operator-(CUnicodeSet a, const CUnicodeSet& b) { return a -= b; }
    friend bool operator==(const CUnicodeSet& a, const CUnicodeSet& b) noexcept;

    // The first unit at or after from that is in the set, or -1.
    int Next(int from) const noexcept;
    // The units in increasing order.
    CUnicodeString ToString() const;

private:
    using Page = std::array<uint64_t, 4>;
    static constexpr uint16_t kNoPage = 0xFFFF;
    Page& PageFor(char16_t ch);

    std::array<uint16_t, 256> m_index;
    std::vector<Page> m_pages;
};

}  // namespace Mrw
