// The omnifont pattern base: a few patterns per grapheme, each 73 coded features compared with a
// character's feature vector by a weighted squared distance, with the curves that turn
// distances into weights, per-grapheme position ranges for a geometry correction, the
// differential patterns that separate close pairs, size limits and normalized weights.
//
// Omnifont patterns file (little-endian, read through an archive with a 4096-byte buffer):
//   0    4    H0 magic 342854 (0x00053B46)                         else ERR_BAD_ARCHIVE
//   4    4    H1 15                                                else ERR_BAD_ARCHIVE_VERSION
//   8    4    H2 30                                                else ERR_BAD_ARCHIVE_VERSION
//   12   4    H3 not read; 0 or more                               else ERR_BAD_ARCHIVE
//   16   4    H4 number of differential entries, 0 or more         else ERR_BAD_ARCHIVE
//   20   4    H5 number of range records, 0..131072                else ERR_BAD_ARCHIVE
//   24   4    H6 flags: bit 0 size limits follow, bit 1 normalized weights follow
//   28   4    H7 4 or 5                                            else ERR_BAD_ARCHIVE_VERSION
//   32   8    H8, H9 not read
//   40   4    n, the pattern count; then n records of 78 bytes:
//               0 2 grapheme (int16, defined)  2 2 pattern number (int16, 0 or more)
//               4 73 coded features 8q + c (q expected value 0..31, c weight class 0..7)
//               77 1 not compared
//             in ascending grapheme order
//   .    4    m, then m (x, y) int32 points of the main curve
//   .    .    the differential patterns with H4 entries (OmnifontDifPatterns.h)
//   .    10   five int16 coefficients c0..c4 of the comparison without a differential pattern
//   .    32·H5 range records, record i for grapheme i: four (minimum, maximum) int32 pairs
//   .    4    k, then k (x, y) int32 points of the position curve
//   .    .    with H6 bit 0: int32 count, then that many int32 size-limit entries (limit A in
//             the low half, limit B in the high half)
//   .    .    with H6 bit 1: the normalized weights table (NormalizedWeights.h)
// A curve has at least two points with strictly rising x, and no segment whose rise times run
// overflows 32 bits. Counts past the end of the file, undefined or descending graphemes and
// negative pattern numbers are ERR_BAD_ARCHIVE. Errors name the file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/classifiers/OmnifontCompanion.h"
#include "lumen/VidOvide/classifiers/OmnifontDifPatterns.h"
#include "lumen/VidOvide/classifiers/PatternList.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "lumen/VidOvide/features/FloatVector.h"
#include "lumen/VidOvide/features/ImageFeatures.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {
class CArchive;
}

// Ranges of the four position quantities of a grapheme (percent of the letter height).
struct COmnifontRangeRecord {
    struct CRange {
        int32_t minimum = -2147483647 - 1;
        int32_t maximum = 2147483647;
        friend bool operator==(const CRange&, const CRange&) = default;
    };
    std::array<CRange, 4> q{};
    bool IsDefault() const { return *this == COmnifontRangeRecord{}; }
    friend bool operator==(const COmnifontRangeRecord&, const COmnifontRangeRecord&) = default;
};

class CMetricImage;
class CRasterPatterns;

// What a comparison knows of the character beside its feature vector.
struct COmnifontImages {
    // The character's graph image: its raster height, base-line row and letter height.
    const CGraphicImage& graph;
    // The fragment's raster and metric image for the raster base; without both, the raster
    // base gives no raster data.
    const CRLEImage* raster = nullptr;
    const CMetricImage* metric = nullptr;
    // Passed to the descriptor features of kind 10.
    int option = 0;
};

// The raster base as the omnifont base uses it for differential sorting. The raster pattern
// base of the patterns manager is reached through an adapter of this interface; tests and
// tools may set another.
class IOmnifontRasterCompanion {
public:
    virtual ~IOmnifontRasterCompanion() = default;
    // Prepares the raster comparisons of the fragment, without early exit.
    virtual void PrepareCompare(const COmnifontImages& images) = 0;
    virtual bool HasGraphemePatterns(int grapheme) const = 0;
    // Gives the variant its raster distance, pattern number, pattern byte and weight (flags 0x4
    // and 0x40).
    virtual void FillRasterData(CRecVariant& variant, const COmnifontImages& images) = 0;
    // How the raster patterns relate u to l, -2048..2048.
    virtual int GetRelation(const CRecVariant& u, const CRecVariant& l, const COmnifontImages& images) = 0;
};

// The raster pattern base as companion, the adapter the session's raster set is reached
// through; keeps a reference to base, which must outlive it.
std::unique_ptr<IOmnifontRasterCompanion> MakeRasterBaseCompanion(const CRasterPatterns& base);

// One best pattern of a grapheme.
struct COmnifontMatch {
    int32_t distance = 300;
    int32_t number = -1;  // -1: the grapheme has no pattern
};

class COmnifontPatterns : public IPatternSet, public IDescriptorPatternRating, public IOmnifontCompanion {
public:
    static constexpr int32_t kMagic = 342854;
    static constexpr int kFeatures = ImageFeatureCount;
    static constexpr int32_t kMaxDistance = 300;
    static constexpr int32_t kNoDistance = 2147483647;
    static constexpr int kCandidates = BestPatternCount;
    static constexpr int kIndexSlots = 131073;
    static constexpr int kRangeSlots = 131072;
    static constexpr uint32_t kSizeLimitsFlag = 1, kWeightsFlag = 2;

    // Empty, with the default curves.
    explicit COmnifontPatterns(const Mrw::CUnicodeString& name);
    ~COmnifontPatterns() override;

    // Reads the file (restricted to list when given), then links the companions through the
    // patterns manager: the "Part" base (unless this is it) and the raster base of this name.
    // On an error the base keeps what it held.
    void Load(const Mrw::CUnicodeString& fileName, const CPatternList* list);
    // Reads the stored form only; no companion is linked.
    void LoadFrom(Mrw::CArchive& archive, const CPatternList* list);
    // A new base restricted to the list (a copy of everything without one). The size limits go
    // along. Cloning the "Part" base with a list is an internal error.
    COmnifontPatterns* Clone(const CPatternList* list) const;
    // Copies the grapheme set into set (internal error before a load).
    void GetGraphemes(CGraphemeSet& set) const;

    // Writes the file that Load reads (through a temporary file and a rename).
    void Write(const Mrw::CUnicodeString& fileName) const;
    void WriteTo(Mrw::CArchive& archive) const;

    // Building a base for the writer and the tests. Records are sorted by grapheme (stably);
    // an undefined grapheme or a negative number is an internal error.
    void SetPatterns(std::vector<CPatternRecord> records);
    void SetMainCurve(std::vector<CApproximationPoint> curve);
    void SetPositionCurve(std::vector<CApproximationPoint> curve);
    void SetCoefficients(const std::array<int16_t, 5>& c) { m_coefficients = c; }
    void SetSizeLimits(std::vector<uint32_t> limits, bool stored = true);
    void SetWeights(const CNormalizedWeightsTable& weights, bool stored = true);
    COmnifontDifPatterns& DifPatterns() noexcept { return m_difs; }
    // The raster companion to use instead of the one the patterns manager holds (not owned).
    void SetRasterCompanion(IOmnifontRasterCompanion* companion) { m_rasterOverride = companion; }

    // The grapheme's range record or the default one; grapheme outside 0..131071 is an
    // internal error.
    const COmnifontRangeRecord& GetRangeRecord(int grapheme) const;
    void SetRangeRecord(int grapheme, const COmnifontRangeRecord& record);
    // false when index is at or past the size of the limits; else first <= limit B and
    // second <= limit A of entry index. A negative index is an internal error.
    bool IsWithinLimits(int index, int16_t first, int16_t second) const;

    // Record of a pattern: grapheme in the low half of Key, number in the high half.
    static int GraphemeOf(const CPatternRecord& r) { return int(int16_t(r.Key & 0xFFFF)); }
    static int NumberOf(const CPatternRecord& r) { return int(int16_t(r.Key >> 16)); }
    static CPatternRecord MakeRecord(int grapheme, int number, const uint8_t (&coded)[kFeatures], uint8_t spare = 0);

    // The main curve's weight of a distance.
    int32_t CurveWeight(int32_t distance) const;
    bool HasPatterns(int grapheme) const;
    bool HasGraphemePatterns(int grapheme) const override { return HasPatterns(grapheme); }

    // The best pattern of the grapheme (the first of equal distances), distance capped at 300;
    // with correction the geometry correction is added (capped at 32767). A grapheme outside
    // 0..131072 is an internal error. features holds 73 values 0..32.
    COmnifontMatch GetGraphemeDistance(int grapheme, const uint8_t* features, const CGraphicImage& graph,
                                       bool correction) const;
    // Appends a variant (omnifont data) for each of the 16 nearest patterns below 300 that
    // does not repeat the grapheme of the one before it. Reentrant.
    void CompareAll(const uint8_t* features, const CGraphicImage& graph, bool correction,
                    std::vector<CRecVariant>& variants) const;
    // As CompareAll for the raised (0x8000) or lowered (0x4000) form, with the form's fixed
    // ranges as correction; style 0 is CompareAll, any other style an internal error.
    void CompareAllStyled(const uint8_t* features, const CGraphicImage& graph, uint32_t style, bool correction,
                          std::vector<CRecVariant>& variants) const;
    // Gives a variant without omnifont data whose grapheme has patterns its distance, pattern
    // number and weight (flag 0x2); the correction unless the variant carries a form bit.
    void FillOmnifontData(CRecVariant& variant, const uint8_t* features, const CGraphicImage& graph) const;
    // The best distance of the three position features over the grapheme's patterns (at
    // least one; internal error otherwise), plus the geometry correction, capped at 32767.
    COmnifontMatch GetPositionDistance(int grapheme, const uint8_t* features, const CGraphicImage& graph) const;
    // The position curve's weight of a distance.
    int32_t PositionWeight(int32_t distance) const;
    // The correction of the grapheme's ranges for the graph image (0 when no grapheme has a
    // range record of its own).
    int32_t GeometryCorrection(int grapheme, const CGraphicImage& graph) const;
    // The correction of the fixed ranges of a form (0x8000 raised, 0x4000 lowered; internal
    // error otherwise).
    int32_t StyledCorrection(int grapheme, uint32_t form, const CGraphicImage& graph) const;
    // The features as the styled comparison uses them: the character taken as standing on the
    // base line at full height (the fixed ranges judge its place instead).
    static void TransformFeaturesForStyle(const uint8_t* features, uint32_t style, uint8_t* out);

    // The differential distance of a and b (positive: a is the better reading), or
    // kNoDistance.
    int32_t GetDifDistance(const CRecVariant& a, const CRecVariant& b, const uint8_t* features,
                           const COmnifontImages& images) const;
    // Re-sorts the variants by the differential patterns and spaces their weights. The raster
    // companion must exist (internal error otherwise): callers skip the sorting without one.
    void SortByDifPatterns(const uint8_t* features, const COmnifontImages& images,
                           std::vector<CRecVariant>& variants) const;
    // The differential distance of a and b scaled to 0..30 (15 for equal readings), or
    // fallback when there is none. The variants are completed on copies.
    int GetScaledDistance(CRecVariant a, CRecVariant b, const uint8_t* features, const COmnifontImages& images,
                          uint8_t fallback) const;

    // IOmnifontCompanion, for the contour base of this name: the geometry correction of each
    // grapheme for the image's graph image, as the omnifont comparisons add it.
    void ReviseResults(CPatternMatch* results, int count, CRecognizerImage& image) const override;
    int32_t EstimateClass(int32_t grapheme, CRecognizerImage& image) const override;

    // The normalized distance of a grapheme's raw distance by its record or the table's
    // default; false when that record is absent (out is untouched then).
    bool GetNormalizedDistance(int grapheme, int rawDistance, int& out) const;

    const Mrw::CUnicodeString& Name() const noexcept { return m_name; }
    const std::vector<CPatternRecord>& Patterns() const noexcept { return m_patterns; }
    const std::vector<CApproximationPoint>& MainCurve() const noexcept { return m_mainCurve; }
    const std::vector<CApproximationPoint>& PositionCurve() const noexcept { return m_positionCurve; }
    const std::array<int16_t, 5>& Coefficients() const noexcept { return m_coefficients; }
    const std::vector<uint32_t>& SizeLimits() const noexcept { return m_sizeLimits; }
    const CNormalizedWeightsTable& Weights() const noexcept { return m_weights; }
    const COmnifontDifPatterns& DifPatterns() const noexcept { return m_difs; }
    // The linked "Part" base, or null.
    const COmnifontPatterns* PartBase() const;
    // The linked raster base of this name, or null (an override companion is not one; a
    // missing raster file gives none).
    const CRasterPatterns* RasterBase() const;
    // The raster companion: the one set, or the patterns manager's raster base through an
    // adapter kept in holder; null without either, and while the raster file is missing.
    IOmnifontRasterCompanion* RasterCompanion(std::unique_ptr<IOmnifontRasterCompanion>& holder) const;

    // IPatternSet: the body is the base itself; Update keeps the set; Reload reads the file
    // again with the list it was loaded with.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet& graphemes) override { (void)graphemes; }
    void Reload() override;

    // IDescriptorPatternRating, for descriptors of kind 10 of the bases that use this one as
    // their "Part" base: the differential distance of the cut-out between the graphemes
    // parameter1 and parameter2.
    bool RateCutOut(const CGraphicImage& cutOut, const CImageFeatures& features, int parameter1, int parameter2,
                    int option, int& difference) override;

    static std::vector<CApproximationPoint> DefaultMainCurve();
    static std::vector<CApproximationPoint> DefaultPositionCurve();

private:
    struct CRangePage {
        std::array<COmnifontRangeRecord, 256> records{};
        std::bitset<256> present;
    };

    void BuildIndex();
    // Appends a variant (flags | 0x2, distance and pattern number) for each of the 16 nearest
    // patterns below 300 that does not repeat the grapheme of the one before it.
    void AppendCandidates(const uint8_t* features, uint32_t flags, std::vector<CRecVariant>& variants) const;
    void LinkCompanions(const CPatternList* list);
    int32_t Penalties(int grapheme, const COmnifontRangeRecord& ranges, const CGraphicImage& graph) const;
    void CompleteVariant(CRecVariant& v, const uint8_t* features, const COmnifontImages& images,
                         IOmnifontRasterCompanion* raster) const;
    int32_t DifDistance(const CRecVariant& a, const CRecVariant& b, const uint8_t* features,
                        const COmnifontImages& images, IOmnifontRasterCompanion* raster) const;

    Mrw::CUnicodeString m_name;
    Mrw::CUnicodeString m_fileName;
    std::vector<CApproximationPoint> m_mainCurve;
    std::vector<CPatternRecord> m_patterns;
    // The records again with their positions in scan order, for the searches.
    CFeatureOrder m_scanOrder;
    std::vector<CPatternRecord> m_scan;
    CGraphemeRunIndex m_index;
    CGridSetPoolUser m_poolUser;
    CGraphemeSet m_graphemes;
    COmnifontDifPatterns m_difs;
    std::array<int16_t, 5> m_coefficients{};
    std::vector<std::unique_ptr<CRangePage>> m_ranges;
    int32_t m_rangeCount = 0;  // H5: records stored in the file
    bool m_hasOwnRanges = false;
    std::vector<CApproximationPoint> m_positionCurve;
    Mrw::CPtr<CRecognizerPatternsProxy> m_partProxy;
    Mrw::CPtr<CRecognizerPatternsProxy> m_rasterProxy;
    IOmnifontRasterCompanion* m_rasterOverride = nullptr;
    std::vector<uint32_t> m_sizeLimits;
    CNormalizedWeightsTable m_weights;
    uint32_t m_flags = 0;                      // H6
    std::array<int32_t, 3> m_keptHeader{};     // H3, H8, H9
    int32_t m_layout = 5;                      // H7
    bool m_restricted = false;
    CPatternList m_loadList;
};
