// Letter trigrams while a language data file is compiled: trigram records of characters, their
// lists, and the fixed bit tables of representative trigrams with the operations that widen
// them. Misuse (a record not three characters long, a representative 0 or beyond the table in a
// trigram) is an internal error of the compiler.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lumen/VidOvide/results/ReprSubstitutions.h"

namespace Trigramms {

inline constexpr int TableRepresentatives = MaxRepresentatives;  // 80

// Three 16-bit characters; ordered by the first character that differs.
struct CTrigramm {
    char16_t c[3];
    CTrigramm() = default;
    // text must hold exactly three characters.
    explicit CTrigramm(std::u16string_view text);
    friend auto operator<=>(const CTrigramm& a, const CTrigramm& b) noexcept {
        for (int i = 0; i < 3; ++i)
            if (a.c[i] != b.c[i]) return int(a.c[i]) <=> int(b.c[i]);
        return std::strong_ordering::equal;
    }
    friend bool operator==(const CTrigramm&, const CTrigramm&) = default;
};
using CTrigrammList = std::vector<CTrigramm>;

// Sorts ascending and keeps each record once.
void SortUnique(CTrigrammList& list);

// 96 bits: representative r is bit r % 32 of word r / 32.
using TReprMask = TReprSubstitutionRow;
inline void AddToMask(TReprMask& m, int r) { m[r / 32] |= 1u << (r % 32); }
inline bool InMask(const TReprMask& m, int r) { return (m[r / 32] >> (r % 32)) & 1; }

// The letter table the compiler gives characters their representatives with.
class ILetterRepresentatives {
public:
    virtual uint8_t GetRepresentative(char16_t letter) const = 0;

protected:
    ~ILetterRepresentatives() = default;
};

// For every ordered pair (a, b) of representatives below 80, the mask of third letters c for
// which trigram (a, b, c) is admissible.
class CTrigrammTable {
public:
    CTrigrammTable() { Clear(); }
    void Clear() { m_words.fill(0); }

    bool Has(int a, int b, int c) const noexcept { return InMask(Row(a, b), c); }
    void Set(int a, int b, int c);
    TReprMask& Row(int a, int b) noexcept { return *reinterpret_cast<TReprMask*>(&m_words[(a * 80 + b) * 3]); }
    const TReprMask& Row(int a, int b) const noexcept {
        return *reinterpret_cast<const TReprMask*>(&m_words[(a * 80 + b) * 3]);
    }
    bool operator==(const CTrigrammTable&) const = default;

    // Sets the trigram of the representatives of every record.
    void Fill(const CTrigrammList& list, const ILetterRepresentatives& letters);
    // This becomes this OR source.
    void Merge(const CTrigrammTable& source);
    // For every a of first and b of second, row (a, b) gains third; a mask holding 0 is an
    // internal error.
    void AddTriples(const TReprMask& first, const TReprMask& second, const TReprMask& third);
    // Adds the trigrams a word has when r is written as the representative string s (two
    // letters or more).
    void AddExpansion(int r, std::span<const uint8_t> s);
    // Row r of substitutions lists the representatives that r also stands for: each b of
    // row a (b != a) lends a its trigrams, in ascending a, then b.
    void SpreadSubstitutions(std::span<const TReprMask> substitutions);
    // Whether a and b take part in exactly the same trigrams, in every position.
    bool AreInterchangeable(int a, int b) const noexcept;
    // Whether representative 0 takes part in a trigram of representatives below count.
    bool UsesZero(int count) const noexcept;

private:
    std::array<uint32_t, 80 * 80 * 3> m_words;
};

}  // namespace Trigramms
