#include "lumen/FragmRec/ComplexHypothesis.h"

#include <algorithm>

#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

// Rounded quotient: half the divisor added to a positive dividend, subtracted otherwise, then
// truncated toward zero.
int32_t RoundedQuotient(int64_t num, int64_t den) {
    const int64_t half = den / 2;
    return int32_t((num > 0 ? num + half : num - half) / den);
}

int32_t LineNumberOfPiece(const CQueuedPiece& p) { return p.line->GetRequest().lineNumber; }

}  // namespace

void CopyCountedFields(CLeftContext& to, const CLeftContext& from) {
    to.countedCharacters = from.countedCharacters;
    to.plainStrokeCharacters = from.plainStrokeCharacters;
    to.thinCount = from.thinCount, to.plainCount = from.plainCount;
    to.contrastCount = from.contrastCount, to.plainContrastCount = from.plainContrastCount;
    to.faxCount1 = from.faxCount1, to.faxCount2 = from.faxCount2;
    to.slantRunCount = from.slantRunCount, to.slantRunPartner = from.slantRunPartner;
    to.slanted = from.slanted, to.uprightCount = from.uprightCount, to.slant = from.slant;
    to.flags = uint8_t((to.flags & ~0x18) | (from.flags & 0x18));
}

CComplexHypothesis::CComplexHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                       int32_t recognizerFlags)
    : CFragmentHypothesis(leftContext, pieces, count), CTextRecognizer(leftContext, recognizerFlags) {}

CComplexHypothesis::~CComplexHypothesis() = default;

std::vector<SRunHypothesis> CComplexHypothesis::TakeCollected() {
    std::vector<SRunHypothesis> out = std::move(m_collected);
    m_collected.clear();
    return out;
}

bool CComplexHypothesis::HasMarkedWord() const {
    for (const SRunHypothesis& h : m_collected)
        if (h.hypothesis->HasMarkedWord()) return true;
    return false;
}

void CComplexHypothesis::MarkWords() {
    for (SRunHypothesis& h : m_collected) h.hypothesis->MarkWords();
}

bool CComplexHypothesis::AcceptHypothesis(SRunHypothesis hypothesis) {
    CFragmentHypothesis& h = *hypothesis.hypothesis;
    const bool whole = h.coveredPieces == h.PieceCount();
    if (auto* complex = dynamic_cast<CComplexHypothesis*>(&h)) {
        for (SRunHypothesis& n : complex->TakeCollected()) m_collected.push_back(std::move(n));
    } else {
        if (dynamic_cast<CNormalHypothesis*>(&h) == nullptr) MRW_INTERNAL_ERROR();
        m_collected.push_back(std::move(hypothesis));
    }
    return whole;
}

void CComplexHypothesis::RecognizePieceRange(int first, int last) {
    for (int i = first; i <= last; ++i) {
        const CQueuedPiece& piece = Pieces()[i];
        Mrw::CPtr<CLine> line = CreatePieceLine(piece);
        if (!line) return;
        const bool ok = CTextRecognizer::Recognize(line, (piece.flags & 0x3) != 0, (piece.flags & 0xC) != 0,
                                                   (piece.flags & 0x30) != 0);
        line = nullptr;
        if (!ok) return;
    }
}

void CComplexHypothesis::Recognize() {
    CFragmentHypothesis::Recognize();
    const int n = PieceCount();
    if (readingDirection != 0 && n >= 2) {
        const int32_t v = LineNumberOfPiece(Pieces()[n - 1]);
        int k = 0;
        while (LineNumberOfPiece(Pieces()[k]) > v) ++k;
        RecognizePieceRange(k, k);
        RecognizePieceRange(0, k - 1);
    } else {
        RecognizePieceRange(0, n - 1);
    }
    Flush();
    // The runs read inside carry the context on from here.
    outputContext = LeftContext();
    CopyCountedFields(inputContext, LeftContext());
    coveredPieces = CountCoveredPieces();
    CombineStatistics();
}

int CComplexHypothesis::CountCoveredPieces() const {
    if (m_collected.empty()) return 0;
    const int32_t w = m_collected.back().hypothesis->inputContext.Head().lineId;
    const int n = PieceCount();
    if (readingDirection == 0) {
        for (int i = 0; i < n; ++i) {
            const int32_t line = LineNumberOfPiece(Pieces()[i]);
            if (line < w) continue;
            if (line != w) MRW_INTERNAL_ERROR();
            return i + 1;
        }
        MRW_INTERNAL_ERROR();
    }
    for (int i = 0; i < n; ++i) {
        const int32_t line = LineNumberOfPiece(Pieces()[i]);
        if (line > w) continue;
        if (line != w) MRW_INTERNAL_ERROR();
        if (line < LineNumberOfPiece(Pieces()[0])) MRW_INTERNAL_ERROR();
        return i + 1;
    }
    MRW_INTERNAL_ERROR();
}

void CComplexHypothesis::CombineStatistics() {
    SHypothesisStatistics& s = stats;
    s.characterCount = s.countedCharacters = s.omnifontCount = 0;
    s.goodCharacters = s.doubtfulCharacters = s.modelScoreTotal = 0;
    s.minimumCharacterWeight = 55;
    stateBytes[0] = uint8_t((stateBytes[0] & 0x20) | 0xC0);
    stateBytes[1] = uint8_t(stateBytes[1] & 0xF0);
    int64_t qualitySum = 0, wordSum = 0, scoreSum = 0;
    for (const SRunHypothesis& r : m_collected) {
        const CFragmentHypothesis& h = *r.hypothesis;
        const SHypothesisStatistics& t = h.stats;
        stateBytes[0] |= uint8_t(h.stateBytes[0] & 0x3F);
        if ((h.stateBytes[0] & 0x40) == 0) stateBytes[0] &= uint8_t(~0x40);
        if ((h.stateBytes[0] & 0x80) == 0) stateBytes[0] &= uint8_t(~0x80);
        const auto* normal = dynamic_cast<const CNormalHypothesis*>(&h);
        const Mrw::rational& unit = h.Pieces()[0].line->GetRequest().unit;
        if (normal != nullptr && unit.numerator() == unit.denominator() &&
            (normal->wordFlags & CNormalHypothesis::NW_Marked) != 0)
            stateBytes[0] |= 1;
        stateBytes[1] |= h.stateBytes[1];
        stateBytes[2] |= uint8_t(h.stateBytes[2] & 0x3);
        resultState |= h.resultState;
        s.characterCount += t.characterCount;
        s.countedCharacters += t.countedCharacters;
        s.omnifontCount += t.omnifontCount;
        s.goodCharacters += t.goodCharacters;
        s.doubtfulCharacters += t.doubtfulCharacters;
        s.modelScoreTotal += t.modelScoreTotal;
        for (int i = 0; i < 6; ++i) s.wordSums[i] += t.wordSums[i];
        s.agreeing += t.agreeing, s.disagreeing += t.disagreeing, s.neutral += t.neutral;
        s.minimumCharacterWeight = std::min(s.minimumCharacterWeight, t.minimumCharacterWeight);
        qualitySum += int64_t(t.meanQualityClass) * t.characterCount;
        wordSum += int64_t(t.meanCharacterWeight) * t.countedCharacters;
        scoreSum += int64_t(t.score) * t.omnifontCount;
    }
    s.meanQualityClass = s.characterCount != 0 ? RoundedQuotient(qualitySum, s.characterCount) : 2;
    s.meanCharacterWeight = s.countedCharacters != 0 ? RoundedQuotient(wordSum, s.countedCharacters) : 0;
    s.score = s.omnifontCount != 0 ? RoundedQuotient(scoreSum, s.omnifontCount) : 0;
}

}  // namespace FragmRec
