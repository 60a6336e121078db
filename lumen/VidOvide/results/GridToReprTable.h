// The grapheme-to-representative table of a letter-trigram table: for each grapheme it knows,
// the offset of its representative (a short 8-bit string) in the table's byte array.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Marrow/Array.h"

// Representatives are appended to the owner's byte array one after another, each followed by a
// terminating zero, and a grapheme's value is the offset of its first byte. Values are kept in
// pages of 256 grapheme codes (0 to 131071), a page allocated on first use. Misuse (an undefined
// grapheme, a second value for one grapheme, reading a grapheme without a value) is an
// internal error. Not thread-safe.
class CGridToReprTable {
public:
    static constexpr int32_t DefaultValue = -1;

    // An empty table over representatives, which must outlive it.
    explicit CGridToReprTable(Mrw::CArray<char>& representatives);
    CGridToReprTable(const CGridToReprTable&) = delete;
    CGridToReprTable& operator=(const CGridToReprTable&) = delete;
    ~CGridToReprTable();

    // Appends representative (null-terminated) and its zero to the byte array and gives the
    // grapheme the offset of its first byte; every call appends, also for a representative
    // already there.
    void SetRepresentative(int grapheme, const char* representative);
    int32_t GetRepresentative(int grapheme) const;
    bool HasRepresentative(int grapheme) const noexcept;
    // The highest grapheme with a value, or -1.
    int GetLastGrapheme() const noexcept;

private:
    static constexpr int PageSize = 256;
    static constexpr int PageCount = 131072 / PageSize;
    struct SPage {
        std::array<int32_t, PageSize> values;
        std::array<uint32_t, PageSize / 32> present;
    };

    Mrw::CArray<char>& m_representatives;
    std::array<std::unique_ptr<SPage>, PageCount> m_pages;
};
