// Normalized weights: twenty rising thresholds that map a classifier's raw distance to a
// normalized distance 0..100, the sparse per-grapheme table of them that a pattern base
// carries, and the receiver that combines the three classifiers' normalized distances of a
// variant into one 0..100 weight.
//
// Stored table (little-endian), behind a pattern body:
//   0   1    default flag: 1 the default entry has no weights, 0 twenty weights follow;
//            any other value is ERR_BAD_ARCHIVE
//   1   40   default thresholds, twenty int16 (only with flag 0)
//   .   4    stored value: the table size, 131,072 (any other value is ERR_BAD_ARCHIVE)
//   .   4    n, the word count of the page bit set (negative is ERR_BAD_ARCHIVE)
//   .   4·n  the words; bit p (word p / 32, bit p % 32) set: page p is present; a page past
//            511 (codes past 131,071) is ERR_BAD_ARCHIVE
//   .   .    for each present page in rising order: its 32-byte slot bitmap (bit s of byte s / 8
//            set: slot s present), then for each present slot in rising order one flag byte
//            (0 or 1 as for the default) and, with flag 0, twenty int16 thresholds
// Thresholds that do not rise strictly from a first one above 0, and any count or entry past
// the end of the file, are ERR_BAD_ARCHIVE with the archive's name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace Mrw {
class CArchive;
}
class CMetricImage;
struct CRecVariant;

struct CNormalizedWeights {
    bool noWeights = true;  // an absent record
    std::array<int16_t, 20> thresholds{};

    // 5k + (d - t[k-1])·5 / (t[k] - t[k-1]) for the first k with t[k] > d (t[-1] = 0), in
    // 32-bit arithmetic truncating toward zero: 0..100 for d >= 0, below 0 for negative d;
    // 100 when no threshold exceeds d. An absent record, or thresholds that do not rise where
    // the search stops, are internal errors.
    int GetNormalizedDistance(int rawDistance) const;
    int Apply(int rawDistance) const { return GetNormalizedDistance(rawDistance); }
    // Present, with thresholds rising strictly from a first one above 0.
    bool HasValidThresholds() const noexcept;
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
    // Get(grapheme).GetNormalizedDistance(rawDistance).
    int GetNormalizedDistance(int grapheme, int rawDistance) const {
        return Get(grapheme).GetNormalizedDistance(rawDistance);
    }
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

// What the normalized weight receiver asks of one classifier's pattern base.
class INormalizedDistanceSource {
public:
    virtual const CNormalizedWeightsTable& GetNormalizedWeightsTable() const = 0;
    // The base's raw distance of the character image to the grapheme, for a variant that came
    // without this classifier's distance. The grapheme has a record of its own in the table.
    virtual int ComputeMissingDistance(const CMetricImage& image, int grapheme) const = 0;

protected:
    virtual ~INormalizedDistanceSource() = default;
};

// The receiver's in/out record. The caller fills the classifier fields with -1 (or a
// normalized distance) and the weight with 0xFFFF.
struct CNormalizedWeightsRecord {
    uint16_t weight = 0xFFFF;
    int32_t raster = -1;
    int32_t omnifont = -1;
    int32_t contour = -1;
};

// The hyperbola of each classifier through (0, D) and (X, 0): C / (d + A) - B with
// A = (X/2)(sqrt(1 + 4C/(DX)) - 1) and B = C/A - D. A and B are single-precision floats,
// derived once at start-up from double-precision intermediates (EngineNumbers); each curve is
// then evaluated in double precision from those floats and d's integer value.
double RasterWeightCurve(int normalizedDistance);
double OmnifontWeightCurve(int normalizedDistance);
double ContourWeightCurve(int normalizedDistance);

// Fills record from the variant's distances. A classifier whose base (non-null) has a record
// of its own for the variant's grapheme takes the normalized distance of the variant's
// distance when the variant carries that classifier's data, else, when recognizeMissing (or
// the variant has flag 0x400 and none of the classifier bits 0..3), of ComputeMissingDistance
// over image (which must then be non-null); any other keeps the caller's value. Every field
// not -1 counts: weight = the mean of the counted curves, truncated and clamped to 0..100,
// and each counted field becomes 100 minus its normalized distance; a field that held -1
// stays -1. With none counted, a cache weight w (flag 0x1) gives 2w below 50, else 100;
// otherwise the record is left as it was.
void CalculateNormalizedWeights(const INormalizedDistanceSource* raster, CNormalizedWeightsRecord& record,
                                const INormalizedDistanceSource* omnifont,
                                const INormalizedDistanceSource* contour, const CMetricImage* image,
                                const CRecVariant& variant, bool recognizeMissing);
