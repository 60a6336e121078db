// Word variants built straight from their letters' candidate texts, for the trigram tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

namespace TrigrammTest {

// One letter a cell; the word is the cells from wordBegin to wordEnd (exclusive; -1: all).
inline std::unique_ptr<LineFrag::CContextVariant> Variant(const std::vector<std::u16string>& cells,
                                                           int wordBegin = 0, int wordEnd = -1) {
    auto v = std::make_unique<LineFrag::CContextVariant>();
    size_t total = 0;
    for (const auto& c : cells) total += c.size() + 1;
    v->Length = static_cast<int16_t>(cells.size());
    v->Letters = new LineFrag::CContextVariant::SLetter[std::max<size_t>(cells.size(), 1)];
    v->Characters = new char16_t[std::max<size_t>(total, 1)];
    char16_t* at = v->Characters;
    for (size_t i = 0; i < cells.size(); ++i) {
        v->Letters[i].Text = at;
        at = std::copy(cells[i].begin(), cells[i].end(), at);
        *at++ = 0;
    }
    v->CoreBegin = static_cast<int16_t>(wordBegin);
    v->CoreEnd = static_cast<int16_t>(wordEnd < 0 ? int(cells.size()) : wordEnd);
    return v;
}

inline std::vector<std::u16string> Cells(std::u16string_view word) {
    std::vector<std::u16string> cells;
    for (char16_t c : word) cells.emplace_back(1, c);
    return cells;
}

}  // namespace TrigrammTest
