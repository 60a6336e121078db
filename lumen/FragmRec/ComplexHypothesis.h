// The complex hypothesis: a run of queued pieces read again under an assumption the normal
// reading did not make. Each kind builds a new line per piece (CreatePieceLine); the lines are
// recognized through the hypothesis's own text-recognizer part, whose runs give normal
// hypotheses that this one collects. Towards the fragment recognizer it is one hypothesis whose
// statistics combine those it collected; a winner gives them up to the recognizer that takes
// it. One thread uses a hypothesis.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/LineFrag/FragmentHypothesis.h"
#include "platform/Marrow/Object.h"

class CLine;
class CNormalHypothesis;

namespace FragmRec {

class CComplexHypothesis : public CFragmentHypothesis, public CTextRecognizer {
public:
    // pieces must outlive the hypothesis; recognizerFlags go to the text-recognizer part, whose
    // left context starts as leftContext.
    CComplexHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                       int32_t recognizerFlags);
    // Destroys the normal hypotheses still collected.
    ~CComplexHypothesis() override;

    using CTextRecognizer::Recognize;
    // Reads the pieces through new lines, then sets the covered-piece count and the statistics.
    void Recognize() override;
    bool HasMarkedWord() const override;
    void MarkWords() override;

    // A new prepared line for one piece under the kind's assumption, held only by the result;
    // null when the kind cannot build one (the remaining pieces of the range are not read).
    virtual Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) = 0;

    // True when the hypothesis consumed its whole run. A complex hypothesis is dissolved: its
    // normal hypotheses move, in order, to the end of this one's list.
    bool AcceptHypothesis(SRunHypothesis hypothesis) override;
    const CLeftContext* GetEnclosingHypothesis() const override { return m_enclosing; }
    // The enclosing context the runs inside see; set by the fragment recognizer before Recognize.
    void SetEnclosing(const CLeftContext* enclosing) noexcept { m_enclosing = enclosing; }

    // The collected normal hypotheses, in the order they were accepted.
    const std::vector<SRunHypothesis>& Collected() const noexcept { return m_collected; }
    // Hands the collected hypotheses over; the list is empty afterwards.
    std::vector<SRunHypothesis> TakeCollected();

    // The steps of Recognize, public for the tests.
    void RecognizePieceRange(int first, int last);
    // The number of pieces the collected hypotheses reached; broken order is an internal error.
    int CountCoveredPieces() const;
    // The statistics of the collected hypotheses combined into this one's.
    void CombineStatistics();

private:
    const CLeftContext* m_enclosing = nullptr;
    std::vector<SRunHypothesis> m_collected;
};

// The left-context counters that CountCharacter and the fragment recognizer keep, copied from
// one context to another.
void CopyCountedFields(CLeftContext& to, const CLeftContext& from);

}  // namespace FragmRec
