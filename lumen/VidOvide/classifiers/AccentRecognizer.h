// The accent recognizer: recognizes one character image whose accents may stand apart from
// the letter. The whole image is recognized first; when its reading or its place in the frame
// calls for it, the image is cut into a base part and the parts above and below it, the base
// and the cut-off parts are recognized, and accented graphemes are composed from base letters
// and accent marks through the accent tables. Composed readings go to the result whose rows
// match the composed character: the whole image's or one of the part results.
//
// A short-lived object on the caller's stack: one per character image, run once. The image,
// the sets, the results and the output list belong to the caller and outlive the object. Runs
// on the caller's thread; the part recognizer it is given is used only during Recognize.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/classifiers/AccentCutRows.h"
#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/RecResult.h"

// Mode bits that select the pattern-based stages of the character recognizer and let
// composed readings be stored; one of the accent bits must be set to recognize accent parts.
inline constexpr uint32_t kAccentPatternModeBits = 0x70BFFE;
inline constexpr uint32_t kAccentPartModeBits = 0xA2;
// Variants that never take part in composition.
inline constexpr uint32_t kNoCompositionFlags = 0xC000;
inline constexpr uint32_t kComposedVariantFlag = 0x800;
inline constexpr uint32_t kAttributeValidFlag = 0x40;
// Text bit of the stacked-accent mode.
inline constexpr uint32_t kStackedAccentText = 0x40000;
inline constexpr int kMinimalVariantWeight = 10;

// One recognized part of the image.
struct CImagePartResult {
    CMetricImage image;
    CRecResult result;
    CRecVariant extra{};
    bool success = false;
};

// What one recognition of the accent recognizer asks for.
struct CAccentRecognition {
    enum EKind { Whole, Base, Accent };
    EKind kind = Whole;
    const CMetricImage* image = nullptr;
    // The caller's stick image for the whole image; empty for parts, whose stick images the
    // part recognizer builds with the raster parameters of the base or of the accent set.
    const CRLEImage* stick = nullptr;
    uint32_t key1 = 0, key2 = 0;  // cache key values, passed on unchanged
    uint32_t mode = 0, options = 0, textType = 0;
    const CGraphemeSet* alphabet = nullptr;
    bool preliminary = false;  // run the raster-and-cache stage first
    bool upperAccent = false;  // for an accent part: above the base
};

// What a whole-image recognition leaves beside its variants.
struct CAccentVerdicts {
    uint8_t comma = 0;
    uint8_t one = 0;
    CImageDescription descriptor;
};

// Recognizes the images of the accent recognizer: the omnifont character recognizer over the
// pattern sets in the product, scripted answers in tests.
class IAccentPartRecognizer {
public:
    virtual ~IAccentPartRecognizer() = default;
    // variants holds the result's variants on entry and the answer, best first, on return;
    // extra is the best variant of the recognition. verdicts is given for the whole image only.
    // Returns the merge verdict.
    virtual bool RecognizeImage(const CAccentRecognition& what, CRecResult& variants, CRecVariant& extra,
                                CAccentVerdicts* verdicts) = 0;
    // The stick image of the whole character, with the raster parameters of the base set.
    virtual CRLEImage BuildStick(const CMetricImage& image) = 0;
};

// The grapheme sets the caller's language set-up gives the recognizer.
struct CAccentSets {
    const CGraphemeSet* alphabet = nullptr;
    const CGraphemeSet* upperAccents = nullptr;
    const CGraphemeSet* lowerAccents = nullptr;
    const CGraphemeSet* upperLetters = nullptr;  // letters that take an upper accent
    const CGraphemeSet* lowerLetters = nullptr;  // letters that take a lower accent
    const CGraphemeSet* skip = nullptr;          // a confident reading needs no search
};

class CAccentsRecognizer {
public:
    // A cached accent recognition: rows of the whole image after trimming (end exclusive), its
    // variants, black pixels and frame rectangle.
    struct CAccentPart {
        int16_t first = 0, end = 0;
        CRecResult result;
        int16_t black = 0;
        int16_t top = 0, bottom = 0, left = 0, right = 0;
    };

    // Internal error when the image or the stick image is missing or a set is absent. The
    // frame height starts as the largest of the image height, base line and letter height.
    CAccentsRecognizer(IAccentPartRecognizer& parts, const CRLEImage& stick, CMetricImage& image, uint32_t key1,
                       uint32_t key2, const CAccentSets& sets, CRecResult& whole, CRecVariant& extra,
                       std::vector<CImagePartResult>& output);
    virtual ~CAccentsRecognizer() = default;
    CAccentsRecognizer(const CAccentsRecognizer&) = delete;
    CAccentsRecognizer& operator=(const CAccentsRecognizer&) = delete;

    void SetFlags(uint32_t mode, uint32_t text, uint32_t kind) {
        m_mode = mode;
        m_text = text;
        m_kind = kind;
    }
    void SetFrameHeight(int frameHeight) { m_frameHeight = frameHeight; }

    // Recognizes the whole image and, when needed, its cut parts; returns the result flag.
    bool Recognize(bool preliminary);

    uint8_t GetCommaVerdict() const { return m_verdicts.comma; }
    uint8_t GetOneVerdict() const { return m_verdicts.one; }
    const CImageDescription& GetDescriptor() const { return m_verdicts.descriptor; }
    const CAccentCuts& GetCuts() const { return m_cuts; }
    const std::vector<CAccentPart>& GetAccentParts() const { return m_parts; }

    // The penalty of an accent part off the centre of its base (contact: a mark that attaches
    // to the letter), and of one touching the base or heavy beside it.
    int AccentOffsetPenalty(const CAccentPart& part, const CMetricImage& base, bool contact) const;
    int AccentContactPenalty(bool isUpper, const CMetricImage& base, const CAccentPart& part) const;

protected:
    // Called with every base part just before it is recognized (a hook for diagnostic views).
    virtual void OnPartImage(const CMetricImage&) {}

private:
    bool RecognizeWhole(const CMetricImage& image, const CRLEImage* stick, CRecResult& result, CRecVariant& extra,
                        bool update, bool preliminary, CAccentRecognition::EKind kind);
    bool IsSearchNeeded() const;
    bool IsWeakRecognition() const;
    void ProcessCutPair(int i, int j, bool forced);
    bool CheckBasePart(int top, int bottom, bool edge);
    bool IsAcceptableBase(bool upper, bool lower, const CRecVariant& best) const;
    void FinalAdjust();

    void TryUpperAccent(CImagePartResult& base, int i);
    void TryLowerAccent(CImagePartResult& base, int j);
    void TryBothAccents(CImagePartResult& base, int j, int i);
    void TryAccent(CImagePartResult& base, bool isUpper, int index);
    void PenalizeCutOff(CImagePartResult& base);
    int RecognizeAccentPart(int from, int to, bool isUpper, const CImagePartResult& base);
    bool IsAccentOverBase(const CMetricImage& base, const CMetricImage& part) const;
    bool CanTakeAccent(const CGraphemeSet& letters, const CRecResult& result) const;
    void CombineAccent(CImagePartResult& base, int k, bool isUpper);
    void CombineBothAccents(CImagePartResult& base, int kLower, int kUpper);
    int ComposeAccented(int base, int accent) const;
    // -1 for the whole-image result, else the index of the part result in the output list.
    int FindTargetResult(int top, int bottom);
    CRecResult& TargetResult(int target);
    void MarkSuccessful(int target);
    void MergeVariants(CRecResult& list, CRecResult& target) const;
    CMetricImage MakePartImage(int first, int end) const;
    int Threshold() const;
    bool Stacked() const { return (m_text & kStackedAccentText) != 0; }

    IAccentPartRecognizer& m_recognizer;
    CMetricImage& m_image;
    CRLEImage m_stick;
    CAccentVerdicts m_verdicts;
    uint32_t m_key1, m_key2;
    std::vector<CImagePartResult>& m_output;
    CRecResult& m_whole;
    CRecVariant& m_extra;
    CAccentSets m_sets;
    CAccentCuts m_cuts;
    std::vector<CAccentPart> m_parts;
    uint32_t m_mode = 0, m_text = 0, m_kind = 0;
    int m_frameHeight = 0;
    std::vector<CAccentRowRecord> m_profile;
    bool m_result = false;
    int m_contact = 0;
};

// The single-character front: makes the part recognizer over the request's pattern sets, or
// answers null when the sets hold no bases (the request then gets no variants).
using CreateAccentPartRecognizerFunction = std::unique_ptr<IAccentPartRecognizer> (*)(
    const CSingleCharRequest& request, IPatternSet* raster, IPatternSet* omnifont, IPatternSet* contour,
    void* recognizerContext);
// Installs the accent recognizer as the classifiers' accents recognizer (null: back to the
// stand-in). Set at start-up or by tests; not thread-safe.
void InstallAccentsRecognizer(CreateAccentPartRecognizerFunction create) noexcept;

// One run of the installed accent recognizer over a character image that keeps its own metric
// (the line's base line and letter height, its frame in line rows), as the raster image
// recognizer's accent pass asks for it.
struct CAccentsRunRequest {
    const CMetricImage* image = nullptr;
    const CRLEImage* stick = nullptr;  // null: the part recognizer builds it
    uint32_t key1 = 0, key2 = 0;
    uint32_t mode = 0, text = 0, kind = 0;
    int frameHeight = 0;  // 0: the recognizer's own start value
    bool preliminary = false;
    // The caller's grapheme sets, owned by the caller; a null member takes the accent tables'
    // set (every grapheme for the alphabet, the tables' marks and the letters they compose, no
    // skip set). An empty alphabet lets the recognizer answer nothing.
    CAccentSets sets;
};

struct CAccentsRunResult {
    CRecResult whole;                     // best first, at most 8
    CRecVariant extra{};                  // the whole image's best variant
    std::vector<CImagePartResult> parts;  // readings of other vertical extents of the image
    bool found = false;                   // the result flag
};

// Runs the accent recognizer with the installed part recognizer over the sets; false (out
// untouched) when none is installed, the image has no ink or the sets hold no bases. The whole
// image's result and extra variant of out are taken in and updated (empty for a fresh reading).
bool RunInstalledAccentsRecognizer(const CAccentsRunRequest& run, IPatternSet* raster, IPatternSet* omnifont,
                                   IPatternSet* contour, CAccentsRunResult& out);
