// Character equivalences of a letter-trigram compilation: for every UTF-16 character, the set
// of characters a reader may take for it (another case, a case-folded or converted form, the
// unknown character), used to widen a trigram alphabet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Marrow/UnicodeSet.h"

// For every character an optional set, in pages of 256 characters allocated on first use. A
// character is never in its own set. Not thread-safe.
class CCharacterEquivalences {
public:
    CCharacterEquivalences();
    CCharacterEquivalences(const CCharacterEquivalences&) = delete;
    CCharacterEquivalences& operator=(const CCharacterEquivalences&) = delete;
    ~CCharacterEquivalences();

    // The set of ch; null when ch has none.
    const Mrw::CUnicodeSet* Find(char16_t ch) const noexcept;
    // The set of ch, made empty on first use.
    Mrw::CUnicodeSet& Get(char16_t ch);

    // Calls visit(ch, set) for every character that has a set, in increasing order.
    template <class F>
    void ForEach(F visit) const {
        for (int p = 0; p < PageCount; ++p) {
            if (!m_pages[p]) continue;
            for (int i = 0; i < PageSize; ++i)
                if (const Mrw::CUnicodeSet* set = (*m_pages[p])[i].get())
                    visit(static_cast<char16_t>(p * PageSize + i), *set);
        }
    }

private:
    static constexpr int PageSize = 256;
    static constexpr int PageCount = 65536 / PageSize;
    using TPage = std::array<std::unique_ptr<Mrw::CUnicodeSet>, PageSize>;
    std::array<std::unique_ptr<TPage>, PageCount> m_pages;
};

// Makes b equivalent to a: the set of a gains b and the set of b, and so does every character
// whose set holds a (each less itself), so that the relation stays transitive. Nothing when a
// equals b or b is in the set of a already.
void AddEquivalence(CCharacterEquivalences& table, char16_t a, char16_t b);

// Fills the table for the characters of a trigram alphabet in a language: every character but
// the service characters (unknown, carry, space, new line) is made equivalent to the unknown
// character; two characters equal but for case in the language are made equivalent both ways;
// a character that a case or compatibility conversion turns into a single other character of
// the set is made equivalent to that character. Reads the start-up constants.
void BuildEquivalences(CCharacterEquivalences& table, const Mrw::CUnicodeSet& characters,
                       int16_t language);

// Adds to set every character equivalent to one of its members, as they were before the call
// (characters added here bring no sets of their own).
void ExpandByEquivalences(const CCharacterEquivalences& table, Mrw::CUnicodeSet& set);
