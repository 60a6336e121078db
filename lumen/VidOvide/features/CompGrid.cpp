// The composite grapheme table.
#include "lumen/VidOvide/features/CompGrid.h"

#include <utility>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

// Three names are 8-bit: "\xED\xEC" (the numero sign), "\xFB" and "\xFC" (Cyrillic yeru and
// soft sign).
const CCompGridRow kRows[] = {
    {"\"", "'", "'"},         {"<<", "<", "<"},         {">>", ">", ">"},
    {"\xED\xEC", "N", "o_"},  {"TM", "TM-", "-TM"},     {"\"1", ",", ","},
    {"d'", "d", "'"},         {"L'", "L", "'"},         {"t'", "t", "'"},
    {"'A", "'", "A"},         {"'E", "'", "E"},         {"'Y", "'", "Y"},
    {"'O", "'", "O"},         {"'I", "'", "I"},         {"'H", "'", "H"},
    {"'Omega", "'", "Omega"}, {"G'1", "G", "'"},        {"g'1", "g", "'"},
    {"g1'1", "g1", "'"},      {"O'", "O", "'"},         {"2vav", "vav", "vav"},
    {"vavyod", "vav", "yod"}, {"2yod", "yod", "yod"},   {"\xFB", "\xFC", "I"},
    {"\xFB", "\xFC", "|"},    {"\xFB", "\xFC", "l1"},   {"l'", "l", "'"},
    {"l'", "|", "'"},         {"l'", "l1", "'"},
};

// The strict compare leaves largest at the entry nearest place when composites are equal, so
// changing it to >= would alter the order of equal entries.
void SelectionSort(CCompGridEntry* e, int n) {
    for (int place = n - 1; place > 0; --place) {
        int largest = place;
        for (int i = place - 1; i >= 0; --i)
            if (e[i].Composite > e[largest].Composite) largest = i;
        std::swap(e[largest], e[place]);
    }
}

}  // namespace

void SortCompGridEntries(CCompGridEntry* entries, int count) {
    struct SRange {
        CCompGridEntry* base;
        int n;
    };
    std::vector<SRange> stack;
    SRange range{entries, count};
    for (;;) {
        CCompGridEntry* e = range.base;
        int n = range.n;
        while (n > 8) {
            std::swap(e[0], e[n / 2]);
            const int32_t pivot = e[0].Composite;
            int i = 0, j = n;
            for (;;) {
                // Both scans move before they test, so equal entries are swapped too instead of
                // being passed over. The checks i < n and j > 0 keep the scans inside the range.
                do ++i;
                while (i < n && e[i].Composite < pivot);
                do --j;
                while (j > 0 && pivot < e[j].Composite);
                if (j < i) break;
                std::swap(e[i], e[j]);
            }
            // Here j is the last entry not above the pivot, so this swap puts the pivot in its
            // final place. For 1 2 1 2 0 1 2 1 0 the scans end with i = 2 and j = 1, leaving one
            // entry on the left and seven on the right.
            if (j > 0) std::swap(e[0], e[j]);
            SRange left{e, j}, right{e + j + 1, n - j - 1};
            // The side handled next has less than half of the entries, so the stack depth stays
            // within log2 of count.
            if (left.n > right.n) std::swap(left, right);
            if (right.n >= 2) stack.push_back(right);
            e = left.base;
            n = left.n;
        }
        if (n >= 2) SelectionSort(e, n);
        if (stack.empty()) break;
        range = stack.back();
        stack.pop_back();
    }
}

void CCompGrid::Build(const CCompGridRow* rows, int count) {
    // A second Build replaces the table, and entry pointers taken from it earlier become invalid.
    m_entries.clear();
    for (int i = 0; i < count; ++i)
        m_entries.push_back({GetGraphemeByName(rows[i].Composite), GetGraphemeByName(rows[i].First),
                             GetGraphemeByName(rows[i].Second)});
    // GetNextEntry looks just at the neighbour, so entries with the same composite must stand
    // together.
    SortCompGridEntries(m_entries.data(), int(m_entries.size()));
}

const CCompGridEntry* CCompGrid::FindEntry(int g) const {
    MRW_ASSERT(g >= 0 && g <= 131071 && IsDefinedGrapheme(g));
    // Scanning from the front gives the start of the group, from which GetNextEntry can reach the
    // rest.
    for (const CCompGridEntry& e : m_entries)
        if (e.Composite == g) return &e;
    return nullptr;
}

const CCompGridEntry* CCompGrid::GetNextEntry(const CCompGridEntry* e) const {
    MRW_ASSERT(!m_entries.empty());
    MRW_ASSERT(e >= m_entries.data() && e < m_entries.data() + m_entries.size());
    const CCompGridEntry* next = e + 1;
    // The end test comes first, because next must not be read when e is the last entry.
    if (next == m_entries.data() + m_entries.size() || next->Composite != e->Composite) return nullptr;
    return next;
}

const CCompGridRow* CompositeGraphemeRows(int& count) {
    count = int(std::size(kRows));
    return kRows;
}

const CCompGrid& CompositeGraphemes() {
    static const CCompGrid grid = [] {
        CCompGrid g;
        g.Build(kRows, int(std::size(kRows)));
        return g;
    }();
    return grid;
}
