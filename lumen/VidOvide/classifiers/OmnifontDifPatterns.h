// The differential patterns of an omnifont pattern base: for a pair of patterns (a grapheme and
// pattern number on each side, -1 standing for every number) a linear score that tells which of
// the two a character is.
//
// Stored form, inside the omnifont patterns file (OmnifontPatterns.h), little-endian:
//   0   4   total number of descriptors that follow (int32, 0 or more, at most what is left)
//   4   .   the header's count of entries, each:
//             0   8   first identifier (grapheme, number), second identifier: four int16
//             8   82  the body (OmnifontDifBody.h)
//             90  2   descriptor count n (int16, 0 or more)
//             92  14n the descriptors
// An entry is kept when both graphemes are defined and the pattern list accepts both
// identifiers; the descriptors of a dropped entry are read and discarded. Numbers below -1,
// more than 32767 kept descriptors, identifiers not in rising order (grapheme, then number), kept entries not ordered by first
// and then second grapheme, counts past the end, an applied body with a divisor below 1 and a
// descriptor that cannot be measured are ERR_BAD_ARCHIVE.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontDifBody.h"
#include "lumen/VidOvide/classifiers/PatternList.h"
#include "lumen/VidOvide/graphemes/GraphemeRunIndex.h"

namespace Mrw {
class CArchive;
}

struct COmnifontDifPattern {
    CDiffPatternBody body;
    int32_t descriptorCount = 0;
    int32_t firstDescriptor = -1;
    CPatternId first;
    CPatternId second;
};

// Whether the list accepts the identifier: a whole grapheme (number -1) by the list's grapheme
// test, a single pattern by its pattern test. A null list accepts everything.
bool PatternListAccepts(const CPatternList* list, const CPatternId& id);

class COmnifontDifPatterns {
public:
    static constexpr int kIndexSlots = 131073;

    COmnifontDifPatterns() = default;
    COmnifontDifPatterns(const COmnifontDifPatterns& other);
    COmnifontDifPatterns& operator=(const COmnifontDifPatterns& other);

    // Reads count stored entries (count is not negative), keeping those the list accepts. On an
    // error the set keeps what it held.
    void Load(Mrw::CArchive& archive, int32_t count, const CPatternList* list);
    // Writes the stored form of every pattern (the entry count goes into the base's header).
    void Write(Mrw::CArchive& archive) const;

    // The position of the first pattern for the pair (numbers match equal numbers and -1), or
    // -1. Safe from several threads at once (the index is built once, under a lock).
    int Find(int grapheme1, int number1, int grapheme2, int number2) const;
    // The position of the pattern with exactly these identifiers, inserting an empty one
    // (inactive, divisor -1) when absent. first must be smaller (internal error otherwise).
    int Insert(const CPatternId& first, const CPatternId& second);
    // Inserts the source pattern's identifiers and copies its body and descriptors.
    void CopyPattern(const COmnifontDifPatterns& source, int position);
    // Replaces a pattern's body (its identifiers and descriptors stay).
    void SetBody(int position, const CDiffPatternBody& body);
    // Edit one pattern's descriptors; the pattern becomes inactive.
    void RemoveDescriptors(int position, int first, int count);
    void AddDescriptor(int position, const CFeatureDescriptor& descriptor);

    int Count() const noexcept { return int(m_patterns.size()); }
    const COmnifontDifPattern& Pattern(int position) const { return m_patterns.at(size_t(position)); }
    const std::vector<CFeatureDescriptor>& Descriptors() const noexcept { return m_descriptors; }

private:
    const CGraphemeRunIndex& Index() const;
    void DropIndex();
    void ShiftDescriptors(int after, int32_t by);

    std::vector<COmnifontDifPattern> m_patterns;
    std::vector<CFeatureDescriptor> m_descriptors;
    mutable std::mutex m_indexLock;
    mutable std::atomic<bool> m_indexBuilt{false};
    mutable CGraphemeRunIndex m_index;
};
