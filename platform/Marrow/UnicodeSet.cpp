// A paged bit set of UTF-16 code units.
#include "platform/Marrow/UnicodeSet.h"

#include <bit>

namespace Mrw {

CUnicodeSet::CUnicodeSet(const CUnicodeString& text) : CUnicodeSet() { Add(text); }

CUnicodeSet::Page& CUnicodeSet::PageFor(char16_t ch) {
    uint16_t& page = m_index[ch >> 8];
    if (page == kNoPage) {
        page = static_cast<uint16_t>(m_pages.size());
        m_pages.push_back(Page{});
    }
    return m_pages[page];
}

void CUnicodeSet::Add(char16_t ch) { PageFor(ch)[(ch >> 6) & 3] |= uint64_t{1} << (ch & 63); }

// A 64-unit word at a time: the sets of whole Unicode categories are built from ranges.
void CUnicodeSet::AddRange(char16_t first, char16_t last) {
    for (int c = first; c <= last;) {
        const int wordEnd = (c | 63) < last ? (c | 63) : last;
        const int low = c & 63, high = wordEnd & 63;
        const uint64_t bits = (high == 63 ? ~uint64_t{0} : (uint64_t{1} << (high + 1)) - 1) &
                              (~uint64_t{0} << low);
        PageFor(static_cast<char16_t>(c))[(c >> 6) & 3] |= bits;
        c = wordEnd + 1;
    }
}

void CUnicodeSet::Add(const CUnicodeString& text) {
    for (char16_t c : text.View()) Add(c);
}

void CUnicodeSet::Remove(char16_t ch) noexcept {
    uint16_t page = m_index[ch >> 8];
    if (page != kNoPage) m_pages[page][(ch >> 6) & 3] &= ~(uint64_t{1} << (ch & 63));
}

bool CUnicodeSet::IsEmpty() const noexcept {
    for (const Page& p : m_pages)
        for (uint64_t w : p)
            if (w) return false;
    return true;
}

int CUnicodeSet::Count() const noexcept {
    int n = 0;
    for (const Page& p : m_pages)
        for (uint64_t w : p) n += std::popcount(w);
    return n;
}

void CUnicodeSet::Empty() noexcept {
    m_index.fill(kNoPage);
    m_pages.clear();
}

bool CUnicodeSet::Contains(const CUnicodeSet& other) const noexcept {
    for (int hi = 0; hi < 256; ++hi) {
        if (other.m_index[hi] == kNoPage) continue;
        const Page& o = other.m_pages[other.m_index[hi]];
        const Page* mine = m_index[hi] == kNoPage ? nullptr : &m_pages[m_index[hi]];
        for (int w = 0; w < 4; ++w)
            if (o[w] & ~(mine ? (*mine)[w] : 0)) return false;
    }
    return true;
}

CUnicodeSet& CUnicodeSet::operator|=(const CUnicodeSet& other) {
    for (int hi = 0; hi < 256; ++hi) {
        if (other.m_index[hi] == kNoPage) continue;
        Page o = other.m_pages[other.m_index[hi]];
        Page& mine = PageFor(static_cast<char16_t>(hi << 8));
        for (int w = 0; w < 4; ++w) mine[w] |= o[w];
    }
    return *this;
}

CUnicodeSet& CUnicodeSet::operator&=(const CUnicodeSet& other) {
    for (int hi = 0; hi < 256; ++hi) {
        if (m_index[hi] == kNoPage) continue;
        Page& mine = m_pages[m_index[hi]];
        if (other.m_index[hi] == kNoPage) {
            mine = Page{};
            continue;
        }
        const Page& o = other.m_pages[other.m_index[hi]];
        for (int w = 0; w < 4; ++w) mine[w] &= o[w];
    }
    return *this;
}

CUnicodeSet& CUnicodeSet::operator-=(const CUnicodeSet& other) {
    for (int hi = 0; hi < 256; ++hi) {
        if (m_index[hi] == kNoPage || other.m_index[hi] == kNoPage) continue;
        Page& mine = m_pages[m_index[hi]];
        const Page o = other.m_pages[other.m_index[hi]];
        for (int w = 0; w < 4; ++w) mine[w] &= ~o[w];
    }
    return *this;
}

bool operator==(const CUnicodeSet& a, const CUnicodeSet& b) noexcept {
    for (int hi = 0; hi < 256; ++hi) {
        for (int w = 0; w < 4; ++w) {
            uint64_t x = a.m_index[hi] == CUnicodeSet::kNoPage ? 0 : a.m_pages[a.m_index[hi]][w];
            uint64_t y = b.m_index[hi] == CUnicodeSet::kNoPage ? 0 : b.m_pages[b.m_index[hi]][w];
            if (x != y) return false;
        }
    }
    return true;
}

int CUnicodeSet::Next(int from) const noexcept {
    if (from < 0) from = 0;
    for (int c = from; c < 0x10000;) {
        uint16_t page = m_index[c >> 8];
        if (page == kNoPage) {
            c = ((c >> 8) + 1) << 8;
            continue;
        }
        uint64_t w = m_pages[page][(c >> 6) & 3] >> (c & 63);
        if (w) return c + std::countr_zero(w);
        c = ((c >> 6) + 1) << 6;
    }
    return -1;
}

CUnicodeString CUnicodeSet::ToString() const {
    std::u16string out;
    for (int c = Next(0); c >= 0; c = Next(c + 1)) out.push_back(static_cast<char16_t>(c));
    return CUnicodeString(std::u16string_view(out));
}

}  // namespace Mrw
