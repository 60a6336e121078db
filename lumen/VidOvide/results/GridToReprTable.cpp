// The grapheme-to-representative table of a letter-trigram table.
#include "lumen/VidOvide/results/GridToReprTable.h"

#include <climits>
#include <cstring>

#include "lumen/VidOvide/graphemes/Grapheme.h"

CGridToReprTable::CGridToReprTable(Mrw::CArray<char>& representatives)
    : m_representatives(representatives) {}

CGridToReprTable::~CGridToReprTable() = default;

bool CGridToReprTable::HasRepresentative(int grapheme) const noexcept {
    if (grapheme < 0 || grapheme >= PageCount * PageSize) return false;
    const SPage* page = m_pages[grapheme / PageSize].get();
    const int i = grapheme % PageSize;
    return page != nullptr && ((page->present[i / 32] >> (i % 32)) & 1) != 0;
}

void CGridToReprTable::SetRepresentative(int grapheme, const char* representative) {
    MRW_ASSERT(representative != nullptr);
    MRW_ASSERT(grapheme >= 0 && grapheme < PageCount * PageSize && IsDefinedGrapheme(grapheme));
    MRW_ASSERT(!HasRepresentative(grapheme));
    const size_t length = std::strlen(representative);
    const int offset = m_representatives.GetSize();
    // The offset of the next representative must stay a non-negative 32-bit value.
    MRW_ASSERT(length < static_cast<size_t>(INT_MAX - offset));
    std::unique_ptr<SPage>& page = m_pages[grapheme / PageSize];
    if (!page) {
        page = std::make_unique<SPage>();
        page->values.fill(DefaultValue);
        page->present.fill(0);
    }
    m_representatives.SetSize(offset + static_cast<int>(length) + 1);
    std::memcpy(m_representatives.GetBuffer() + offset, representative, length + 1);
    const int i = grapheme % PageSize;
    page->values[i] = offset;
    page->present[i / 32] |= 1u << (i % 32);
}

int32_t CGridToReprTable::GetRepresentative(int grapheme) const {
    MRW_ASSERT(HasRepresentative(grapheme));
    return m_pages[grapheme / PageSize]->values[grapheme % PageSize];
}

int CGridToReprTable::GetLastGrapheme() const noexcept {
    for (int p = PageCount - 1; p >= 0; --p) {
        const SPage* page = m_pages[p].get();
        if (!page) continue;
        for (int w = PageSize / 32 - 1; w >= 0; --w)
            if (page->present[w] != 0)
                return p * PageSize + w * 32 + (31 - __builtin_clz(page->present[w]));
    }
    return -1;
}
