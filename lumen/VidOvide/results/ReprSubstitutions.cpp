// Representatives of the letter-trigram tables and their substitution matrix.
#include "lumen/VidOvide/results/ReprSubstitutions.h"

#include <algorithm>
#include <bit>
#include <string>

#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Exception.h"

int32_t AddRepresentative(int32_t& count) {
    ++count;
    if (count > MaxRepresentatives)
        Mrw::GenerateCheck(ERR_LU_TRIGRAMMS_TOO_MANY_REPRESENTATIVES,
                           Mrw::CUnicodeString::FromAscii(std::to_string(MaxRepresentatives)));
    return count - 1;
}

CLetterToReprTable::~CLetterToReprTable() = default;

void CLetterToReprTable::SetRepresentative(char16_t letter, uint8_t representative) {
    std::unique_ptr<SPage>& page = m_pages[letter >> 8];
    if (!page) page = std::make_unique<SPage>();
    const int i = letter & 0xFF;
    page->representatives[i] = representative;
    page->present[i / 32] |= 1u << (i % 32);
    m_letters.Add(letter);
}

uint8_t CLetterToReprTable::GetRepresentative(char16_t letter) const noexcept {
    const SPage* page = m_pages[letter >> 8].get();
    const int i = letter & 0xFF;
    if (page == nullptr || ((page->present[i / 32] >> (i % 32)) & 1) == 0) return m_default;
    return page->representatives[i];
}

CLetterRelation::~CLetterRelation() = default;

const Mrw::CUnicodeSet* CLetterRelation::Find(char16_t letter) const noexcept {
    const size_t p = letter >> 8;
    if (p >= m_pages.size() || !m_pages[p]) return nullptr;
    const int i = letter & 0xFF;
    if (((m_pages[p]->present[i / 32] >> (i % 32)) & 1) == 0) return nullptr;
    return &m_pages[p]->slots[i];
}

Mrw::CUnicodeSet CLetterRelation::Get(char16_t letter) const {
    const Mrw::CUnicodeSet* slot = Find(letter);
    Mrw::CUnicodeSet set = slot ? *slot : m_default;
    set.Add(letter);
    return set;
}

Mrw::CUnicodeSet& CLetterRelation::GetOrCreate(char16_t letter) {
    const size_t p = letter >> 8;
    if (m_pages.size() <= p) m_pages.resize(p + 1);
    if (!m_pages[p]) m_pages[p] = std::make_unique<SPage>();
    SPage& page = *m_pages[p];
    const int i = letter & 0xFF;
    if (((page.present[i / 32] >> (i % 32)) & 1) == 0) {
        page.slots[i] = m_default;
        page.present[i / 32] |= 1u << (i % 32);
    }
    return page.slots[i];
}

int CLetterRelation::Next(int from) const noexcept {
    for (int c = std::max(from, 0); c < 65536;) {
        const size_t p = size_t(c) >> 8;
        if (p >= m_pages.size()) return -1;
        if (!m_pages[p]) {
            c = int(p + 1) << 8;
            continue;
        }
        const int i = c & 0xFF;
        // The presence map a word at a time.
        const uint32_t word = m_pages[p]->present[i / 32] >> (i % 32);
        if (word) return c + std::countr_zero(word);
        c = ((c >> 5) + 1) << 5;
    }
    return -1;
}

bool CLetterToReprTable::HasEntry(char16_t letter) const noexcept {
    const SPage* page = m_pages[letter >> 8].get();
    const int i = letter & 0xFF;
    return page != nullptr && ((page->present[i / 32] >> (i % 32)) & 1) != 0;
}

void CLetterToReprTable::SetSize(int count) {
    if (count < 0) MRW_INTERNAL_ERROR();
    if (count < m_size) {
        const int kept = (count + 255) / 256;
        for (int p = kept; p < 256; ++p) m_pages[p].reset();
        if (count % 256 != 0 && m_pages[kept - 1]) {
            SPage& page = *m_pages[kept - 1];
            for (int i = count % 256; i < 256; ++i) {
                page.present[i / 32] &= ~(1u << (i % 32));
                page.representatives[i] = 0;
            }
        }
    }
    m_size = count;
}

void CLetterToReprTable::Build(int32_t& count, const CLetterRelation& relation, const Mrw::CUnicodeSet& letters) {
    Mrw::CUnicodeSet remaining = letters;
    // The letter's own relation set: its slot, or the default set.
    auto own = [&](char16_t x) -> const Mrw::CUnicodeSet& {
        const Mrw::CUnicodeSet* slot = relation.Find(x);
        return slot ? *slot : relation.DefaultSet();
    };
    for (int first = remaining.Next(0); first >= 0; first = remaining.Next(0)) {
        const char16_t c = static_cast<char16_t>(first);
        const int32_t r = AddRepresentative(count);
        if (r <= 0 || r > 255) MRW_INTERNAL_ERROR();
        const Mrw::CUnicodeSet group = relation.Get(c);
        if (!group.Has(c)) MRW_INTERNAL_ERROR();
        for (int d = group.Next(0); d >= 0; d = group.Next(d + 1)) {
            const char16_t x = static_cast<char16_t>(d);
            if (x != c && !(own(c).Has(x) && own(x).Has(c))) continue;
            if (GetRepresentative(x) != 0 && HasEntry(x)) MRW_INTERNAL_ERROR();
            SetRepresentative(x, static_cast<uint8_t>(r));
            remaining.Remove(x);
        }
    }
}

std::array<uint32_t, 3> CLetterToReprTable::RepresentativeMask(const Mrw::CUnicodeSet& letters) const {
    std::array<uint32_t, 3> mask{};
    for (int c = letters.Next(0); c >= 0; c = letters.Next(c + 1)) {
        const int r = GetRepresentative(static_cast<char16_t>(c));
        if (r >= 96) MRW_INTERNAL_ERROR();
        mask[r / 32] |= 1u << (r % 32);
    }
    return mask;
}

void AddSubstitutionPairs(std::span<TReprSubstitutionRow> matrix,
                          const ILetterSubstitutes& substitutes, const CLetterToReprTable& letters) {
    const Mrw::CUnicodeSet& set = letters.GetLetters();
    for (int x = set.Next(0); x >= 0; x = set.Next(x + 1)) {
        const Mrw::CUnicodeSet& others = substitutes.GetSubstitutes(static_cast<char16_t>(x));
        for (int y = others.Next(0); y >= 0; y = others.Next(y + 1)) {
            const int r = letters.GetRepresentative(static_cast<char16_t>(x));
            const int s = letters.GetRepresentative(static_cast<char16_t>(y));
            MRW_ASSERT(r != 0 && s != 0);
            MRW_ASSERT(r < ReprSubstitutionRowBits && s < static_cast<int>(matrix.size()));
            matrix[s][r / 32] |= 1u << (r % 32);
        }
    }
}
