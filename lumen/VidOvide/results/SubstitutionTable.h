// Substitution tables: which grapheme that a classifier reports may in truth be which other
// one, with a cost (0 or a negative penalty) and the flag bits of the kind of confusion.
//
// A table is open while substitutions are added and is finalized once: sorted, without
// duplicates, with an index that gives the substitutions of a grapheme in two reads. A
// finalized table may be opened, extended and finalized again. Lookups are made on finalized
// tables only; a finalized table may be read from any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lumen/VidOvide/results/SubstitutionLists.h"

class CGraphemeSet;

struct CSubstitution {
    int32_t source;  // the grapheme read
    int32_t target;  // the grapheme it may stand for; never the source
    int32_t cost;
    uint32_t flags;
};

class CSubstitutionTable {
public:
    static constexpr int IndexSize = 131072;

    // An open, empty table.
    CSubstitutionTable();
    // Tables of the compiled-in lists: the rows are added in order (groups first, then the
    // pair lists in order) and the table is finalized. An unknown name is an internal error.
    explicit CSubstitutionTable(std::span<const CSubstitutionGroupRow> groups);
    CSubstitutionTable(std::span<const CSubstitutionGroupRow> groups,
                       std::span<const CSubstitutionPairRow> pairs1,
                       std::span<const CSubstitutionPairRow> pairs2);
    explicit CSubstitutionTable(std::span<const CSubstitutionPairRow> pairs);
    CSubstitutionTable(const CSubstitutionTable&) = delete;
    CSubstitutionTable& operator=(const CSubstitutionTable&) = delete;

    bool IsOpen() const noexcept { return m_open; }
    // Adding to a finalized table, or a source equal to the target, is an internal error.
    void Add(int source, int target, int cost, uint32_t flags);
    // Every ordered pair of two different places of the list of names.
    void AddGroup(const CSubstitutionGroupRow& row);
    void AddPair(const CSubstitutionPairRow& row);
    // Sorts the entries by source, target, cost (larger first) and flags, keeps one entry of
    // each source, target and flags (the one of the largest cost), builds the index and closes
    // the table. A source outside 0..131071 is an internal error.
    void Finalize();
    void Reopen() noexcept { m_open = true; }

    // The substitutions of a grapheme, in table order; none for an id outside 0..131071. An
    // open table that was never finalized is an internal error.
    std::span<const CSubstitution> Range(int source) const;
    bool CanSubstitute(int source, int target) const;
    // Adds to set the source of every entry, in table order, whose target is a member and whose
    // flags hold every bit of mask; members added on the way count for the later entries. An
    // open table is an internal error.
    void AddSourcesOfTargets(CGraphemeSet& set, uint32_t mask) const;

    // Every entry in table order (for the start-up extension and tests).
    std::span<const CSubstitution> Entries() const noexcept { return m_entries; }

private:
    bool m_open = true;
    std::vector<CSubstitution> m_entries;
    // After the first Finalize, m_indexed + 1 positions: the sources 0..m_indexed - 1, which
    // take in the largest source of an entry (the higher ids have none).
    std::unique_ptr<uint32_t[]> m_index;
    int m_indexed = 0;
};
