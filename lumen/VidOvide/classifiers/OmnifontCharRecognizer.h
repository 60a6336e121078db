// The omnifont character recognizer: turns one candidate character image into weighted
// variants, best first, from the user pattern cache, the raster, omnifont and contour pattern
// bases, differential sorting, the substitution tables and the structural checks, each stage
// switched by a bit of the caller's mode word.
//
// One recognizer per fragment and call, on the recognizing thread; it keeps no state beyond
// what it writes into the caller's variant list and best variant.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Object.h"

class CRecognizerImage;
class CRasterPatterns;
class COmnifontPatterns;
class CContourPatterns;
class CSubstitutionTable;
class CMetricImage;
struct CGraphicImage;
class IOmnifontStructuralChecks;

// Stage switches of the mode word.
enum : uint32_t {
    OCR_Cache = 1u << 0,
    OCR_Omnifont = 1u << 1,
    OCR_RaisedStyle = 1u << 2,
    OCR_LoweredStyle = 1u << 3,
    OCR_PunctuationByPosition = 1u << 4,
    OCR_DifSort = 1u << 5,
    OCR_Contour = 1u << 6,
    OCR_Raster = 1u << 7,
    OCR_RasterGeometry = 1u << 8,
    OCR_PositionCorrection = 1u << 9,
    OCR_RestrictToRelated = 1u << 10,
    OCR_StructApproval = 1u << 11,
    OCR_StructDifSort = 1u << 12,
    OCR_AddRelated = 1u << 13,
    OCR_OnlyDoubtful = 1u << 14,
    OCR_MergeCheck = 1u << 15,
    OCR_NoDifSort = 1u << 16,
    OCR_RaiseWeight = 1u << 17,
    OCR_NoProportionTest = 1u << 18,
    OCR_NoPerGrapheme = 1u << 19,
    OCR_CommaProgram = 1u << 20,
    OCR_OneProgram = 1u << 21,
    OCR_LetterOrDigitProgram = 1u << 22,
};

// The image the user pattern cache prepares for one fragment; owned by the recognizer.
class IPatternCacheImage {
public:
    virtual ~IPatternCacheImage() = default;
};

// The user pattern cache as the recognizer calls it.
class IOmnifontPatternCache {
public:
    virtual ~IOmnifontPatternCache() = default;
    // The fragment's cache image, built once per recognizer from the image and the two key values.
    virtual std::unique_ptr<IPatternCacheImage> CreateImage(CRecognizerImage& image, uint32_t key1,
                                                            uint32_t key2) = 0;
    // Appends the cache's variants (flag bit 0) for graphemes of allowed; answers the index of
    // its best variant in variants, or -1 when it added none.
    virtual int Recognize(IPatternCacheImage& image, std::vector<CRecVariant>& variants,
                          const CGraphemeSet& allowed, uint32_t orientation) = 0;
};

// The substitution tables the recognizer reads: one per orientation (normal, upside-down) for
// the first-variant restriction, the related-grapheme table of that restriction and the
// confusion table of the related-graphemes pass. Null entries take the module's standard
// tables.
struct COmnifontSubstitutionTables {
    const CSubstitutionTable* orientation[2] = {nullptr, nullptr};
    const CSubstitutionTable* related = nullptr;
    const CSubstitutionTable* confusion = nullptr;
};

class COmnifontCharRecognizer {
public:
    // The process-wide minimal variant weight, the default threshold of normalization.
    static constexpr int16_t kMinimalVariantWeight = 10;

    // image must not be null (internal error). Takes a reference to image. variants,
    // bestVariant and alphabet are the caller's and must outlive the recognizer; cache may be
    // null unless the mode word has bit 0.
    COmnifontCharRecognizer(CRecognizerImage* image, uint32_t cacheKey1, uint32_t cacheKey2,
                            std::vector<CRecVariant>& variants, uint32_t mode, uint32_t options,
                            uint32_t textType, CRecVariant* bestVariant, const CGraphemeSet& alphabet,
                            uint32_t orientation, IOmnifontPatternCache* cache);
    virtual ~COmnifontCharRecognizer();
    COmnifontCharRecognizer(const COmnifontCharRecognizer&) = delete;
    COmnifontCharRecognizer& operator=(const COmnifontCharRecognizer&) = delete;

    // The companions, not owned; each may stay null, and a stage whose base is missing does
    // nothing.
    void SetRasterBase(const CRasterPatterns* base) { m_raster = base; }
    void SetOmnifontBase(const COmnifontPatterns* base) { m_omnifont = base; }
    void SetContourBase(const CContourPatterns* base) { m_contour = base; }
    // The structural checks of the line's structural pattern set; null skips every stage that
    // runs a program.
    void SetStructuralChecks(IOmnifontStructuralChecks* checks) { m_structural = checks; }
    void SetKnownGrapheme(int32_t grapheme) { m_knownGrapheme = grapheme; }
    void SetMinimalWeight(int16_t weight) { m_minimalWeight = weight; }
    void SetSubstitutionTables(const COmnifontSubstitutionTables& tables) { m_tables = tables; }
    // The fragment measure of line fragmentation that mode bit 19 compares with the letter
    // height (0 when the caller has none).
    void SetFragmentMeasure(int32_t measure) { m_fragmentMeasure = measure; }

    // The full pipeline; answers the merge verdict (false unless mode bit 15 produced one).
    // Errors of structural programs pass on, except where the comma and one checks catch them.
    bool Recognize();
    // Cache and raster only; keeps at most 8 variants.
    void RecognizeRasterAndCache();

    CRecognizerImage& Image() const { return *m_image; }
    std::vector<CRecVariant>& Variants() const { return m_variants; }
    const CRasterPatterns* RasterBase() const { return m_raster; }
    const COmnifontPatterns* OmnifontBase() const { return m_omnifont; }
    const CContourPatterns* ContourBase() const { return m_contour; }
    IOmnifontStructuralChecks* StructuralChecks() const { return m_structural; }
    const CGraphemeSet& Alphabet() const { return m_alphabet; }
    int32_t KnownGrapheme() const { return m_knownGrapheme; }
    CRecVariant& BestVariant() const { return *m_best; }
    uint32_t Options() const { return m_options; }
    uint32_t Mode() const { return m_mode; }
    uint32_t TextType() const { return m_textType; }
    int16_t MinimalWeight() const { return m_minimalWeight; }
    uint32_t Orientation() const { return m_orientation; }
    bool CommaVerdict() const { return m_commaVerdict; }
    bool OneVerdict() const { return m_oneVerdict; }
    void SetCommaVerdict(bool v) { m_commaVerdict = v; }
    void SetOneVerdict(bool v) { m_oneVerdict = v; }

    // The bits that exclude a standard-substitution entry under these options and text type.
    static uint32_t ExclusionMask(uint32_t options, uint32_t textType);
    uint32_t ExclusionMask() const { return ExclusionMask(m_options, m_textType); }
    // Drops, from the end, every variant outside the alphabet and every Gothic grapheme unless
    // text-type bit 17 is set.
    void FilterByAlphabet(std::vector<CRecVariant>& variants) const;
    // Whether the first two variants are close enough for differential sorting.
    bool AreCloseForDifSort(const std::vector<CRecVariant>& variants) const;
    // Differential sorting of a list with the omnifont base (nothing without one).
    void SortByDifPatterns(std::vector<CRecVariant>& variants);
    // The fragment's metric image, feature vector and graph image (built on first use).
    const CMetricImage& Metric() const;
    const uint8_t* Features() const;
    const CGraphicImage& Graph() const;
    // Raster classification of the fragment with form 0, 0x4000 or 0x8000 into list, with mode
    // bit 8 as the geometry switch (nothing without mode bit 7 or a raster base).
    void ClassifyRaster(uint32_t form, std::vector<CRecVariant>& list) const;
    // The tables in use (the module's tables where none was set).
    const CSubstitutionTable& OrientationTable() const;
    const CSubstitutionTable& RelatedTable() const;
    const CSubstitutionTable& ConfusionTable() const;

    // Process-wide statistics: full omnifont comparisons and contour runs.
    static int FullComparisonCount();
    static int ContourRunCount();

private:
    void MainPass();
    void RestrictToFirstVariant(CGraphemeSet& restriction, bool& forceFull);
    void AddRelatedOfFirstVariants();
    void RecognizeWithCache(const CGraphemeSet& allowed);
    void OmnifontStage(const CGraphemeSet& restriction, bool forceFull);
    void AddRasterDistances();
    void ContourStage();
    void RaiseWeight();
    void AddBestVariantCopy();

    Mrw::CPtr<CRecognizerImage> m_image;
    std::unique_ptr<IPatternCacheImage> m_cacheImage;
    uint32_t m_cacheKey1;
    uint32_t m_cacheKey2;
    std::vector<CRecVariant>& m_variants;
    const CRasterPatterns* m_raster = nullptr;
    const COmnifontPatterns* m_omnifont = nullptr;
    const CContourPatterns* m_contour = nullptr;
    const CGraphemeSet& m_alphabet;
    int32_t m_knownGrapheme = 0;
    CRecVariant* m_best;
    IOmnifontPatternCache* m_cache;
    IOmnifontStructuralChecks* m_structural = nullptr;
    uint32_t m_options;
    uint32_t m_mode;
    uint32_t m_textType;
    int16_t m_minimalWeight = 0;
    uint32_t m_orientation;
    bool m_commaVerdict = false;
    bool m_oneVerdict = false;
    COmnifontSubstitutionTables m_tables;
    int32_t m_fragmentMeasure = 0;
};

// The variant-list operations the recognizer uses. Normalize sorts by weight (stable, best
// first), merges a later variant of the same grapheme and form bits into the first, and drops
// variants below minimum. AddVariant inserts in weight order unless an equal-or-stronger variant
// of the same grapheme and form bits is present (a weaker one is removed); answers the index.
void NormalizeVariants(std::vector<CRecVariant>& variants, int minimum);
size_t AddVariantInOrder(std::vector<CRecVariant>& variants, const CRecVariant& variant);
// a + b clamped to the int16 range.
int16_t SaturatedWeight(int a, int b = 0);
