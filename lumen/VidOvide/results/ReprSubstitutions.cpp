// Representatives of the letter-trigram tables and their substitution matrix.
#include "lumen/VidOvide/results/ReprSubstitutions.h"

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
