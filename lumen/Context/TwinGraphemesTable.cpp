#include "lumen/Context/TwinGraphemesTable.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

enum : uint16_t {
    Usable = 0x0001,
    NotOrdinary = 0x0003,
    Secondary = 0x0020,
    Tertiary = 0x0040,
    Excluded = 0x0080,
};

// The dotless i: like "i", its base letter in the accent tables says nothing of its grapheme.
constexpr char16_t DotlessI = 0x0131;

std::span<const CTranslation* const> Translations(const CTranslationTable& table, int grapheme) {
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    return {e.translations, static_cast<std::size_t>(std::max<int>(e.count, 0))};
}

// One bit per character code modulo 32: a grapheme can only read every text of another when
// its bits hold the other's.
uint32_t Signature(const CTranslationTable& table, int grapheme) {
    uint32_t bits = 0;
    for (const CTranslation* t : Translations(table, grapheme)) {
        for (int i = 0; i < t->Length(); ++i) bits |= 1u << (t->Text()[i] & 31);
    }
    return bits;
}

std::u16string_view Text(const CTranslation& t) {
    return {t.Text(), static_cast<std::size_t>(std::max(t.Length(), 0))};
}

// Whether h is a twin of g; rank gets the best rank difference of the matches found.
bool IsTwin(const CTranslationTable& table, int g, int h, int32_t& rank) {
    rank = -32768;
    const auto mine = Translations(table, g);
    for (const CTranslation* rh : Translations(table, h)) {
        for (int kind : {TwinKindSmall, TwinKindCapital}) {
            if (!(rh->Flags() & kind)) continue;
            bool matched = false;
            for (const CTranslation* rg : mine) {
                if (!(rg->Flags() & kind) || (rh->Mask() & ~rg->Mask()) != 0 || Text(*rg) != Text(*rh)) continue;
                matched = true;
                rank = std::max(rank, GetTwinGraphemeClass(table, g, *rg, kind) -
                                          GetTwinGraphemeClass(table, h, *rh, kind));
            }
            if (!matched) return false;
        }
    }
    return true;
}

}  // namespace

int GetTwinGraphemeClass(const CTranslationTable& table, int grapheme, const CTranslation& translation,
                         int kind) {
    const uint16_t flags = translation.Flags();
    if (!(flags & Usable) || (flags & Excluded)) return 0;
    if (flags & Tertiary) return 1;
    if (flags & Secondary) return 2;
    if (translation.Length() != 1) return 6;
    const char16_t c = translation.Text()[0];
    if (c == u'i' || c == DotlessI) return 3;
    const int base = GetAccentTable()[grapheme].base;
    const char16_t letter = GetLetterAccentTable()[c].base;
    const char16_t plain = letter != 0 ? letter : c;
    for (const CTranslation* t : Translations(table, base)) {
        if (!(t->Flags() & kind) || (t->Flags() & NotOrdinary)) continue;
        if (std::find(t->Text(), t->Text() + t->Length(), plain) != t->Text() + t->Length()) return 6;
    }
    return 3;
}

CTwinGraphemesTable::CTwinGraphemesTable(const CTranslationTable& source) : m_source(&source) {
    std::vector<uint32_t> signatures(GraphemesCount, 0);
    std::vector<int> present;
    for (int g = source.Next(-1); g >= 0; g = source.Next(g)) {
        if (g >= GraphemesCount) MRW_INTERNAL_ERROR();
        present.push_back(g);
        signatures[g] = Signature(source, g);
    }
    // A twin must read the text of its first small or capital reading the way the grapheme
    // reads one of its own, so only the graphemes keyed by one of the grapheme's texts (and
    // those with no reading of either kind, which need no match) are tried: the same twins as
    // trying every grapheme, without the quadratic walk over large tables.
    std::unordered_map<std::u16string_view, std::vector<int>> byText;
    std::vector<int> unmatched;
    for (int h : present) {
        const auto readings = Translations(source, h);
        const auto key = std::find_if(readings.begin(), readings.end(), [](const CTranslation* t) {
            return (t->Flags() & (TwinKindSmall | TwinKindCapital)) != 0;
        });
        if (key == readings.end()) unmatched.push_back(h);
        else byText[Text(**key)].push_back(h);
    }
    std::vector<int> candidates;
    for (int g : present) {
        const uint32_t sg = signatures[g];
        if (sg == 0) continue;
        if (m_twins.size() >= static_cast<std::size_t>(MaxTwinPairs)) MRW_INTERNAL_ERROR();
        candidates = unmatched;
        for (const CTranslation* t : Translations(source, g)) {
            const auto it = byText.find(Text(*t));
            if (it != byText.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        const std::size_t first = m_twins.size();
        for (int h : candidates) {
            if (h == g || (signatures[h] & sg) != signatures[h]) continue;
            int32_t rank;
            if (IsTwin(source, g, h, rank)) m_twins.push_back({h, rank});
        }
        const std::size_t count = m_twins.size() - first;
        if (count == 0) continue;
        if (count > 0xFFFF) MRW_INTERNAL_ERROR();
        m_index.resize(static_cast<std::size_t>(g) + 1, 0);
        m_index[g] = static_cast<uint32_t>(first) << 16 | static_cast<uint32_t>(count);
    }
}

uint32_t CTwinGraphemesTable::GetIndexEntry(int grapheme) const noexcept {
    if (grapheme < 0 || grapheme >= GetIndexLength()) return 0;
    return m_index[grapheme];
}

std::span<const CTwinGrapheme> CTwinGraphemesTable::GetTwins(int grapheme) const noexcept {
    const uint32_t entry = GetIndexEntry(grapheme);
    return std::span<const CTwinGrapheme>(m_twins).subspan(entry >> 16, entry & 0xFFFF);
}

}  // namespace Lumen
