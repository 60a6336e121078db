#include "lumen/FragmRec/LetterWeights.h"

#include <optional>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/page/GraphemeWeights.h"
#include "lumen/page/HostTextResults.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/LetterWeightInfoCalculator";

int Score(bool present, int32_t grapheme, int32_t variant, int measure, int v) {
    if (!present) return 0;
    const std::optional<Lumen::CGraphemeWeightClass> entry = Lumen::FindGraphemeWeightClass(grapheme, variant, measure);
    if (!entry) return 0;
    return GradeLetterMeasure(*entry, v);
}

}  // namespace

CLetterMeasures LetterMeasuresOf(const CRecVariant& variant) {
    CLetterMeasures m;
    m.flags = variant.flags & (CLetterMeasures::LM_First | CLetterMeasures::LM_Second);
    m.grapheme = variant.grapheme;
    m.first = int16_t(variant.OmnifontEstimate().distance);
    m.second = int16_t(variant.RasterEstimate().distance);
    return m;
}

int GradeLetterMeasure(const Lumen::CGraphemeWeightClass& entry, int v) {
    switch (entry.Class) {
    case 0:
        return 0;
    case 1:
        return 100;
    case 2:
        break;
    default:
        Mrw::GenerateInternalError(kSource, 36);
    }
    const int a = entry.Low, b = entry.Middle, c = entry.High;
    if (a > b || b > c) Mrw::GenerateInternalError(kSource, 40);
    if (v >= c) return -100;
    if (v <= a) return 100;
    if (v <= b) return static_cast<int>(double(b - v) / double(b - a) * 100.0);
    return static_cast<int>(double(v - b) / double(c - b) * -100.0);
}

void CalculateLetterWeights(CRecognizerCharacter& record, const CLetterMeasures& m) {
    static const int unknown = GetGraphemeByName("UNKNOWN");
    if (m.grapheme == unknown) {
        record.letterWeight1 = -100;
        record.letterWeight2 = -100;
        return;
    }
    record.letterWeight1 = int16_t(Score(m.flags & CLetterMeasures::LM_First, m.grapheme, m.graphemeVariant, 1, m.first));
    record.letterWeight2 =
        int16_t(Score(m.flags & CLetterMeasures::LM_Second, m.grapheme, m.graphemeVariant, 2, m.second));
}
