// Composite graphemes: characters that can be read as two neighbouring characters (a double
// quote as two apostrophes, "<<" as two "<", a letter with an apostrophe), for the splitters
// that relate one wide fragment to two narrow ones.
#pragma once

#include <cstdint>
#include <vector>

struct CCompGridEntry {
    int32_t Composite;
    int32_t First;
    int32_t Second;
};

// A row of grapheme names (8-bit, Windows-1251).
struct CCompGridRow {
    const char* Composite;
    const char* First;
    const char* Second;
};

class CCompGrid {
public:
    // Looks every name up (an unknown name is an internal error), appends the entries in row
    // order and sorts them by composite with SortCompGridEntries.
    void Build(const CCompGridRow* rows, int count);
    // The first entry of composite g in table order, or null. g must be a defined grapheme
    // (internal error otherwise).
    const CCompGridEntry* FindEntry(int g) const;
    // The entry after e when it has the same composite, else null. e must belong to this
    // table, which must not be empty (internal errors).
    const CCompGridEntry* GetNextEntry(const CCompGridEntry* e) const;
    const std::vector<CCompGridEntry>& Entries() const { return m_entries; }

private:
    std::vector<CCompGridEntry> m_entries;
};

// Our in-place sort by composite (signed compare), which fixes the order of entries with the
// same composite: ranges above 8 entries are partitioned around their middle entry (moved to
// the front; scans from both ends that stop at entries not below / not above it; the pivot
// then swapped into place), the smaller side next and the larger kept on a stack; ranges of up
// to 8 by selection of the largest, scanning from the place toward the front, the entry
// nearest the place winning among equals.
void SortCompGridEntries(CCompGridEntry* entries, int count);

// The 29 rows of the module's table.
const CCompGridRow* CompositeGraphemeRows(int& count);
// The module's table, built from those rows on first use (thread-safe) and then only read.
const CCompGrid& CompositeGraphemes();
