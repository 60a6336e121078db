#include "lumen/FragmRec/LetterWeights.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/page/GraphemeWeights.h"
#include "lumen/page/HostTextResults.h"
#include "platform/Marrow/Exception.h"

namespace {

using Lumen::CGraphemeWeightClass;

TEST(LetterWeights, GradedScoresAcrossTheThresholds) {
    const CGraphemeWeightClass e{2, 100, 200, 400};
    struct {
        int v, score;
    } cases[] = {
        {50, 100}, {100, 100}, {101, 99},  {150, 50},  {199, 1},   {200, 0},
        {201, 0},  {203, -1},  {300, -50}, {399, -99}, {400, -100}, {900, -100},
    };
    for (const auto& c : cases) EXPECT_EQ(GradeLetterMeasure(e, c.v), c.score) << c.v;
    // The quotient is taken in floating point: 29/100 of the way is 28.999... and truncates.
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{2, 0, 100, 200}, 71), 28);
    // Equal thresholds leave only the outer cases.
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{2, 10, 10, 10}, 10), -100);
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{2, 10, 10, 20}, 10), 100);
}

TEST(LetterWeights, KindsAndBrokenEntries) {
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{0, -1, -1, -1}, 5), 0);
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{1, -1, -1, -1}, -32768), 100);
    EXPECT_EQ(GradeLetterMeasure(CGraphemeWeightClass{1, -1, -1, -1}, 32767), 100);
    EXPECT_THROW(GradeLetterMeasure(CGraphemeWeightClass{3, 0, 1, 2}, 1), Mrw::CInternalError);
    EXPECT_THROW(GradeLetterMeasure(CGraphemeWeightClass{2, 5, 4, 6}, 1), Mrw::CInternalError);
    EXPECT_THROW(GradeLetterMeasure(CGraphemeWeightClass{2, 1, 7, 6}, 1), Mrw::CInternalError);
}

// Over the built-in table: 133 has a kind-0 entry for measure 1, 180 a kind-1 entry for
// measure 1, 465 graded entries for measure 2 of its variants 0 (120 259 398) and 4.
TEST(LetterWeights, ScoresFromTheWeightTable) {
    CRecognizerCharacter r;
    CLetterMeasures m;
    m.flags = CLetterMeasures::LM_First | CLetterMeasures::LM_Second;

    m.grapheme = 180;
    m.first = 3;
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight1, 100);  // kind 1, whatever the measure
    EXPECT_EQ(r.letterWeight2, 0);    // no measure-2 entry

    m.grapheme = 465;
    m.graphemeVariant = 0;
    m.second = 259;  // v = b
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight1, 0);
    EXPECT_EQ(r.letterWeight2, 0);
    m.second = 121;  // just above a
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight2, 99);
    m.second = 398;
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight2, -100);
    m.flags = CLetterMeasures::LM_First;  // second measure absent
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight2, 0);
    m.graphemeVariant = 2;  // a variant without an entry of its own and no any-variant entry
    m.flags |= CLetterMeasures::LM_Second;
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight2, 0);

    m.grapheme = 133;
    m.graphemeVariant = -1;
    CalculateLetterWeights(r, m);
    EXPECT_EQ(r.letterWeight1, 0);
}

TEST(LetterWeights, UnknownCharacterScoresMinus100Twice) {
    CRecognizerCharacter r;
    CLetterMeasures m;
    m.grapheme = GetGraphemeByName("UNKNOWN");
    CalculateLetterWeights(r, m);  // no measure present
    EXPECT_EQ(r.letterWeight1, -100);
    EXPECT_EQ(r.letterWeight2, -100);
}

TEST(LetterWeights, MeasuresOfARecognitionVariant) {
    CRecVariant v;
    v.grapheme = 465;
    v.flags = RVF_REstimate | RVF_CEstimate;
    v.o[1] = 7;
    v.r[1] = 259;
    v.o[0] = v.r[0] = 50;  // the weights are not measures
    v.o[2] = v.r[2] = 3;   // nor the pattern numbers
    const CLetterMeasures m = LetterMeasuresOf(v);
    EXPECT_EQ(m.flags, uint32_t(CLetterMeasures::LM_Second));
    EXPECT_EQ(m.grapheme, 465);
    EXPECT_EQ(m.first, 7);
    EXPECT_EQ(m.second, 259);
}

}  // namespace
