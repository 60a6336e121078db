// Letter-trigram records, lists and the compiler's bit tables.
#include "lumen/Context/Trigramms/TrigrammTables.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

namespace Trigramms {
namespace {

constexpr int R = TableRepresentatives;

void CheckRepresentative(int r) {
    if (r <= 0 || r >= R) MRW_INTERNAL_ERROR();
}

// Visits representatives 0 to 79 in ascending order; the mask has 96 bits, and the top 16 are not
// looked at.
template <class F>
void ForEachInMask(const TReprMask& m, F f) {
    for (int r = 0; r < R; ++r)
        if (InMask(m, r)) f(r);
}

}  // namespace

CTrigramm::CTrigramm(std::u16string_view text) {
    if (text.size() != 3) MRW_INTERNAL_ERROR();
    for (int i = 0; i < 3; ++i) c[i] = text[i];
}

void SortUnique(CTrigrammList& list) {
    // std::unique drops only neighbouring duplicates, so the sort has to come first: bca, abc, bca
    // becomes abc, bca.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void CTrigrammTable::Set(int a, int b, int c) {
    // All three are checked before the bit is written, so a refused trigram leaves the table as it
    // was.
    CheckRepresentative(a);
    CheckRepresentative(b);
    CheckRepresentative(c);
    AddToMask(Row(a, b), c);
}

void CTrigrammTable::Fill(const CTrigrammList& list, const ILetterRepresentatives& letters) {
    for (const CTrigramm& t : list)
        Set(letters.GetRepresentative(t.c[0]), letters.GetRepresentative(t.c[1]),
            letters.GetRepresentative(t.c[2]));
}

void CTrigrammTable::Merge(const CTrigrammTable& source) {
    for (size_t i = 0; i < m_words.size(); ++i) m_words[i] |= source.m_words[i];
}

void CTrigrammTable::AddTriples(const TReprMask& first, const TReprMask& second, const TReprMask& third) {
    // Checked before the first write, so a refused call changes nothing.
    if (InMask(first, 0) || InMask(second, 0) || InMask(third, 0)) MRW_INTERNAL_ERROR();
    ForEachInMask(first, [&](int a) {
        ForEachInMask(second, [&](int b) {
            TReprMask& row = Row(a, b);
            for (int w = 0; w < 3; ++w) row[w] |= third[w];
        });
    });
}

void CTrigrammTable::AddExpansion(int r, std::span<const uint8_t> s) {
    CheckRepresentative(r);
    const int n = static_cast<int>(s.size());
    if (n < 2) MRW_INTERNAL_ERROR();
    for (uint8_t x : s) CheckRepresentative(x);
    auto inner = [&] {
        // Windows lying wholly inside s; there are none when s has two letters.
        for (int i = 0; i + 2 < n; ++i) Set(s[i], s[i + 1], s[i + 2]);
    };
    for (int p = 0; p < R; ++p)
        for (int q = 0; q < R; ++q) {
            // With r = 9 and s = {5, 6, 7}, trigram (9, 1, 2) stays and adds (5, 6, 7), (6, 7, 1)
            // and (7, 1, 2).
            if (Has(r, p, q)) {
                inner();
                Set(s[n - 2], s[n - 1], p);
                Set(s[n - 1], p, q);
            }
            if (Has(p, r, q)) {
                Set(p, s[0], s[1]);
                inner();
                Set(s[n - 2], s[n - 1], q);
            }
            if (Has(p, q, r)) {
                Set(p, q, s[0]);
                Set(q, s[0], s[1]);
                inner();
            }
        }
}

void CTrigrammTable::SpreadSubstitutions(std::span<const TReprMask> substitutions) {
    // Fewer than 80 rows are accepted: representatives without a row gain nothing.
    const int rows = std::min<int>(R, static_cast<int>(substitutions.size()));
    // Ascending order lets gains chain: if 2 lists 1 and 3 lists 2, then 3 also receives what 2
    // has just taken from 1.
    for (int a = 0; a < rows; ++a)
        for (int b = 0; b < R; ++b) {
            if (b == a || !InMask(substitutions[a], b)) continue;
            for (int x = 0; x < R; ++x) {
                for (int w = 0; w < 3; ++w) Row(a, x)[w] |= Row(b, x)[w];
                for (int w = 0; w < 3; ++w) Row(x, a)[w] |= Row(x, b)[w];
            }
            // The third letter is a bit inside a row, so every row is searched. Running after the
            // row merges also catches repeats: when 4 lists 2, (2, x, 2) first gives (4, x, 2) and
            // here (4, x, 4).
            for (int x = 0; x < R; ++x)
                for (int y = 0; y < R; ++y)
                    if (Has(x, y, b)) AddToMask(Row(x, y), a);
        }
}

bool CTrigrammTable::AreInterchangeable(int a, int b) const noexcept {
    for (int x = 0; x < R; ++x) {
        // Row comparison covers the first and second positions; the inner loop covers the third.
        if (Row(a, x) != Row(b, x) || Row(x, a) != Row(x, b)) return false;
        for (int y = 0; y < R; ++y)
            if (Has(x, y, a) != Has(x, y, b)) return false;
    }
    return true;
}

// count may not exceed 80, because x also selects rows.
bool CTrigrammTable::UsesZero(int count) const noexcept {
    for (int x = 0; x < count; ++x)
        for (int y = 0; y < count; ++y)
            if (Has(0, x, y) || Has(x, 0, y) || Has(x, y, 0)) return true;
    return false;
}

}  // namespace Trigramms
