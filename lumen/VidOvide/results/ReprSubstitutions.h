// Representatives of the letter-trigram tables and the substitution matrix over them: trigram
// tables count representatives (small numbers that stand for groups of letters), and the
// matrix tells which representative a letter of another may be read as.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Marrow/UnicodeSet.h"

// The most representatives a trigram table may hand out.
inline constexpr int MaxRepresentatives = 80;

// Hands out the next representative number: raises the count by one and gives the number
// before it. Past MaxRepresentatives it raises ERR_LU_TRIGRAMMS_TOO_MANY_REPRESENTATIVES with
// the limit as its parameter, the count keeping its raised value.
int32_t AddRepresentative(int32_t& count);

// For each letter the set of letters related to it, in pages of 256 letters with a mask of the
// letters that have a slot; a letter without one has the default set. Not thread-safe.
class CLetterRelation {
public:
    explicit CLetterRelation(Mrw::CUnicodeSet defaultSet = {}) : m_default(std::move(defaultSet)) {}
    CLetterRelation(const CLetterRelation&) = delete;
    CLetterRelation& operator=(const CLetterRelation&) = delete;
    ~CLetterRelation();

    // The letter's slot, or the default set, with the letter itself added.
    Mrw::CUnicodeSet Get(char16_t letter) const;
    // The letter's own slot, made as a copy of the default set when absent.
    Mrw::CUnicodeSet& GetOrCreate(char16_t letter);
    // The slot, or null when absent.
    const Mrw::CUnicodeSet* Find(char16_t letter) const noexcept;
    // The first letter at or after from that has a slot, or -1.
    int Next(int from) const noexcept;
    const Mrw::CUnicodeSet& DefaultSet() const noexcept { return m_default; }

private:
    struct SPage {
        std::array<Mrw::CUnicodeSet, 256> slots;
        std::array<uint32_t, 8> present{};
    };
    Mrw::CUnicodeSet m_default;
    std::vector<std::unique_ptr<SPage>> m_pages;
};

// For each letter its representative (one byte), in pages of 256 letters with a mask of the
// letters that have one; a letter without an entry has the default representative. The table
// also keeps the set of its letters, which may hold letters without an entry.
class CLetterToReprTable {
public:
    explicit CLetterToReprTable(uint8_t defaultRepresentative = 0)
        : m_default(defaultRepresentative) {}
    CLetterToReprTable(const CLetterToReprTable&) = delete;
    CLetterToReprTable& operator=(const CLetterToReprTable&) = delete;
    ~CLetterToReprTable();

    // Gives letter its representative and puts it into the set of letters.
    void SetRepresentative(char16_t letter, uint8_t representative);
    // Puts letter into the set of letters without an entry of its own.
    void AddLetter(char16_t letter) { m_letters.Add(letter); }
    uint8_t GetRepresentative(char16_t letter) const noexcept;
    uint8_t GetDefaultRepresentative() const noexcept { return m_default; }
    const Mrw::CUnicodeSet& GetLetters() const noexcept { return m_letters; }

    // The number of letters the table covers, 65536 at first. Shrinking frees the pages past
    // the new size and the entries of the last page from it on; a negative count is an
    // internal error.
    void SetSize(int count);
    int GetSize() const noexcept { return m_size; }
    // Gives each group of mutually related letters of letters (the lowest remaining letter with
    // every letter related to it both ways, in or outside letters) a new representative from
    // AddRepresentative(count). A letter that would join a second group, or a representative
    // 0, is an internal error; past the limit the letters assigned so far keep theirs.
    void Build(int32_t& count, const CLetterRelation& relation, const Mrw::CUnicodeSet& letters);
    // Bit r of the 96-bit mask (word r / 32) for the representative r of every letter of the
    // set; representatives past 95 are an internal error.
    std::array<uint32_t, 3> RepresentativeMask(const Mrw::CUnicodeSet& letters) const;
    // Whether letter has an entry of its own.
    bool HasEntry(char16_t letter) const noexcept;

private:
    struct SPage {
        std::array<uint8_t, 256> representatives{};
        std::array<uint32_t, 8> present{};
    };
    uint8_t m_default;
    int m_size = 65536;
    std::array<std::unique_ptr<SPage>, 256> m_pages;
    Mrw::CUnicodeSet m_letters;
};

// The letters that may substitute a given one (owned by the trigram statistics).
class ILetterSubstitutes {
public:
    virtual const Mrw::CUnicodeSet& GetSubstitutes(char16_t letter) const = 0;

protected:
    ~ILetterSubstitutes() = default;
};

// A row of the substitution matrix: bit r (word r / 32, bit r % 32) of row s is set when a
// letter of representative r may be read as a letter of representative s.
using TReprSubstitutionRow = std::array<uint32_t, 3>;
inline constexpr int ReprSubstitutionRowBits = 96;

// Marks in matrix, for every letter x of letters in ascending order and every y among its
// substitutes in ascending order, bit representative(x) of row representative(y). A zero
// representative on either side, or one beyond the matrix, is an internal error.
void AddSubstitutionPairs(std::span<TReprSubstitutionRow> matrix,
                          const ILetterSubstitutes& substitutes, const CLetterToReprTable& letters);
