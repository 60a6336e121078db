// Letter weights: how well two measured properties of a recognized character's image fit what
// its grapheme should look like, each as a score from -100 (does not fit) to 100 (fits), graded
// by the grapheme's entries of the built-in weight table.
#pragma once

#include <cstdint>

struct CRecognizerCharacter;
struct CRecVariant;

namespace Lumen {
struct CGraphemeWeightClass;
}

// The two measures of a character variant.
struct CLetterMeasures {
    enum : uint32_t {
        LM_First = 1u << 1,   // first is present
        LM_Second = 1u << 2,  // second is present
    };
    uint32_t flags = 0;
    int32_t grapheme = 0;
    int32_t graphemeVariant = -1;  // the weight table's variant; -1 matches its any-variant entries
    int16_t first = 0;
    int16_t second = 0;
};

// The measures a recognition variant carries: its omnifont and raster distances, present with
// their estimate bits (the weight table's thresholds are distances: at or below the lowest
// the shape fits).
CLetterMeasures LetterMeasuresOf(const CRecVariant& variant);

// The score of measure v by a weight table entry: kind 0 gives 0, kind 1 gives 100, kind 2 is
// graded by its thresholds a <= b <= c: 100 at or below a, -100 at or above c, and in between
// linear through 0 at b (computed in floating point, truncated toward zero). Another kind, or
// thresholds out of order, is an internal error.
int GradeLetterMeasure(const Lumen::CGraphemeWeightClass& entry, int v);

// Fills record.letterWeight1 and letterWeight2. The unknown character scores -100 twice; a
// measure that is absent, or that its grapheme has no entry for, scores 0.
void CalculateLetterWeights(CRecognizerCharacter& record, const CLetterMeasures& measures);
