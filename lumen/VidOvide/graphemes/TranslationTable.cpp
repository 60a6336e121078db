// The translation table of grapheme codes: paged entries, power-of-two translation arrays in a
// stack, filtered copies and compaction.
#include "lumen/VidOvide/graphemes/TranslationTable.h"

#include <algorithm>
#include <bit>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/OldTranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/StackManager.h"

namespace {

constexpr std::size_t kArrayBlock = 4096;

// Size of an array as counted in m_wasted, rounded up to the memory alignment. If that is 16, one
// 8-byte pointer counts as 16 bytes.
std::size_t ArrayBytes(int capacity) {
    std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(const CTranslation*);
    return (bytes + Mrw::MemoryAlignment - 1) / Mrw::MemoryAlignment * Mrw::MemoryAlignment;
}

// The capacity of an array is not stored but derived from its count: 1 gives 1, 3 gives 4, 4 gives
// 4 and 5 gives 8. Whoever allocates an array must use this size, or AddTranslation would misjudge
// when it is full.
int Capacity(int count) { return count <= 1 ? 1 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(count))); }

// Get returns a reference to this for absent codes, so callers can loop over count without a
// check.
const CTranslationTable::CEntry kEmpty;

}  // namespace

CTranslationTable::CTranslationTable() : m_arrays(std::make_unique<Mrw::CStackManager>(kArrayBlock)) {}

// Defined here because CStackManager is only declared in the header, and destroying the unique_ptr
// needs the complete type.
CTranslationTable::~CTranslationTable() = default;

// Copies the references, not the pooled records, in their original order. A grapheme whose
// translations are all rejected gets no entry.
CTranslationTable::CTranslationTable(const CTranslationTable& source, const ITranslationFilter& filter)
    : CTranslationTable() {
    std::vector<const CTranslation*> kept;
    for (int g = source.Next(-1); g >= 0; g = source.Next(g)) {
        const CEntry& e = source.Get(g);
        kept.clear();
        for (int i = 0; i < e.count; ++i)
            if (filter.Keep(g, *e.translations[i])) kept.push_back(e.translations[i]);
        if (kept.empty()) continue;
        CEntry& entry = Touch(g);
        entry.length = e.length;
        entry.count = static_cast<int16_t>(kept.size());
        // Sized for what was kept, not for the source: 3 kept out of 5 get 4 slots, and a later
        // AddTranslation can fill the fourth in place.
        entry.translations = NewArray(Capacity(entry.count));
        std::copy(kept.begin(), kept.end(), entry.translations);
    }
}

const CTranslation** CTranslationTable::NewArray(int capacity) {
    return static_cast<const CTranslation**>(m_arrays->Allocate(capacity * sizeof(const CTranslation*)));
}

std::size_t CTranslationTable::HandedOutBytes() const noexcept { return m_arrays->AllocatedSize(); }

const CTranslationTable::CEntry& CTranslationTable::Get(int g) const noexcept {
    if (!Has(g)) return kEmpty;
    return m_pages[g >> 8]->entries[g & 255];
}

bool CTranslationTable::Has(int g) const noexcept {
    if (g < 0 || g >= GraphemeIdsCount || (g >> 8) >= static_cast<int>(m_pages.size())) return false;
    const CPage* page = m_pages[g >> 8].get();
    // The page has one bit for each code in eight 32-bit words. Code 500 is offset 244 of page 1,
    // hence word 7, bit 20.
    return page && (page->present[(g & 255) >> 5] >> (g & 31)) & 1;
}

// Skips 256 codes at a missing page and up to 32 at an empty word. With 300 as the next code after
// 7, it steps from 8 to 32 and on to 288, where bit 12 gives 300. The argument must be at least
// -1, the value that starts a walk.
int CTranslationTable::Next(int g) const noexcept {
    for (int i = g + 1; (i >> 8) < static_cast<int>(m_pages.size());) {
        const CPage* page = m_pages[i >> 8].get();
        if (!page) {
            i = ((i >> 8) + 1) << 8;
            continue;
        }
        // The shift drops the codes below i, so the lowest set bit left is the distance from i to
        // the answer.
        uint32_t word = page->present[(i & 255) >> 5] >> (i & 31);
        if (word) return i + std::countr_zero(word);
        i = ((i >> 5) + 1) << 5;
    }
    return -1;
}

// Finds or creates the entry and marks it present. Growing m_pages moves only the page pointers,
// so references to entries of other pages stay valid.
CTranslationTable::CEntry& CTranslationTable::Touch(int g) {
    MRW_ASSERT(g >= 0 && g < GraphemeIdsCount);
    if ((g >> 8) >= static_cast<int>(m_pages.size())) m_pages.resize((g >> 8) + 1);
    auto& page = m_pages[g >> 8];
    if (!page) page = std::make_unique<CPage>();
    uint32_t& word = page->present[(g & 255) >> 5];
    if (!((word >> (g & 31)) & 1)) {
        word |= 1u << (g & 31);
        page->entries[g & 255] = CEntry();
    }
    return page->entries[g & 255];
}

void AddTranslation(int grapheme, const char16_t* text, uint16_t flags, CTranslationTable& table,
                    const CTranslationGeometry& geometry, uint16_t mask, const CLanguageIdSet* languages) {
    MRW_ASSERT(text != nullptr);
    CTranslationTable::CEntry& e = table.Touch(grapheme);
    // The entry's length stays 0 until the first text without TF_AnyLength sets it. After "x" sets
    // it to 1, "xy" is refused unless it carries the flag, and then the length stays 1.
    if (!(flags & TF_AnyLength)) {
        std::size_t length = std::char_traits<char16_t>::length(text);
        if (e.length == 0) {
            MRW_ASSERT(length >= 1 && length < 32767);
            e.length = static_cast<uint16_t>(length);
        } else {
            MRW_ASSERT(length == e.length);
        }
    }
    const CTranslation* t = InternTranslation(text, geometry, flags, mask, languages);
    // Comparing addresses is enough, because equal translations are one pooled record.
    for (int i = 0; i < e.count; ++i)
        if (e.translations[i] == t) return;
    MRW_ASSERT(e.count < INT16_MAX);
    if (e.count == 0) {
        e.translations = table.NewArray(1);
    } else if (std::has_single_bit(static_cast<unsigned>(e.count))) {
        // A count that is a power of two means the array is full. Five translations go through
        // arrays of 1, 2, 4 and 8 slots, leaving 7 slots abandoned in the stack until Compact.
        const CTranslation** grown = table.NewArray(e.count * 2);
        std::copy(e.translations, e.translations + e.count, grown);
        table.m_wasted += ArrayBytes(e.count);
        e.translations = grown;
    }
    e.translations[e.count++] = t;
}

void RemoveGrapheme(CTranslationTable& table, int grapheme) {
    if (!table.Has(grapheme)) return;
    auto& page = table.m_pages[grapheme >> 8];
    CTranslationTable::CEntry& e = page->entries[grapheme & 255];
    // Must come before the entry is reset, since the size of its array is worked out from the
    // count.
    if (e.count) table.m_wasted += ArrayBytes(Capacity(e.count));
    e = CTranslationTable::CEntry();
    page->present[(grapheme & 255) >> 5] &= ~(1u << (grapheme & 31));
    // This may move the arrays of all remaining entries, so a translations pointer taken from an
    // entry earlier must not be used after a removal.
    if (table.m_wasted > table.HandedOutBytes() / 2) Compact(table);
}

void Compact(CTranslationTable& table) {
    // The min keeps the unsigned subtraction from wrapping if the waste were counted higher than
    // the total.
    std::size_t live = table.HandedOutBytes() - std::min(table.m_wasted, table.HandedOutBytes());
    // Rounds up to whole blocks so that the live arrays need few allocations: 10000 live bytes
    // give 12288, and 100 give 4096.
    std::size_t block = std::max<std::size_t>(kArrayBlock, (live + kArrayBlock - 1) / kArrayBlock * kArrayBlock);
    auto arrays = std::make_unique<Mrw::CStackManager>(block);
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        CTranslationTable::CEntry& e = table.m_pages[g >> 8]->entries[g & 255];
        // An entry may be present without translations; it has no array to move.
        if (!e.count) continue;
        auto copy = static_cast<const CTranslation**>(arrays->Allocate(Capacity(e.count) * sizeof(const CTranslation*)));
        std::copy(e.translations, e.translations + e.count, copy);
        e.translations = copy;
    }
    // Frees the old arrays, so it must follow the loop that copies from them.
    table.m_arrays = std::move(arrays);
    table.m_wasted = 0;
}

void CollectGraphemesWithCharacters(const CTranslationTable& table, CGraphemeSet& set,
                                    const Mrw::CUnicodeSet& characters) {
    set.FreePages();
    set.Clear();
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        const CTranslationTable::CEntry& e = table.Get(g);
        bool found = false;
        for (int i = 0; i < e.count && !found; ++i) {
            const CTranslation& t = *e.translations[i];
            // Compares single UTF-16 code units, and the first match ends both loops.
            for (int k = 0; k < t.Length() && !found; ++k) found = characters.Has(t.Text()[k]);
        }
        if (found) set.Add(g);
    }
}

void CollectGeometries(std::vector<const CTranslationGeometry*>& list, const CTranslationTable& table,
                       int grapheme, char16_t character, bool digitsSpecial, bool capital) {
    static const char16_t unknownCharacter = UnicodeLangInfo::GetCharacter("UNKNOWN");
    if (grapheme == UnknownGrapheme || character == unknownCharacter) {
        list.push_back(DefaultTranslationGeometry());
        return;
    }
    // A digit's geometry comes from its value alone, for example 7 for '7', whatever the grapheme
    // is.
    if (digitsSpecial && character >= u'0' && character <= u'9') {
        list.push_back(InternGeometry(DigitGeometry(character - u'0')));
        return;
    }
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    // The caller may pass a list that already holds geometries, so the final check compares with
    // this size.
    std::size_t before = list.size();
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        // A translation with both flags serves either case. TF_Unicode contains the TF_Small bit
        // but not TF_Capital, so a translation with just those flags is found only when capital is
        // false.
        if (!(t.Flags() & (capital ? TF_Capital : TF_Small))) continue;
        if (std::char_traits<char16_t>::find(t.Text(), t.Length(), character)) list.push_back(&t.Geometry());
    }
    MRW_ASSERT(list.size() > before);
}
