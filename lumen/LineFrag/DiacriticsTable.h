// The diacritics table: which grapheme is another grapheme plus an extra part (an accent, a
// dot, a tail, an apostrophe, a second stroke) and where that part lies, so that a recognized
// grapheme can be related to what remains when the part is missing or was cut off.
//
// Records come from the "DiacriticPairs" constant and from the grapheme accent table. Flags are
// kept as the users read them: 1 a part above, 2 a part below; the other bits are theirs.
// One process-wide table is made at start-up and destroyed at exit; read-only in between.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"

namespace Lumen {

struct SDiacriticRecord {
    int32_t composite;
    int32_t base;
    int32_t flags;
};

class CDiacriticsTable {
public:
    // Accented graphemes are taken from codes below this bound.
    static constexpr int AccentCodesCount = 16384;

    // From the module's constants and accent table.
    CDiacriticsTable();
    // From the given pairs (each set must hold one composite) and accent table; for tests.
    CDiacriticsTable(const CGraphemePairs& pairs, const CGridAccentTable& accents);

    // The records of the composite grapheme, sorted by base; empty for ids outside the index.
    std::span<const SDiacriticRecord> Find(int composite) const noexcept;
    std::span<const SDiacriticRecord> Records() const noexcept { return m_records; }
    int IndexSize() const noexcept { return static_cast<int>(m_index.size()); }
    int32_t IndexAt(int code) const { return m_index.at(code); }

private:
    void Build(const CGraphemePairs& pairs, const CGridAccentTable& accents);
    void AddAccentRecords(const CGridAccentTable& accents);
    void SortAndIndex();

    std::vector<SDiacriticRecord> m_records;
    std::vector<int32_t> m_index;
};

// The process-wide table: Create makes it once (a second call is an internal error), Destroy
// frees it, Get needs it made.
void CreateDiacriticsTable();
// Creates the table unless it exists already.
void EnsureDiacriticsTable();
void DestroyDiacriticsTable() noexcept;
const CDiacriticsTable& GetDiacriticsTable();

}  // namespace Lumen
