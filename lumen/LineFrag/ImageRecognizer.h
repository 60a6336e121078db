// The image recognizer: an arc of a line's graph that holds one candidate character image
// between two cuts and what the classifiers said of it. The base owns the data, the copies,
// the order of arcs, the description of the finished candidate, the clean-up of its variant
// list, the confidence levels and the structural decision about one variant; the classifier
// work is done by the class that derives from it.
//
// The rules that need no image are free functions beside it: the width quality of a
// candidate, the raising of a weight by it, the order of arcs, the confidence levels, the
// list clean-up, the dash test and the insertion of a variant proposed from outside the
// classifiers. Weights run up to 55 (a certain character). The grapheme sets come from the
// start-up constants and are read-only.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/GLD.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/results/RecResult.h"

class CLine;
class CImageSplitter;

namespace LineFrag {

class IGraphFragment;

// 256 stands for 1. x = width * 100 / lineHeight is interpolated over (0,256) (100,256)
// (500,976), or (9,256) (100,256) (500,2256) with the wide-script translation. A line height
// of 0 or less gives 256.
int WidthQuality(int pictureWidth, int lineHeight, bool japaneseTranslation);
// 55 - ceil((55 - w) * 256 / quality); unchanged when quality is at most 256.
int RaiseWeightByQuality(int weight, int quality);

// One side of the arc order: the best weight, the target cut's strength (0, 1 or 2) and the
// target cut's leftmost x.
struct SArcRank {
    int quality;
    int targetStrength;
    int targetLeftX;
};
// Positive when a sorts before b: higher score (quality plus 0, 20 or 50 for the strength)
// first, then the nearer target. A strength outside 0..2 is an internal error.
int CompareArcs(const SArcRank& a, const SArcRank& b);
// a goes after b.
inline bool IsArcAfter(const SArcRank& a, const SArcRank& b) { return CompareArcs(a, b) < 0; }

// Confidence levels A (bits 9..11 of the packed word) and B (bits 12..14), each 1..4.
int ConfidenceLevelA(const CRecVariant& v) noexcept;
int ConfidenceLevelB(const CRecVariant& v) noexcept;
void SetConfidenceLevels(CShortRecResult& list);

// The reserve variant counts as confident: above 44, or above 29 with the list's best above
// 44 and of the same grapheme.
bool IsReserveConfident(const CShortRecResult& list, const CRecVariant& reserve);

// The list clean-up. maySkipUnknown: the context allows a very good best variant to stand
// without the unknown-character variant. spannedCount: the cut positions the image spans
// beyond one.
void CleanVariants(CShortRecResult& list, int spannedCount, bool maySkipUnknown);

// Whether the list reads as a dash ("-", or "g_=" in vertical text).
bool IsDashVariant(const CShortRecResult& list, bool verticalText);

// Adds a variant proposed from outside. targetStrength: the target cut's strength. Answers
// true when the listed weights were raised (the caller then records the confident variants
// again).
bool AddOuterVariant(CShortRecResult& list, int grapheme, int weight, int widthQuality,
                     int targetStrength);

// The structural decision of a variant (0..3) when no structural program can run: the stored
// one when the variant carries it, else 1.
int StoredStructuralDecision(const CRecVariant& v) noexcept;

// Runs the structural program of the variant's grapheme in the "Structural" set of the line's
// text type over a candidate image (the recognizer image, the analyzer context with the set's
// "Raster", "Omnifont" and "Contour" bases, all released again) and answers the decision it
// leaves in the variant (bits 3 and 4 of the packed word), or -1 when the grapheme has no
// structural pattern. The structural-language layer installs it at start-up; without one no
// program can run.
using StructuralDecisionRunner = int (*)(const CMetricImage& image, uint32_t textType, CRecVariant& variant);
void SetStructuralDecisionRunner(StructuralDecisionRunner runner) noexcept;
StructuralDecisionRunner GetStructuralDecisionRunner() noexcept;

}  // namespace LineFrag

// The description of a finished candidate, for the readers of finished results.
struct CFragmentInfo {
    // Flags A.
    enum : uint8_t {
        FA_Predefined = 1u << 0, FA_HasPicture = 1u << 1, FA_Certain = 1u << 2,
        FA_SourceThroughInk = 1u << 3, FA_TargetThroughInk = 1u << 4, FA_SpansOne = 1u << 5,
        FA_SpansTwo = 1u << 6, FA_ReserveConfident = 1u << 7,
    };
    // Flags B.
    enum : uint8_t {
        FB_Doubtful = 1u << 0, FB_Accent1 = 1u << 1, FB_Optional = 1u << 2, FB_Accent3 = 1u << 3,
        FB_Refined = 1u << 4, FB_RightOfSourceCut = 1u << 5, FB_TopZero = 1u << 6,
        FB_OmnifontCertain = 1u << 7,
    };

    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t measures[2] = {};
    uint8_t baseLineReliable = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;  // line coordinates
    int32_t bestGrapheme = 0;
    int16_t bestWeight = 0;
    int32_t reserveGrapheme = 0;
    int16_t reserveWeight = 0;
    int32_t reserveCacheIndex = 0;
    int16_t sourcePosition = int16_t(0x8000);  // 0x8000: undefined
    int16_t targetPosition = int16_t(0x8000);
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
    uint32_t cutKinds = 0;  // bits 0..4 the left cut's kind, 5..9 the right cut's
};

class CImageRecognizer : public CGLDArc {
public:
    // State bits.
    enum : uint8_t {
        RS_Doubtful = 1u << 0,
        RS_Continuation = 1u << 1,  // predefined, or continued on the next line
        RS_Forced = 1u << 2,
        RS_Offered = 1u << 3,       // the splitter has attached the arc
        RS_Optional = 1u << 4,
        RS_Copied = 1u << 5,        // copied within the graph
        RS_Accent = 1u << 6,
        RS_Foreign = 1u << 7,       // taken over from another graph of the same page image
    };
    // Arc state bit of a merged hypothesis: an arc over two fragments that a glue rule joined,
    // reading the rule's glued grapheme. It is accepted as it stands, never recognized again
    // and never merged again.
    static constexpr uint32_t MergedArc = 1u << 4;
    bool IsMerged() const noexcept { return (State & MergedArc) != 0; }
    // A merged arc's advantage over its pieces: how much less than they cost on the line's path
    // its rules and estimates let it cost (the best of its readings).
    int GetMergeBonus() const noexcept { return m_mergeBonus; }
    void SetMergeBonus(int bonus) noexcept { m_mergeBonus = bonus; }
    // The two highest bits of the result flags mark the result unusable.
    static constexpr uint32_t ResultUnusable = 0xC0000000u;

    // Over a copy of image (sharing its picture), for a candidate of line; fragment is the
    // owner's, whose settings and mode flags the recognizer reads (and whose work counter the
    // recognizer counts into). Both outlive the recognizer.
    CImageRecognizer(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment);
    // Everything but the graph links and the serial number, which is new.
    CImageRecognizer(const CImageRecognizer& other);
    // The same for another graph of the same page image: another fragment, and the foreign bit.
    CImageRecognizer(const CImageRecognizer& other, LineFrag::IGraphFragment& fragment);
    ~CImageRecognizer() override;

    // Sorts after other: lower score (quality plus the target cut's strength bonus), or an
    // equal score and a target further right. Both must be attached to image splitters.
    bool IsAfter(const CGLDArc& other) const override;

    // -1, 0 or 1: the vertex's cut against this arc's source cut.
    virtual int CompareWithSourceCut(const CImageSplitter& vertex) const = 0;
    // How many cut positions the image spans beyond one.
    virtual int GetSpannedCount() const = 0;
    // Small codes (up to 31) describing the two ends.
    virtual int GetLeftCutKind() const = 0;
    virtual int GetRightCutKind() const = 0;
    virtual void CompareBaseLines(const CImageRecognizer& other, bool& a, bool& b) const = 0;
    // Whether the result may move the line's base line.
    virtual bool FixesBaseLine() const = 0;
    // First recognition, when the splitter attaches the arc.
    virtual void Recognize(bool targetCutStrong) = 0;
    // The full recognition, when the splitter checks the arc.
    virtual void CompleteRecognition(bool allowAlternatives) = 0;
    virtual void RecognizeByCache() = 0;
    // Completes an arc that stayed undecided after the build.
    virtual void FinishRecognition() = 0;
    // Fills the description and cleans the variant list; needs both vertices.
    virtual void FillFragmentInfo();
    // Training with a known grapheme; nothing in the base.
    virtual void Teach(int grapheme, int mode, int grayLevel);
    // 0 to 3.
    virtual int GetStructuralDecision(CRecVariant& variant);

    bool IsDashVariant() const;
    // True when the source or the target cut runs through ink.
    bool TouchesWeakCut() const;
    // Adds a variant proposed from outside the classifiers; splitter records its confident
    // variants again when the listed weights were raised.
    void AddOuterVariant(int grapheme, int weight, const CImageSplitter& target, CImageSplitter& splitter);
    // index must lie in 0..count-1 (internal error otherwise).
    int GetVariantDecision(int index);
    // The stroke thickness of the picture; adds its run-word count times the line's stroke
    // correction to accumulator. A candidate without a picture is an internal error.
    double GetThicknessAndCount(int& accumulator) const;

    const CMetricImage& GetImage() const noexcept { return m_image; }
    const CMetricImage& GetWorkingImage() const noexcept { return m_working; }
    bool HasPicture() const noexcept { return !m_image.GetImage().IsEmpty(); }
    CShortRecResult& GetResult() noexcept { return m_result; }
    const CShortRecResult& GetResult() const noexcept { return m_result; }
    uint32_t GetResultFlags() const noexcept { return m_resultFlags; }
    void SetResultFlags(uint32_t flags) noexcept { m_resultFlags = flags; }
    bool IsResultUnusable() const noexcept { return (m_resultFlags & ResultUnusable) != 0; }
    // The best weight, 0 without variants.
    int GetQuality() const noexcept { return m_result.IsEmpty() ? 0 : m_result[0].weight; }
    CRecVariant& GetReserve() noexcept { return m_reserve; }
    const CRecVariant& GetReserve() const noexcept { return m_reserve; }
    bool IsReserveConfident() const { return LineFrag::IsReserveConfident(m_result, m_reserve); }
    int GetSerialNumber() const noexcept { return m_serial; }
    // The flags the readings of context analysis read: CF_Marked for an arc the graph was
    // forced through, CF_CutCodesValid for an arc whose cut codes were computed on its image.
    enum : uint32_t { CF_Marked = 0x01, CF_CutCodesValid = 0x02 };
    uint32_t GetContextFlags() const noexcept
    {
        return (HasState(RS_Forced) ? CF_Marked : 0u) | (HasPicture() ? CF_CutCodesValid : 0u);
    }
    // The signed multiplier (in 256ths) of a reading's recognition score on this arc. No stage
    // scales an arc's weights yet: every arc counts them one for one.
    int32_t GetScoreMultiplier() const noexcept { return 256; }
    const CFragmentInfo& GetInfo() const noexcept { return m_info; }
    CFragmentInfo& GetInfo() noexcept { return m_info; }
    const CLine& GetLine() const noexcept { return *m_line; }
    LineFrag::IGraphFragment& GetFragment() const noexcept { return *m_fragment; }
    int GetWidthQuality() const noexcept { return m_widthQuality; }
    uint8_t GetState() const noexcept { return m_state; }
    void SetState(uint8_t state) noexcept { m_state = state; }
    bool HasState(uint8_t bits) const noexcept { return (m_state & bits) != 0; }
    // The vertical offset the result proposes for the base line.
    int GetBaseLineOffset() const noexcept { return m_baseLineOffset; }
    void SetBaseLineOffset(int offset) noexcept { m_baseLineOffset = offset; }
    int32_t* AccentDescription() noexcept { return m_accent; }
    bool GetExtraFlag() const noexcept { return m_extraFlag; }
    void SetExtraFlag(bool on) noexcept { m_extraFlag = on; }

    CImageSplitter* GetSource() const;
    CImageSplitter* GetTarget() const;

    // How many image recognizers were constructed or copied in this process.
    static int SerialCounter() noexcept;

private:
    // The copy into fragment, counted there.
    CImageRecognizer(const CImageRecognizer& other, LineFrag::IGraphFragment& fragment, int);
    void BuildWorkingImage();

    CMetricImage m_image;
    CMetricImage m_working;
    // The picture whose stroke thickness was last measured (a reference, so that its body
    // cannot be freed and its address reused), and that thickness: the page text asks for
    // the same arc's thickness in every description of its word.
    mutable CRLEImage m_thicknessOf;
    mutable double m_thickness = 0;
    int32_t m_accent[20];
    CShortRecResult m_result;
    uint32_t m_resultFlags = 0;
    CRecVariant m_reserve;
    int32_t m_serial;
    CFragmentInfo m_info;
    const CLine* m_line;
    LineFrag::IGraphFragment* m_fragment;
    int32_t m_widthQuality = 256;
    int32_t m_mergeBonus = 0;
    int32_t m_baseLineOffset = 0;
    uint8_t m_state = 0;
    bool m_extraFlag = false;
};
