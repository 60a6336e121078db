// The rules of an image recognizer that need no image: the width quality of a candidate, the
// raising of a weight by it, the order of arcs, the confidence levels of the variants, the
// clean-up of a variant list, the dash test and the insertion of a variant proposed from
// outside the classifiers. Weights run up to 55 (a certain character). Pure functions; the
// grapheme sets are built once and read-only afterwards.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/results/RecResult.h"

namespace LineFrag {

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

}  // namespace LineFrag
