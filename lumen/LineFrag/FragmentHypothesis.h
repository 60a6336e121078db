// The base of every hypothesis about how a run of queued line pieces reads: the pieces, the
// left context recognition starts from and the one it ends with, the statistics by which
// hypotheses are compared, the line's slant and scale, and the comparison criteria.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/LeftContext.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rational.h"

class CLine;

// One queued piece of a line: a segment with its flags and images.
struct CQueuedPiece {
    Mrw::CPtr<CLine> line;
    int32_t segment = 0;
    // Five 2-bit fields; bits 6 and 7: the piece continues from or into a neighbouring line.
    uint32_t flags = 0;
    CRLEImage image;
    int32_t originX = 0, originY = 0;
    CRLEImage secondImage;

    // Bits 6 and 7 as a signed 2-bit value.
    int Continuation() const noexcept { return static_cast<int>(static_cast<int32_t>(flags << 24) >> 30); }
};

// The statistics of a hypothesis. The recognizers that fill and read them also call them:
// meanQualityClass the mean character quality; meanCharacterWeight the mean word quality;
// minimumCharacterWeight the minimum word quality; modelScoreTotal the quality total;
// countedCharacters the word-quality weight; omnifontCount the score weight; goodCharacters
// the confident count.
struct SHypothesisStatistics {
    int32_t meanQualityClass = -1;
    int32_t meanCharacterWeight = 0;
    int32_t minimumCharacterWeight = 0;
    int32_t modelScoreTotal = 0;
    int32_t characterCount = 0;
    int32_t countedCharacters = 0;
    int32_t score = 0;  // the mean omnifont value
    int32_t omnifontCount = 0;
    int32_t goodCharacters = 0;
    int32_t doubtfulCharacters = 0;
    int32_t wordSums[6] = {};
    int32_t agreeing = 0, disagreeing = 0, neutral = 0;
};

// The kinds the comparison rules tell apart; derived hypotheses answer their own.
enum class EHypothesisKind { Normal, Italic, SuperThin, ExtendedContrast, Other };

class CFragmentHypothesis {
public:
    // pieces must outlive the hypothesis; a count below 1 is an internal error.
    CFragmentHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count);
    CFragmentHypothesis(const CFragmentHypothesis&) = delete;
    CFragmentHypothesis& operator=(const CFragmentHypothesis&) = delete;
    virtual ~CFragmentHypothesis();

    // Starts the input left context on the first piece's line when it is on another one.
    // Derived hypotheses call this first.
    virtual void Recognize();
    // Adds one recognized character to the input left context's counters.
    virtual void CountCharacter(int counted, uint32_t variantFlags);
    virtual Mrw::rational GetSlant() const { return Mrw::rational(0, 1); }
    virtual Mrw::rational GetScale() const { return m_lineScale; }
    virtual bool HasMarkedWord() const = 0;
    virtual void MarkWords() = 0;
    virtual EHypothesisKind Kind() const { return EHypothesisKind::Other; }
    // The mode flags of the hypothesis's line fragments; 0 for a hypothesis without its own.
    virtual uint32_t FragmentModeFlags() const { return 0; }

    int32_t coveredPieces = 0;
    CLeftContext inputContext;
    int32_t readingDirection = 0;  // 1: right to left
    int32_t resultState = 0;       // bits 0 and 1 the recognizers' state, higher bits marks
    SHypothesisStatistics stats;
    uint8_t stateBytes[3] = {0, 0x40, 0};
    CLeftContext outputContext;

    const CQueuedPiece* Pieces() const noexcept { return m_pieces; }
    int PieceCount() const noexcept { return m_count; }
    bool IsContinued() const noexcept { return m_continued; }
    const Mrw::rational& LineSlant() const noexcept { return m_lineSlant; }

private:
    const CQueuedPiece* m_pieces;
    int32_t m_count;
    bool m_continued = false;
    Mrw::rational m_lineSlant = Mrw::rational(0, 1);
    Mrw::rational m_lineScale = Mrw::rational(1, 1);
};

// The fragment recognizer's criteria: each positive when a is better.
int CompareRecognitionMark(const CFragmentHypothesis& a, const CFragmentHypothesis& b);
int CompareContextMark(const CFragmentHypothesis& a, const CFragmentHypothesis& b);
int CompareQualityTotal(const CFragmentHypothesis& a, const CFragmentHypothesis& b);
int CompareDoubtfulCount(const CFragmentHypothesis& a, const CFragmentHypothesis& b);
// 0, 1 or 2 from the agreeing, disagreeing and neutral counts.
int ClassifyAgreement(const CFragmentHypothesis& h);
int ClassifyAgreement(int agreeing, int disagreeing, int neutral);
// -3, -1 or 0; enclosing may be null.
int ResultStatePenalty(const CFragmentHypothesis& h, const CLeftContext* enclosing);
// Neither an italic nor a normal hypothesis.
bool IsSpecialHypothesis(const CFragmentHypothesis& h);
