// The twin graphemes of a translation table: for each grapheme, the graphemes every one of whose
// small and capital readings is also a reading of it, so that they may stand where it is read,
// each with the rank difference that says how much more natural the shared readings are for the
// grapheme than for its twin.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CTranslation;
class CTranslationTable;

namespace Lumen {

// A twin of some grapheme and how much better the readings they share rank for that grapheme
// (-32768 when the twin has no small or capital reading to match).
struct CTwinGrapheme {
    int32_t grapheme;
    int32_t rankDifference;
};

// Built once over a translation table (which it does not own and which must outlive it, and
// stay unchanged while it is read); read-only afterwards, so any number of threads may read it.
class CTwinGraphemesTable {
public:
    // Codes a translation table can hold, and so the codes the index answers for.
    static constexpr int GraphemesCount = 131072;
    // The twin list's first positions are 16-bit: a table that would need more pairs is an
    // internal error while it is built.
    static constexpr int MaxTwinPairs = 32767;

    explicit CTwinGraphemesTable(const CTranslationTable& source);

    const CTranslationTable& Source() const noexcept { return *m_source; }

    // The twins of grapheme in ascending code order; empty for a grapheme without twins and
    // for any code outside 0..GraphemesCount-1.
    std::span<const CTwinGrapheme> GetTwins(int grapheme) const noexcept;
    // The packed index entry of grapheme: 0 for no twins, else the first twin's position in the
    // twin list in the high 16 bits and the number of twins in the low 16 bits.
    uint32_t GetIndexEntry(int grapheme) const noexcept;

    // All pairs, grouped by grapheme in ascending code order.
    std::span<const CTwinGrapheme> GetPairs() const noexcept { return m_twins; }
    // One past the highest grapheme that has twins (0 when none has).
    int GetIndexLength() const noexcept { return static_cast<int>(m_index.size()); }

private:
    const CTranslationTable* m_source;
    std::vector<uint32_t> m_index;
    std::vector<CTwinGrapheme> m_twins;
};

// Reading kinds the twin test compares, by their translation flags.
inline constexpr int TwinKindCapital = 4;
inline constexpr int TwinKindSmall = 8;

// How natural translation is as a reading of grapheme for kind (TwinKindCapital or
// TwinKindSmall), from 0 (not usable, or excluded) to 6: 1 and 2 for the two secondary flags,
// 6 for a text of several characters, 3 for "i" and the dotless i, else 6 when the base letter
// of its character is read by the grapheme's base grapheme (in the module's accent tables) in
// an ordinary reading of that kind, and 3 otherwise.
int GetTwinGraphemeClass(const CTranslationTable& table, int grapheme, const CTranslation& translation,
                         int kind);

}  // namespace Lumen
