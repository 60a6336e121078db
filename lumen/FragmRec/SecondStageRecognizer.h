// The second stage of a page: single words read again after the whole page went through the
// first stage. The main text recognizer offers it each finished one-piece reading that
// qualifies; the second stage keeps the piece as a line of its own with the first reading and
// the words that reading wrote. After the page it reads every kept piece again with changed
// recognizer flags, starting each in the left context the first stage had there, and a reading
// that beats the first by the hypothesis comparison rules replaces its words in the page text.
// It lives inside the main text recognizer, for one page, on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/FragmRec/PageText.h"
#include "lumen/FragmRec/TextRecognizer.h"

namespace FragmRec {

// Whether a second reading of a run replaces the first: a reading over several items always
// does; one over a single item when it compares better than the first (comparison > 0); one
// over none never.
bool SecondReadingWins(int coveredPieces, int comparison);

// The host words of b appended, line by line, to those of a (either may be undefined).
void MergeTextCoords(CTextCoords& a, CTextCoords&& b);

class CSecondStageRecognizer : public CTextRecognizer {
public:
    // One kept piece.
    struct SItem {
        Mrw::CPtr<CLine> line;
        SRunHypothesis first;          // the first-stage reading and the pieces it was made over
        CTextCoords coords;            // where its words stand in the page text
        uint32_t pieceFlags = 0;       // QP_LINE_ENDS, QP_CONTINUES_PREVIOUS, QP_CONTINUES_NEXT
        int32_t recognitionFlags = 0;  // the first stage's with bit 0 cleared and bit 1 set
        std::vector<SRunHypothesis> results;  // the winning second reading's normal hypotheses
        int LineNumber() const;
    };

    // The most items held; one more offer is still taken.
    static constexpr int kItemLimit = 200;

    // A stage without a source context or page text: it keeps nothing written anywhere (tests).
    CSecondStageRecognizer();
    // source: the main recognizer's left context (its work count limits large pages); writer:
    // its page text state. Both must outlive the stage.
    CSecondStageRecognizer(const CLeftContext& source, CPageTextCursor* writer);
    ~CSecondStageRecognizer() override;

    // Whether the session has a second-stage base for the current parameters: the named user
    // pattern cache of the current parameter set (opened for writing on first use while
    // training).
    virtual bool HasBase() const;
    // Takes a finished one-piece reading whose words went to coords; firstStageFlags are the
    // first stage's recognizer flags. False: not kept, and the caller keeps hypothesis and
    // coords. A piece line that reports a slant is refused.
    virtual bool Offer(SRunHypothesis& hypothesis, CTextCoords& coords, int32_t firstStageFlags);
    // Reads the kept items again and replaces the words of those read better; largePage limits
    // the items to a tenth of the first stage's work. A stop asked by the progress report ends
    // the run after the current item; what was accepted is written.
    virtual void Run(bool largePage);
    // Items finished by earlier runs, items read in this run, and what remains (for progress).
    virtual int LinesDone() const { return m_linesDone + m_linesThisRun; }
    virtual int RemainingWork() const;

    bool AcceptHypothesis(SRunHypothesis hypothesis) override;
    const CLeftContext* GetEnclosingHypothesis() const override;

    int ItemCount() const noexcept { return int(m_items.size()); }
    const SItem& Item(int i) const { return *m_items[size_t(i)]; }
    // Whether item i goes on from item i - 1 in one queue, without a flush between them.
    bool Continues(int i) const;

protected:
    // The page driver's progress report after an item; false asks to stop. Tests may count.
    virtual bool ReportProgress(const CLine& line);
    // Makes the parameter set of the line's block current when another one is.
    virtual void SelectParameterSet(const CLine& line);

private:
    void RecognizeItem(int i, bool& go);
    void Emit();
    void LoadContext(int item);

    std::vector<std::unique_ptr<SItem>> m_items;
    int m_current = 0;
    int m_end = 0;
    int64_t m_currentParams = -1;
    int m_linesDone = 0;
    int m_linesThisRun = 0;
    bool m_largePage = false;
    CPageTextCursor* m_writer = nullptr;
    const CLeftContext* m_source = nullptr;
    std::vector<SRunHypothesis> m_results;
};

}  // namespace FragmRec
