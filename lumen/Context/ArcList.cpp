#include "lumen/Context/ArcList.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

std::u16string_view Trim(std::u16string_view s) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number of 32 bits, sign allowed; false for anything else.
bool Number(std::u16string_view s, int32_t& value) {
    s = Trim(s);
    if (s.empty() || s.size() > 12) return false;
    std::string narrow;
    for (char16_t c : s) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    const auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, 10);
    return r.ec == std::errc() && r.ptr == narrow.data() + narrow.size();
}

}  // namespace

void CArcSet::Add(int32_t first, int32_t last) {
    MRW_ASSERT(first <= last);
    // The intervals that overlap or touch [first, last] merge with it.
    auto begin = std::lower_bound(m_intervals.begin(), m_intervals.end(), first,
                                  [](const auto& iv, int32_t x) { return int64_t(iv.second) + 1 < x; });
    auto end = begin;
    int32_t low = first, high = last;
    while (end != m_intervals.end() && int64_t(end->first) <= int64_t(last) + 1) {
        low = std::min(low, end->first);
        high = std::max(high, end->second);
        ++end;
    }
    begin = m_intervals.erase(begin, end);
    m_intervals.insert(begin, {low, high});
}

bool CArcSet::Has(int32_t arc) const noexcept {
    auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), arc,
                               [](const auto& iv, int32_t x) { return iv.second < x; });
    return it != m_intervals.end() && it->first <= arc;
}

bool ParseArcListItem(std::u16string_view item, CArcSet& set) {
    item = Trim(item);
    if (item.empty()) return true;
    const std::size_t dash = item.find(u'-');
    int32_t first = 0, last = 0;
    if (dash != std::u16string_view::npos) {
        if (!Number(item.substr(0, dash), first) || !Number(item.substr(dash + 1), last)) return false;
        if (first < 0 || first > last) return false;
    } else {
        if (!Number(item, first) || first < 0) return false;
        last = first;
    }
    set.Add(first, last);
    return true;
}

bool ParseArcList(std::u16string_view text, CArcSet& set) {
    for (;;) {
        const std::size_t comma = text.find(u',');
        if (!ParseArcListItem(text.substr(0, comma), set)) return false;
        if (comma == std::u16string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace Lumen
