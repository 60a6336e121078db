// Sets of language ids of the character tables, their parsers and their text form.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

// 320 bits in ten 32-bit words; language id i is bit i mod 32 of word i / 32. A plain value.
class CLanguageIdSet {
public:
    static constexpr int Capacity = 320;

    // The set of an 8-bit list: "@ALL" (any case), "@Name" (the family of Name) and names.
    // Null text, or a name that is no valid language below 320, is an internal error.
    void SetFromNames(const char* names);
    // Adds the languages of a wide list ("@ALL", "@Name", "Name"); stops at the first name
    // that is not a valid language and answers false, keeping what it added. Null text is an
    // internal error; the set is not cleared first.
    bool ParseNames(const char16_t* names);
    void AddAll();
    // An invalid id is an internal error.
    void AddFamily(int language);
    bool IsAll() const;
    // "@ALL", or the members' names in ascending id order separated by one space.
    Mrw::CUnicodeString ToString() const;

    // Ids outside 0..319 are an internal error for Add and never members for Has.
    void Add(int language);
    bool Has(int language) const noexcept {
        return language >= 0 && language < Capacity && (m_words[language >> 5] >> (language & 31)) & 1;
    }
    bool IsEmpty() const noexcept;
    const uint32_t* Words() const noexcept { return m_words; }

    friend bool operator==(const CLanguageIdSet& a, const CLanguageIdSet& b) noexcept;

private:
    uint32_t m_words[Capacity / 32] = {};
};
