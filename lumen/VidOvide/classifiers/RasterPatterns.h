// The raster classifier's pattern base: small gray-level templates on a grid of R rows and C
// columns, compared with a fragment's normalized raster by the raster compare sum; distances
// are corrected by how the fragment's size and place in the line fit the grapheme and turned
// into weighted variants by a curve.
//
// Raster pattern file "pts" (little-endian, read through an archive with a 4096-byte buffer):
//   0    4     h0 magic 0x00053B46                      else ERR_BAD_ARCHIVE
//   4    4     h1 version, 7                            else ERR_BAD_ARCHIVE_VERSION
//   8    4     h2 pattern record count n (>= 0; n·S must fit in the bytes left)
//   12   4     h3 geometry record count g (0..131072, 48·g must fit)
//   16   4     h4 section flags: 0x1 pair section, 0x10 normalized weights section
//   20   4     h5, not read (our writer stores 0)
//   24   4     h6, 0 or 1                               else ERR_BAD_ARCHIVE_VERSION
//   28   12    h7..h9, not read (our writer stores 0)
//   40   16    raster parameters, int32 each: R (1..32), C (1..32), a third value for the
//              producer of fragment rasters (the standard image flags), checkpoint mask M;
//              R or C outside 1..32 is ERR_BAD_ARCHIVE_VERSION
//   56   n·S   pattern records of S bytes (layout and S in RasterCompare.h): sorted by
//              grapheme, each a defined grapheme with pattern number >= -1, running sums
//              never falling along a row
//   .    48·g  geometry range records, record i for grapheme i: six (minimum, maximum) int32
//              pairs, -2147483648 and 2147483647 for no bound; minimum <= maximum
//   .    .     with h4 bit 0: the pair section (RasterPairs.h), its pixel indices below R·C
//   .    4     curve point count m (2..bytes left / 8)
//   .    8·m   curve points (distance, weight) int32: distances strictly rising within
//              -32768..32767, weights 0..255
//   .    .     with h4 bit 4: the normalized weights table (NormalizedWeights.h)
// Every other fault of the file is ERR_BAD_ARCHIVE; errors name the file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/classifiers/PatternList.h"
#include "lumen/VidOvide/classifiers/RasterCompare.h"
#include "lumen/VidOvide/classifiers/RasterPairs.h"
#include "lumen/VidOvide/features/FloatVector.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/UnicodeString.h"

class CMetricImage;

// Six (minimum, maximum) ranges of the geometry quantities of a grapheme.
struct CGeometryRanges {
    static constexpr int32_t kNoMin = INT32_MIN;
    static constexpr int32_t kNoMax = INT32_MAX;
    std::array<std::pair<int32_t, int32_t>, 6> ranges{{{kNoMin, kNoMax},
                                                       {kNoMin, kNoMax},
                                                       {kNoMin, kNoMax},
                                                       {kNoMin, kNoMax},
                                                       {kNoMin, kNoMax},
                                                       {kNoMin, kNoMax}}};
    bool IsUnbounded() const noexcept;
    friend bool operator==(const CGeometryRanges&, const CGeometryRanges&) = default;
};

// One pattern as the data tools give it to the writer.
struct CRasterPatternSource {
    int grapheme = 0;
    int number = 0;
    int32_t scale = 0;
    int16_t base = 0;
    uint8_t patternByte = 0;
    std::vector<uint8_t> values;        // R·C template values, row after row; row sums <= 255
    std::vector<int16_t> thresholds;    // R checkpoint thresholds (read where M has the row)
};

// What a raster pattern file holds, for the writer.
struct CRasterBaseContents {
    CRasterParams params;
    std::vector<CRasterPatternSource> patterns;  // any order: the writer sorts by grapheme
    std::vector<std::pair<int, CGeometryRanges>> geometry;
    std::vector<std::pair<CPatternId, CRasterPairRecord>> pairs;
    std::vector<CApproximationPoint> curve;  // empty: the default curve
    const CNormalizedWeightsTable* weights = nullptr;
};

// The records of a base, S bytes each, sorted by grapheme, with the index from every grapheme
// to its first record.
class CRasterPatternArray {
public:
    int RecordSize() const noexcept { return m_size; }
    int Count() const noexcept { return m_size ? int(m_bytes.size() / size_t(m_size)) : 0; }
    const uint8_t* Record(int k) const noexcept { return m_bytes.data() + size_t(k) * size_t(m_size); }
    int First(int grapheme) const noexcept { return m_index.First(grapheme); }
    int End(int grapheme) const noexcept { return m_index.End(grapheme); }
    // The position of the record, or -1.
    int Find(int grapheme, int number) const;
    // The record; a missing one is an internal error.
    const uint8_t* GetByKey(int grapheme, int number) const;

private:
    friend class CRasterPatterns;
    // The index of the records, which are in grapheme order.
    void BuildIndex();
    int m_size = 12;
    std::vector<uint8_t> m_bytes;
    CGraphemeRunIndex m_index;
};

class CRasterPatterns : public CPatterns, public IPatternSet, public INormalizedDistanceSource {
public:
    static constexpr int32_t kMagic = 0x00053B46;
    static constexpr int32_t kVersion = 7;
    static constexpr uint32_t kPairsFlag = 0x1;
    static constexpr uint32_t kWeightsFlag = 0x10;
    static constexpr int kNoMatch = 400;

    // Empty, with the default curve.
    explicit CRasterPatterns(const Mrw::CUnicodeString& name);

    // Reads the file through filter (everything when null); on an error the base keeps what
    // it held.
    void Load(const Mrw::CUnicodeString& fileName, const CPatternList* filter);
    void LoadFrom(Mrw::CArchive& archive, const CPatternList* filter);
    // A new base (empty name) with what filter lets through; the caller owns it.
    CRasterPatterns* Clone(const CPatternList* filter) const;
    // Fills graphemes with every defined grapheme that has a pattern, marks it built and
    // returns it.
    CGraphemeSet& GetGraphemes(CGraphemeSet& graphemes) const;

    // CPatterns: the grid set as a list of whole graphemes.
    void Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) override;
    CRasterPatterns* CloneForGridSet(const CGridSet& grid) const override;
    CGridSet GetGridSet() const override;

    // Writes a file that Load reads, through a temporary file renamed over fileName. Patterns
    // that do not fit the parameters are an internal error.
    static void Write(const Mrw::CUnicodeString& fileName, const CRasterBaseContents& contents);

    // Appends a variant for every record nearer than 400 to fragment (R run lines of runs in
    // 0..C; clipped otherwise), with flags | 0x4 and, but for punctuation, the pattern byte
    // with 0x40; with geometry, corrects their distances by image; weights from the curve.
    // flags is 0, 0x4000 or 0x8000.
    void Recognize(uint32_t flags, std::vector<CRecVariant>& variants, const CMetricImage& image,
                   const CRLEImage& fragment, bool geometry) const;
    // (pattern number, corrected distance) of g's best pattern; the code must have been
    // prepared for this base without early exit, and g must have patterns (internal errors).
    std::pair<int, int> GetGraphemeDistance(const CMetricImage& image, const CRasterCompareCode& code, int grapheme,
                                            uint32_t flags) const;
    // Adds the geometry penalties to the raster distance (r[1]) of count variants, capped at
    // 400. Nothing when no grapheme has ranges. Letter height or raster height not above 0
    // raise ERR_DIVIDE_ZERO.
    void AddGeometryCorrection(const CMetricImage& image, CRecVariant* variants, int count) const;
    int GetNormalizedDistance(int grapheme, int distance) const { return m_weights.GetNormalizedDistance(grapheme, distance); }
    // The curve's weight of a distance.
    int WeightOf(int distance) const;

    // Differences and relations of two variants (RasterPairs.h).
    int32_t GetDifference(const CRecVariant& a, const CRecVariant& b, const int8_t* cells) const {
        return RasterDifference(m_pairs, a, b, cells);
    }
    static int32_t GetRelation(const CRecVariant& a, const CRecVariant& b) { return RasterRelation(a, b); }

    const CRasterParams& Params() const noexcept { return m_params; }
    const CRasterPatternArray& Patterns() const noexcept { return m_patterns; }
    const CRasterDiffPatterns& Pairs() const noexcept { return m_pairs; }
    const std::vector<CApproximationPoint>& Curve() const noexcept { return m_curve; }
    const CGeometryRanges& GetGeometryRanges(int grapheme) const;
    const Mrw::CUnicodeString& Name() const noexcept { return m_name; }
    static std::vector<CApproximationPoint> DefaultCurve();

    // INormalizedDistanceSource: the table, and the distance of the image's stick image to
    // the grapheme's patterns.
    const CNormalizedWeightsTable& GetNormalizedWeightsTable() const override { return m_weights; }
    int ComputeMissingDistance(const CMetricImage& image, int grapheme) const override;

    // IPatternSet: the body is the base itself; Reload reads the file again through the
    // filter it was loaded with.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet& graphemes) override { (void)graphemes; }
    void Reload() override;

private:
    struct CGeometryPage {
        std::array<CGeometryRanges, 256> records{};
        std::array<uint32_t, 8> present{};
    };
    using CGeometryTable = std::vector<std::shared_ptr<const CGeometryPage>>;
    static void SetGeometryRanges(CGeometryTable& table, int grapheme, const CGeometryRanges& ranges);
    int DistanceOf(const uint8_t* record, int32_t score) const;

    Mrw::CUnicodeString m_name;
    Mrw::CUnicodeString m_fileName;
    std::vector<CApproximationPoint> m_curve;
    CRasterParams m_params;
    CRasterPatternArray m_patterns;
    CRasterDiffPatterns m_pairs;
    CGeometryRanges m_defaultRanges;
    CGeometryTable m_geometry = CGeometryTable(512);
    bool m_hasGeometry = false;
    CNormalizedWeightsTable m_weights;
    bool m_filtered = false;
    CPatternList m_loadFilter;
};

// Whether the grapheme is one of the punctuation graphemes whose raster variants carry no
// pattern byte (". , : ; O ? ! ~ ` \" + - = +- < > | || [ ] ( ) { } ar_: ar_? ar_! ;rev ,rev
// ' \"1"; names the grapheme table lacks are left out). Built on first use, thread-safe.
bool IsRasterPunctuation(int grapheme);
