// The exempt-arc list of the structural substitution penalty on any text (each byte one
// character). The set it builds holds sorted, disjoint, non-adjacent intervals of non-negative
// numbers, never more than the list has items; a list that parses gives the same set again when
// its set is written back as a list.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lumen/Context/ArcList.h"

namespace {

std::u16string Written(const Lumen::CArcSet& set) {
    std::u16string text;
    for (const auto& [first, last] : set.Intervals()) {
        if (!text.empty()) text += u", ";
        for (char c : std::to_string(first) + (first == last ? "" : " - " + std::to_string(last))) text += char16_t(c);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(data, data + size);
    std::size_t items = 1;
    for (char16_t c : text) items += c == u',';
    Lumen::CArcSet set;
    const bool parsed = Lumen::ParseArcList(text, set);
    if (set.Intervals().size() > items) std::abort();
    int64_t previousLast = -2;
    for (const auto& [first, last] : set.Intervals()) {
        if (first < 0 || first > last || int64_t(first) <= previousLast + 1) std::abort();
        if (!set.Has(first) || !set.Has(last) || (first > 0 && set.Has(first - 1))) std::abort();
        previousLast = last;
    }
    if (!parsed) return 0;
    Lumen::CArcSet again;
    if (!Lumen::ParseArcList(Written(set), again) || again.Intervals() != set.Intervals()) std::abort();
    return 0;
}
