// A character image with its vertical line metrics: the bilevel image, its rectangle in the
// frame, the row of the base line and the line's letter height. Built with the analysing
// constructor it is cropped to its ink, small detached parts above or below the body (dots,
// accents, noise) can be trimmed off, and the rows where the outline widens above the base
// line and narrows below it are measured; it then answers rows where a touching upper or
// lower part could be cut off and whether a column range is wide enough to be the body. The
// recognizer image copies one into its description each time its image is set.
//
// A value type: copies share the image body (counted), writers detach first. Nothing is kept
// between metric images: the black pixels of each row, their sum and the frame height that
// callers read right after an operation come back with the operation's result
// (CMetricRowCounts), and the frame height the cut candidates need is kept by the image that
// was given it.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

// The rows of a metric image right after an operation: the black pixels of every row of its
// image as it now is (empty when the image is empty), their sum, and the frame height the
// image works with (-1 while none was given since it was last analysed).
struct CMetricRowCounts {
    std::vector<int32_t> counts;
    int32_t total = 0;
    int32_t frameHeight = -1;
};

// What CropToRows and Refine answer: whether they changed the image, and its rows afterwards.
struct CMetricResult {
    bool changed = false;
    CMetricRowCounts rows;
};

class CMetricImage {
public:
    static constexpr int32_t kNoUpperLimit = 2147483647;
    static constexpr int32_t kNoLowerLimit = -1;
    static constexpr int32_t kNoStep = 32767;

    // No image, a zero rectangle, base line and line height -1.
    CMetricImage() = default;
    // Holds image (one counted reference on its body) in rect (frame coordinates, right and
    // bottom exclusive); baseLine is counted from rect's top and may lie outside the image.
    // Nothing is analysed: callers that fill the fields this way call Analyze themselves.
    CMetricImage(const Mrw::CRect& rect, const CRLEImage& image, int baseLine, int lineHeight)
        : m_image(image), m_baseLine(baseLine), m_letterHeight(lineHeight), m_frame(rect) {}
    // Stores the fields (count word at least 1) and analyses the image with the limits, which
    // are frame rows (kNoUpperLimit and kNoLowerLimit for none). The image must hold ink
    // (internal error otherwise); letterHeight should be positive, a zero one raising the
    // division-by-zero error where a test divides by it.
    CMetricImage(const CRLEImage& image, int baseLine, int letterHeight, const Mrw::CRect& frame,
                 int lowerLimit, int countWord, int upperLimit, bool trim);

    const CRLEImage& GetImage() const { return m_image; }
    // The frame rectangle; after every crop right = left + width and bottom = top + height.
    const Mrw::CRect& GetRect() const { return m_frame; }
    int GetBaseLine() const { return m_baseLine; }
    int GetLineHeight() const { return m_letterHeight; }
    int GetLetterHeight() const { return m_letterHeight; }
    // Height above the base line of the strongest widening of the outline in the upper part,
    // depth below it of the strongest narrowing in the lower part; kNoStep when none.
    int GetBodyTopStep() const { return m_bodyTopStep; }
    int GetBodyBottomStep() const { return m_bodyBottomStep; }
    // Black pixels removed by trimming and cropping.
    int GetRemovedInk() const { return m_removedInk; }
    int GetCountWord() const { return m_countWord; }
    int GetFrameHeight() const { return m_frameHeight; }
    // Carried along by copies and crops, set only by the caller, cleared by Analyze.
    bool IsCopied() const { return m_copied; }
    void SetCopied(bool copied) { m_copied = copied; }
    bool HasEmptyRow() const { return m_hasEmptyRow; }
    bool IsUpperCandidateSearched() const { return m_upperSearched; }
    bool IsLowerCandidateSearched() const { return m_lowerSearched; }

    // Crops to the ink, or trims detached parts when trim is set and some can go, then
    // measures the body steps. Limits are image rows: a part above the body goes only when
    // the body starts above upperLimit, a part below only when its gap starts below
    // lowerLimit. Clears the flags and the frame height. Internal error for a missing image
    // or one without ink.
    CMetricRowCounts Analyze(int upperLimit, int lowerLimit, bool trim);
    // Crops the image to the ink of rows first .. end-1 (0 <= first <= end <= height, internal
    // error otherwise); rows without ink leave the image empty (changed). Not changed when the
    // image is already tight, or when check is set and CheckColumns refuses the ink's columns.
    CMetricResult CropToRows(int first, int end, bool check);
    // For an analysed image: with frameHeight as the frame height, trims detached parts again
    // more freely when the image has an empty row, else (cutTouching set) cuts off a touching
    // part at a cut candidate; the body steps are measured again after a change. The limits
    // are frame rows as in the analysing constructor.
    CMetricResult Refine(int frameHeight, bool cutTouching, int upperLimit, int lowerLimit);
    // Rows where a touching part above (below) could be cut off, searched from start (-1 for
    // the default); -1 when none. The upper search needs the frame top at 0, the lower one the
    // frame bottom at the frame height, which must have been set (internal error otherwise).
    int UpperCutCandidate(int start);
    int LowerCutCandidate(int start);
    // Whether columns left .. right-1 are wide enough to be the body, compared exactly;
    // internal error when right < left, the division-by-zero error for a zero letter height
    // (or a zero width where the letter height is below 4), the rational-overflow error when a
    // term does not fit 32 bits.
    bool CheckColumns(int left, int right) const;
    // Sets the frame height the cut candidates work with and answers the rows.
    CMetricRowCounts SetFrameHeight(int frameHeight);
    // The rows of the image as it is; the total may be 0. Internal error for a missing image.
    CMetricRowCounts GetRowCounts() const;

    // A copy whose image body is its own.
    CMetricImage CloneWithPrivateImage() const;
    // A copy sheared by shear/parameter: row y moves left by the rounding (halves toward zero)
    // of (frame top + y) * shear / parameter (the frame top taken as 0 when negative), as the
    // recognizer image shears its rows, and the result is trimmed to its columns and analysed
    // with no limits, count word 1 and no trimming. shifts, when given, receives each row's
    // shift (height entries). Shear 0 is a plain copy with shifts zeroed; a zero parameter
    // raises the division-by-zero error.
    CMetricImage ShearedCopy(int shear, int parameter, int* shifts) const;

private:
    struct CWork;

    CMetricRowCounts& ComputeRowCounts(CWork& work, bool requireInk) const;
    bool FindBody(const CWork& work, int64_t upperLimit, int64_t lowerLimit, int& first,
                  int& end) const;
    bool TrimDetachedParts(CWork& work, int64_t upperLimit, int64_t lowerLimit);
    bool CropRows(CWork& work, int first, int end, bool check);
    void ComputeBodySteps();
    bool CutTouchingParts(CWork& work);
    int FindOutlineChangeDown(int first, int end) const;
    int FindOutlineChangeUp(int first, int end, int fallback);
    int OutlineThreshold() const;

    CRLEImage m_image;
    int32_t m_baseLine = -1;
    int32_t m_letterHeight = -1;
    Mrw::CRect m_frame;
    int32_t m_bodyTopStep = kNoStep;
    int32_t m_bodyBottomStep = kNoStep;
    int32_t m_removedInk = 0;
    int32_t m_countWord = 1;
    int32_t m_frameHeight = -1;
    bool m_copied = false;
    bool m_hasEmptyRow = false;
    bool m_upperSearched = false;
    bool m_lowerSearched = false;
};
