// The main text recognizer: the first stage of a page's text recognition. The page driver hands
// it every line in reading order; the text recognizer base cuts the lines into runs, and this
// one collects each run's normal hypotheses per line. A line is finished lazily, when a
// hypothesis of a later line arrives or at Flush: its hypotheses go through context analysis
// and into the page text, and each is offered to the second stage. One thread uses it; it lives
// for one page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/FragmRec/PageText.h"
#include "lumen/FragmRec/SecondStageRecognizer.h"
#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/page/LineServices.h"

namespace FragmRec {

// The counts behind the text tips, gathered over the page.
struct STextStatistics {
    int characters = 0, confidentCharacters = 0;
    int words = 0, goodWords = 0;
};

// Tip codes of the text statistics.
enum : int {
    TIP_THIN_PRINT = 4,
    TIP_CONTRAST_PRINT = 5,
    TIP_FAX_PRINT = 8,
    TIP_UNCONFIRMED_TEXT = 9,
};

// The tip codes the counts of a page call for, in code order. Our limits: of at least 31
// characters counted both ways, more than half read better as thin print (4) or with extended
// contrast (5), or as fax print (8); fewer than half of at least 31 characters read
// confidently, or of at least 21 words read well (9).
std::vector<int> TextTips(const CLeftContext& context, const STextStatistics& statistics);

class CMainTextRecognizer : public CTextRecognizer, public ITextRecognizer {
public:
    // cursor: the page text state, kept by value; secondStage null for the stage over this
    // recognizer's left context and page text. Flags get bits 0 and 9.
    CMainTextRecognizer(const CPageTextCursor& cursor, int32_t flags,
                        std::unique_ptr<CSecondStageRecognizer> secondStage = nullptr);
    ~CMainTextRecognizer() override;

    // A null line is an internal error.
    bool Recognize(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                   bool mayContinueNext) override;
    // Recognizes what is queued and finishes every pending line.
    void Flush() override;
    // Always true.
    bool AcceptHypothesis(SRunHypothesis hypothesis) override;
    const CLeftContext* GetEnclosingHypothesis() const override { return nullptr; }

    // Finishes the current line: context analysis, the page text, the second-stage offers.
    void CompleteLine();
    // Takes one normal hypothesis; another kind is an internal error.
    void AcceptNormal(SRunHypothesis hypothesis);
    // Writes a finished hypothesis's words into the page text; answers where they went.
    virtual CTextCoords WriteHypothesis(const CNormalHypothesis& hypothesis);
    int CurrentLine() const noexcept { return m_currentLine; }
    int PendingCount() const noexcept { return int(m_pending.size()); }
    int64_t CharacterTotal() const noexcept { return m_characterTotal; }
    const STextStatistics& Statistics() const noexcept { return m_statistics; }
    // round(100 a (S + W) / max(1, a (S + r) + n W)), half away from zero.
    int Progress(int lines) const;
    CSecondStageRecognizer& SecondStage() noexcept { return *m_secondStage; }

    // ITextRecognizer, for the page driver.
    int AddLine(CLine& line, bool flowEnd, int a, int b) override;
    uint32_t GetOptions() const override { return uint32_t(Flags()); }
    void SetOptions(uint32_t options) override { SetFlags(int32_t(options)); }
    int GetPercent(int totalLines) const override { return Progress(totalLines); }
    int64_t GetPageTotal() const override { return m_pageTotal; }
    int64_t GetPageCount() const override { return m_pageCount; }
    void SetPageTotal(int64_t total) override { m_pageTotal = total; }
    void RunSecondStage(bool largePage) override;
    void SendTips(CTipSender& sender, const CBlockLayoutOptimizer& layout) override;

private:
    bool MayOffer(const SRunHypothesis& h, const CTextCoords& coords) const;

    int m_currentLine = 1;
    std::vector<SRunHypothesis> m_pending;
    CPageTextCursor m_cursor;
    std::unique_ptr<CSecondStageRecognizer> m_secondStage;
    int64_t m_characterTotal = 0;
    int64_t m_pageTotal = 0;  // our rule: the characters written; with the count, their average
    int64_t m_pageCount = 0;  // the lines finished
    int m_lastBlock = -1;     // the layout block of the last line given
    STextStatistics m_statistics;
};

// The main text recognizer of a page driver's page (installed as the driver's text recognizer
// by the fragment recognition's start-up step).
std::unique_ptr<ITextRecognizer> MakeMainTextRecognizer(CBlockLayoutOptimizer& layout,
                                                         Mrw::IMemoryManager* hostManager);

}  // namespace FragmRec
