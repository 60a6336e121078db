// The image recognizer of raster lines: for one candidate image it chooses which classifiers
// are asked and with which options, runs them through the classifier front end (a quick pass
// when the arc is attached, the accent pass when it is checked, a structural second pass, a
// cache-only pass), keeps at most eight variants, makes alternative arcs when the accent pass
// proposes another reading of the same image, and fixes the result for its readers. The front
// end is installed behind IRasterFrontEnd; until the omnifont and accent recognizers exist the
// stand-in asks the accents recognizer interface, whose own stand-in answers no variants.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/page/GraphBound.h"
#include "lumen/public/PatternsManager.h"

class CCache;
class CContextGraphemeSet;

namespace LineFrag {

class IUserPatternCacheEntry;

// The eleven switches of this recognizer's configuration, each with its default when the
// configuration store has not been built.
struct SRasterSettings {
    bool useRaster = true, useRasterGeometry = true, omnifontUseGeometry = true, useRasterSubstitutions = true,
         useContour = true, rotatedVerticalText = false, structRegularDiffPatterns = true,
         structCheckMerge = true, structCertainComma = true, structHelveticOne = true, structOcrBZeroO = true;
    static SRasterSettings Read();
};

// What the options word depends on beyond the settings.
struct SOptionInputs {
    bool cacheEntry = false;          // the session has a user-pattern cache entry
    bool firstOptional = false;       // the session parameters hold their first optional classifier
    bool secondOptional = false;      // ... and their second
    uint32_t sessionOptions = 0;      // the session parameters' option bits
    bool contourRequested = false;
    uint32_t fragmentFlags = 0;       // the source fragment's mode flags
    uint8_t state = 0;                // the recognizer's state bits
};

// The options word of the classifier front end; the short form holds bit 0 only.
uint32_t MakeClassifierOptions(bool full, const SRasterSettings& settings, const SOptionInputs& in);
// The bits the structural second pass keeps, and the bit it adds.
constexpr uint32_t StructuralPassMask = 0x70BA60u;
constexpr uint32_t StructuralPassBit = 0x10000u;
// The bits of the cache shortcut and of the cache-only pass with substitutions.
constexpr uint32_t CacheShortcutMask = 0x401u;

// Arc description bits: source and target through ink, spanned cuts, creation cut and target
// cut wider than a quarter of the line height.
int MakeArcBits(bool sourceInk, bool targetInk, int spanned, int creationCutWidth, int targetCutWidth, int lineHeight);

// The digit rule of the base-line test: whether a descending digit (3 4 5 7 9) reaches a
// quarter line height below the base line. ascent and descent are the image's, top its top
// less the line's top.
bool DigitReachesBelowBase(int ascent, int descent, int lineHeight, int top);

// One request to the front end.
struct SFrontEndRequest {
    const CMetricImage* image = nullptr;
    const CLine* line = nullptr;
    // The recognizer's stick image, null while the session has no raster base.
    const CRLEImage* stick = nullptr;
    uint32_t textType = 0;
    uint32_t options = 0;
    int arcBits = 0;
    // Rows the accent pass may not pass (from neighbouring arcs); -1: none.
    int lowerLimitRow = -1, upperLimitRow = -1;
    // The "Raster" patterns the quick pass hands over; null when the session's parameters
    // keep them out (or there are none).
    Mrw::CPtr<IPatternSet> raster;
    // The session's user-pattern cache entry; null when it has none.
    LineFrag::IUserPatternCacheEntry* cacheEntry = nullptr;
    // For the accent pass: the session's four accent sets (upper accents, lower accents,
    // letters taking a lower accent, letters taking an upper accent). The alphabet every pass
    // may answer from; for the accent pass an empty set when the parameters allow none. Null:
    // not known.
    const CContextGraphemeSet* accentSets[4] = {};
    const CContextGraphemeSet* alphabet = nullptr;
    // For the accent pass: the recognizer's result and reserve variant so far (the quick
    // pass's), which the accent recognizer takes in and updates. Null: none.
    const CShortRecResult* result = nullptr;
    const CRecVariant* reserve = nullptr;
};

// An alternative reading the accent pass proposes for the same image.
struct SAlternative {
    std::vector<CRecVariant> variants;
    CRecVariant reserve;
    bool accent = false;
};

struct SFrontEndAnswer {
    std::vector<CRecVariant> variants;  // best first
    CRecVariant reserve;
    bool accentFound = false;
    bool accentFlag1 = false, accentFlag3 = false;
    int32_t accent[20] = {};
    std::vector<SAlternative> alternatives;
};

class IRasterFrontEnd {
public:
    virtual ~IRasterFrontEnd() = default;
    // The quick raster and omnifont pass.
    virtual SFrontEndAnswer Quick(const SFrontEndRequest& request) = 0;
    // The accent recognizer with all classifiers.
    virtual SFrontEndAnswer Accents(const SFrontEndRequest& request) = 0;
    // The omnifont recognizer's second recognition with the structural programs.
    virtual SFrontEndAnswer Structural(const SFrontEndRequest& request) = 0;
    // The user-pattern cache alone.
    virtual SFrontEndAnswer CacheOnly(const SFrontEndRequest& request) = 0;
    // The accent recognizer's preparation over the "Omnifont" set and the omnifont
    // recognizer's second recognition, with the cache and without stick image.
    virtual SFrontEndAnswer CacheShortcut(const SFrontEndRequest& request) = 0;
};

// Installs the front end (null: the stand-in); the caller keeps it alive. One thread.
void SetRasterFrontEnd(IRasterFrontEnd* frontEnd) noexcept;
IRasterFrontEnd& GetRasterFrontEnd() noexcept;

// How many accent alternatives were attached, recognizers cloned, and structural passes asked
// of the front end, in this process.
int AlternativeCounter() noexcept;
int CloneCounter() noexcept;
int StructuralPassCounter() noexcept;

}  // namespace LineFrag

class CRasterImageRecognizer : public CImageRecognizer {
public:
    // sourceCut: the source vertex's cut at creation; without it the source vertex's cut is
    // read when first needed.
    CRasterImageRecognizer(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment,
                           const CGraphBound* sourceCut = nullptr);
    CRasterImageRecognizer(const CRasterImageRecognizer& other);
    CRasterImageRecognizer(const CRasterImageRecognizer& other, LineFrag::IGraphFragment& fragment);

    CGLDArc* Clone() const override;
    int CompareWithSourceCut(const CImageSplitter& vertex) const override;
    int GetSpannedCount() const override;
    int GetLeftCutKind() const override;
    int GetRightCutKind() const override;
    void CompareBaseLines(const CImageRecognizer& other, bool& a, bool& b) const override;
    bool FixesBaseLine() const override;
    void Recognize(bool targetCutStrong) override;
    void CompleteRecognition(bool allowAlternatives) override;
    // Only while the session has a cache entry: the cache alone (with the related graphemes
    // when "UseRasterSubstitutions" is on); readings of one grapheme and kind are merged, the
    // list ends at the first reading below 10 and at most eight are kept.
    void RecognizeByCache() override;
    void FinishRecognition() override;
    void FillFragmentInfo() override;
    // While teachable: when the teach check allows, the session's cache learns the working
    // image as grapheme (kind mode, the reserve variant as its top variant), a copy thickened
    // by a negative stroke correction, and in mode 2 on a line read at a horizontal ratio the
    // image stretched by it (and its thickened copy); the image is no longer teachable; otherwise a reserve reading of another grapheme weakens the pattern it
    // came from. Without a cache only the check runs.
    void Teach(int grapheme, int mode, int grayLevel) override;
    // The result becomes the taught variant at weight 55, which the session's cache learns as
    // confirmed; the line's resolution (in its unit, rounded, at least 1) joins the cache's
    // scales.
    void SetTrainedResult(const CRecVariant& variant);

    // Whether teaching this image as grapheme is allowed in mode (0, 1, 2; -1 never), and the
    // high flag. predicateB: the context analyzer's predicate. Another mode is an internal
    // error.
    bool TeachCheck(int grapheme, int mode, bool predicateB, bool& high) const;
    bool IsCertain() const;
    uint32_t MakeOptions(bool full) const;
    int MakeArcBits() const;

    bool IsCompleted() const noexcept { return m_completed; }
    bool IsStructuralDone() const noexcept { return m_structuralDone; }
    bool IsTeachable() const noexcept { return m_teachable; }
    // Options of the last front-end call.
    uint32_t GetLastOptions() const noexcept { return m_lastOptions; }

    // What the quick pass asks of the front end: the local flags (bit 0 a cache entry, bit 7
    // the raster hand-over unless the session's parameters keep the "Raster" patterns out)
    // with the entry and the raster patterns.
    LineFrag::SFrontEndRequest QuickRequest();
    // What the accent pass asks: the full options (the short form for plain recognition), the
    // session's accent sets and alphabet (an empty one for plain recognition), the cache
    // entry and the rows the neighbouring arcs leave.
    LineFrag::SFrontEndRequest AccentRequest();

private:
    void AccentPass(bool allowAlternatives);
    void StructuralPass();
    void CacheShortcut();
    void TakeVariants(const std::vector<CRecVariant>& variants, int minimumWeight = 0);
    void MakeAlternatives(const LineFrag::SFrontEndAnswer& answer, uint32_t options);
    void RefineConfidence(bool predicateB);
    const CGraphBound& SourceCut() const;
    // Builds the stick image when missing and the working image has a picture.
    const CRLEImage* Stick();
    LineFrag::SFrontEndRequest MakeRequest(uint32_t options);
    int CutKindCode(const CImageSplitter* vertex, int end) const;
    // The session's cache of the fragment's mode bit 0, or null.
    CCache* TeachCache() const;

    std::optional<CGraphBound> m_sourceCut;
    // The last code of a traced cut at each end (0 the source, 1 the target), with what it was
    // measured against: the readings ask for the codes many times, and a vertex's cut and the
    // line image do not change, while the arc's image may.
    struct STracedCutCode {
        const CImageSplitter* vertex = nullptr;
        int top = 0, bottom = 0, reference = 0;
        int code = 0;
    };
    mutable STracedCutCode m_tracedCodes[2];
    CRLEImage m_stick;
    bool m_teachable = true;
    bool m_completed = false;
    bool m_structuralDone = false;
    bool m_contourRequested = false;
    uint32_t m_lastOptions = 0;
};
