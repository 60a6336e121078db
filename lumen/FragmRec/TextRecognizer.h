// The text recognizer: queues the pieces of each line it is given and hands runs of one to three
// queued pieces to the fragment recognizer, which gives back one fragment hypothesis per run;
// a derived recognizer takes the hypotheses. The queue lets the last pieces of one line and the
// first of the next be read as one run when a word goes on across the line end. It also owns the
// left context that travels from run to run. One thread uses a recognizer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/FragmRec/FragmentRecognizer.h"
#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/LineFrag/LeftContext.h"
#include "platform/Marrow/Object.h"

class CLine;
class CNormalHypothesis;

namespace FragmRec {

// Piece flags of a queued piece (two-bit fields, each 0 or 1).
enum : uint32_t {
    QP_LINE_ENDS = 0x1,           // the caller's line ends and this is the line's last piece
    QP_CONTINUES_PREVIOUS = 0x4,  // it may go on from the previous line and is the first piece
    QP_CONTINUES_NEXT = 0x10,     // it may go on into the next line and is the last piece
    QP_RETRY = 0x40,              // bits 6-7: the fragment recognizer's retry mark
    QP_FIRST_PIECE = 0x100,       // the line's first piece
};

// Text-type bits that two lines must share to be read as one run.
constexpr uint32_t kJoinTextTypeMask = 0x1EF61;

// What the text recognizers ask of context analysis. Context analysis installs its own; until
// then a stand-in answers: lines are never held back, lines may be joined while the word
// context hyphenates across line ends, text reads left to right, and line analysis does nothing.
// The installed object is process-wide and not locked.
class ITextContext {
public:
    virtual ~ITextContext() = default;
    // Whole lines are held back until the next line comes (a language property).
    virtual bool DefersLines() const = 0;
    // The end of one line and the start of the next may be read as one run.
    virtual bool AllowsCrossLineJoin() const = 0;
    // The language reads right to left.
    virtual bool ReadsRightToLeft() const = 0;
    // Context analysis of one finished line: its normal hypotheses in order, and the left
    // context after them.
    virtual void AnalyzeLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context) = 0;
};

class CTextContextStandIn : public ITextContext {
public:
    bool DefersLines() const override { return false; }
    bool AllowsCrossLineJoin() const override;
    bool ReadsRightToLeft() const override { return false; }
    void AnalyzeLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context) override {
        (void)line, (void)context;
    }
};

ITextContext& GetTextContext();
// Installs context (not owned; null restores the stand-in); answers the one it replaces.
ITextContext* SetTextContext(ITextContext* context) noexcept;

// The installed context's analysis of one finished line. An internal error inside it costs the
// line the rest of its analysis only: its words keep whole lists of readings (what the
// analysis settled before the error stays), the error goes out as a warning, and the page goes
// on. Every other error (a fault, a stop) passes.
void AnalyzeFinishedLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context);

// The number of pieces of a line; a line that is not a raster line is an internal error.
int PieceCount(const CLine& line);
// The piece flags of piece i of a line of n pieces for the caller's three arguments.
uint32_t PieceFlags(int i, int n, bool lineEnds, bool mayContinuePrevious, bool mayContinueNext);
// A queue entry for piece i of line with its image and origin.
CQueuedPiece MakeQueuedPiece(const Mrw::CPtr<CLine>& line, int i, uint32_t flags);
// The number of the line that comes before line on the page (our rule: lines are numbered in
// reading order over the page, so it is the line's number less one).
int32_t PredecessorNumber(const CLine& line);

class CTextRecognizer {
public:
    // A fresh left context, or a copy of context.
    explicit CTextRecognizer(int32_t flags);
    CTextRecognizer(const CLeftContext& context, int32_t flags);
    CTextRecognizer(const CTextRecognizer&) = delete;
    CTextRecognizer& operator=(const CTextRecognizer&) = delete;
    virtual ~CTextRecognizer();

    // Queues and recognizes the pieces of line. False when AcceptHypothesis refused a run; the
    // rest of the queue is dropped then. A null line is an internal error.
    virtual bool Recognize(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                           bool mayContinueNext);
    // Recognizes everything queued or held back; after a refused run nothing stays queued.
    virtual void Flush();
    // Takes the hypothesis of one run; false stops recognition of what is queued.
    virtual bool AcceptHypothesis(SRunHypothesis hypothesis) = 0;
    // The left context of the hypothesis that encloses every run; null at top level.
    virtual const CLeftContext* GetEnclosingHypothesis() const = 0;

    // Whether the queue must be recognized before the next piece (of newLine; first: it is the
    // line's first piece and may go on from the previous line) is added.
    bool MustDrainQueue(const CLine& newLine, bool first) const;
    // Recognizes one run from the head of the queue; answers AcceptHypothesis.
    bool ProcessQueue();

    CLeftContext& LeftContext() noexcept { return m_leftContext; }
    const CLeftContext& LeftContext() const noexcept { return m_leftContext; }
    const std::vector<CQueuedPiece>& Queue() const noexcept { return m_queue; }
    const std::vector<CQueuedPiece>& HeldBack() const noexcept { return m_heldBack; }
    int32_t Flags() const noexcept { return m_flags; }
    void SetFlags(int32_t flags) noexcept { m_flags = flags; }

private:
    bool RecognizeImmediately(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                              bool mayContinueNext);
    bool RecognizeDeferred(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                           bool mayContinueNext);
    bool DrainQueue();

    CLeftContext m_leftContext;
    std::vector<CQueuedPiece> m_queue;
    std::vector<CQueuedPiece> m_heldBack;
    int32_t m_flags;
    bool m_held = false;
};

}  // namespace FragmRec
