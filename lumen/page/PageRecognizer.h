// The page recognition driver: runs one page request over the host's blocks, line by line,
// reporting progress and stopping when the host asks; and the cancellation signal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/BlockPageImage.h"
#include "lumen/page/LineExtractor.h"
#include "lumen/page/LineServices.h"
#include "lumen/public/Tips.h"
#include "platform/Marrow/Exception.h"

// Raised when the host's progress callback answers false; caught by the page driver. It has
// no message: asking for one is an internal error.
class __attribute__((visibility("default"))) CTerminateSignal : public Mrw::CException {
public:
    Mrw::CUnicodeString GetMessageText() const override;
};

// One page request. Built, run once and destroyed by the session. Internal errors (source
// "Lumen/Pagerec"): a null line image, a line beyond its block's line count, a text
// recognizer that refuses a line, a second driver while one runs. Other errors pass through
// Run to the caller.
class CPageRecognizer : public ILineReceiver {
public:
    // recognizer and factory: null for the installed maker's recognizer (the plain one without a
    // maker) and the plain factory; not owned otherwise. callback may be
    // null. params, blocks and the host manager must outlive the driver.
    CPageRecognizer(const IPageParams& params, const CRecognizerBlocks& blocks, IRecognizerProgressCallback* callback,
                    Mrw::IMemoryManager* hostManager, ITextRecognizer* recognizer = nullptr,
                    ILineFactory* factory = nullptr);
    ~CPageRecognizer();
    CPageRecognizer(const CPageRecognizer&) = delete;
    CPageRecognizer& operator=(const CPageRecognizer&) = delete;

    // The driver of the request in progress, or null.
    static CPageRecognizer* Current() noexcept;

    // True when the page was completed (also in the lines-only mode), false when the host
    // stopped it; what was written before stays.
    bool Run();

    void RecognizeLine(CTopLevelLineImage& line) override;
    // The second stage's report for one line: rect in page pixels, the kept block index.
    // True when there is no callback; otherwise the callback's answer. Raises nothing.
    bool ReportSecondStageProgress(const Mrw::CRect& rect, int block);
    // The same for a line the second stage read again: the line's band (its origin and raster
    // size, brought back to page pixels by its block scale) and its block.
    bool ReportSecondStageProgress(const CLine& line);

    CBlockLayoutOptimizer& Layout() noexcept { return m_layout; }
    // The page image of kept block i as far as its lines have been read (the bands of the
    // lines given to the text recognizer so far, each before the recognizer sees it, and the
    // block's drop capitals); an index outside the kept blocks is an internal error.
    const CBlockPageImage& GetBlockImage(int i) const;
    CBlockPageImage& GetBlockImage(int i);
    ITextRecognizer& TextRecognizer() noexcept { return *m_recognizer; }
    // Counts characters written into kept block i whose reading came from the user pattern
    // cache; an index outside the kept blocks is ignored.
    void CountCacheCharacters(int i, int count);

    // The option word of the text recognizer for a block's parameters.
    static uint32_t TextRecognizerOptions(uint32_t current, const IRecognizerParams& params, bool gray);

private:
    void RecognizeBlock(int i);
    Mrw::CPtr<CLine> CreateLineObject(CTopLevelLineImage& line);
    void ReportProgress(const Mrw::CRect& rect);
    void CheckPageWarnings();
    Mrw::CArray<CTipBlock> TipBlocks() const;
    void SetTextRecognizerOptions(const IRecognizerParams& params, bool gray);

    Mrw::IMemoryManager* m_hostManager;
    IRecognizerProgressCallback* m_callback;
    const IPageParams& m_params;
    const CRecognizerBlocks& m_hostBlocks;
    // Per host block: written characters read from the user pattern cache.
    std::vector<int> m_cacheCharacters;
    CBlockLayoutOptimizer m_layout;
    std::unique_ptr<ITextRecognizer> m_ownRecognizer;
    ITextRecognizer* m_recognizer;
    std::unique_ptr<ILineFactory> m_ownFactory;
    ILineFactory* m_factory;
    std::vector<CBlockPageImage> m_blockImages;
    int m_blockIndex = -1;
    int m_lineNumber = 0;
    int32_t m_carriedValue = -1;
    int m_linesInBlock = -1;
    uint32_t m_lineStyle = 0;
};

class IRecognitionDriverFactory;
// The factory through which the session reaches the page driver; installed when the module
// is loaded.
IRecognitionDriverFactory& GetPageDriverFactory() noexcept;

// Scales v by 2^k: multiplies for k > 0, divides truncating toward zero for k < 0.
int32_t ScaleByExponent(int32_t v, int k);
