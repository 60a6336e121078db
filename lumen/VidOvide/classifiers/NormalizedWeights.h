// Normalized weights: twenty rising thresholds that map a classifier's raw weight to 0..100,
// and the sparse per-grapheme table of them that a pattern base carries.
//
// Stored table (little-endian), behind a pattern body:
//   0   1    default flag: 1 the default entry has no weights, 0 twenty weights follow;
//            any other value is ERR_BAD_ARCHIVE
//   1   40   default weights, twenty uint16 (only with flag 0)
//   .   4    table size, 131,072 (any other value is ERR_BAD_ARCHIVE)
//   .   4    n, the word count of the page bit set: 0..16 (512 pages of 256 codes)
//   .   4·n  the words; bit p (word p / 32, bit p % 32) set: page p is present
//   .   .    for each present page in rising order: its 32-byte slot bitmap (bit s of byte s / 8
//            set: slot s present), then for each present slot in rising order one flag byte
//            (0 or 1 as for the default) and, with flag 0, twenty uint16 weights
// Any count or entry past the end of the file is ERR_BAD_ARCHIVE with the archive's name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace Mrw {
class CArchive;
}

struct CNormalizedWeights {
    bool noWeights = true;
    std::array<uint16_t, 20> thresholds{};

    // 5k + 5·(v - t[k-1]) / (t[k] - t[k-1]) for the first k with t[k] > v (t[-1] = 0);
    // 100 when none exceeds v. An entry without weights is an internal error.
    int Apply(int rawWeight) const;
    friend bool operator==(const CNormalizedWeights&, const CNormalizedWeights&) = default;
};

class CNormalizedWeightsTable {
public:
    static constexpr int kSize = 131072;
    static constexpr int kPageSlots = 256;
    static constexpr int kPages = kSize / kPageSlots;

    // Empty; the default entry has no weights.
    CNormalizedWeightsTable() = default;
    CNormalizedWeightsTable(const CNormalizedWeightsTable& other);
    CNormalizedWeightsTable& operator=(const CNormalizedWeightsTable& other);

    // Replaces the table by the stored one; on ERR_BAD_ARCHIVE the table is unchanged.
    void Read(Mrw::CArchive& archive);
    void Write(Mrw::CArchive& archive) const;

    // The entry of a code (the default for codes outside the table or absent).
    const CNormalizedWeights& Get(int code) const noexcept;
    // Whether the code has its own entry.
    bool Has(int code) const noexcept;
    // code must lie in 0..131071 (internal error otherwise).
    void Set(int code, const CNormalizedWeights& entry);
    const CNormalizedWeights& Default() const noexcept { return m_default; }
    void SetDefault(const CNormalizedWeights& entry) { m_default = entry; }

    // The entries of the codes that grid admits: an unrestricted grid copies every page
    // whole; otherwise each defined code the grid admits takes its entry, or the default when
    // absent, into a present slot. The default is copied in both cases.
    CNormalizedWeightsTable CopyForGridSet(const CGridSet& grid) const;

private:
    struct CPage {
        std::array<CNormalizedWeights, kPageSlots> entries{};
        std::array<uint8_t, kPageSlots / 8> present{};
        bool Has(int slot) const { return (present[size_t(slot) / 8] >> (slot % 8)) & 1; }
    };
    CPage& MakePage(int page);

    CNormalizedWeights m_default;
    std::vector<std::unique_ptr<CPage>> m_pages = std::vector<std::unique_ptr<CPage>>(kPages);
};
