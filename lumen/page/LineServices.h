// What the page driver hands its lines to: the line request, the line factory that makes a
// prepared line of it (lumen/page/Line.h), and the main text recognizer that recognizes lines.
// The fragment recognition installs the maker of its main text recognizer at start-up; without
// one a page runs end to end with the plain recognizer and nothing recognized.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rational.h"

// The record the page driver fills for the line factory for every line: 23 words, read by the
// line classes by their word numbers (5 baseInBand, 6 lineHeight, 15 reserved1 as the signed
// size word, 16 the mode and position bits, 21 style as the text-type flags).
struct CLineRequest {
    int32_t lineNumber = 0;    // 1-based over the page
    int32_t carriedValue = -1;
    int32_t blockIndex = 0;
    int32_t originX = 0;       // page position of the line's band, scaled
    int32_t originY = 0;
    int32_t baseInBand = 0;    // base - upper bound, scaled
    int32_t lineHeight = 0;    // base - top, scaled
    int32_t rasterWidth = 0;   // the two sizes of the line's filtering, scaled
    int32_t rasterHeight = 0;
    Mrw::rational resolution;  // the block's resolution at the line's scale
    Mrw::rational scale;       // 2^block scale
    Mrw::rational unit;        // 1
    int32_t reserved1 = 0;
    uint8_t modeBits = 0;
    uint8_t positionBits = 0;  // 1: first line of its block, 2: last, 4: source capability 4
    int32_t blockScale = 0;
    int32_t pointX = 0;        // the image source's GetPoint, unchanged
    int32_t pointY = 0;
    int32_t hostValue = -1;
    uint32_t style = 0;        // the block's line style (+0x40000 for Thai)
    int32_t reserved2 = 0;
};

class CBlockLayoutOptimizer;
class CLine;
class CTipSender;
class CTopLevelLineImage;

namespace Mrw {
class IMemoryManager;
}

// Makes line objects of the right class for their line style.
class ILineFactory {
public:
    virtual ~ILineFactory() = default;
    // Prepares the line raster and the request for CreateLine (lumen/page/LineRasterPreparation.h
    // for the page's factory); the driver calls it for every line request. 1 when the raster
    // was flooded on the strict pass.
    virtual int PrepareRaster(CLineRequest& request, CRLEImage& raster) = 0;
    // The prepared line of the class that the request's text-type flags choose; context is the
    // page-level line the raster comes from (null for a line that has none).
    virtual Mrw::CPtr<CLine> CreateLine(const CLineRequest& request, const CRLEImage& raster,
                                        CTopLevelLineImage* context) = 0;
};

// The page's main text recognizer.
class ITextRecognizer {
public:
    virtual ~ITextRecognizer() = default;
    // Recognizes a line; flowEnd: the text does not flow on into the next line. 0 refuses it.
    virtual int AddLine(CLine& line, bool flowEnd, int a, int b) = 0;
    // Finishes what is pending.
    virtual void Flush() = 0;
    virtual uint32_t GetOptions() const = 0;
    virtual void SetOptions(uint32_t options) = 0;
    // The completion of the page in percent (0..100) for the page's total line count.
    virtual int GetPercent(int totalLines) const = 0;
    // The page total and count whose average decides the second stage.
    virtual int64_t GetPageTotal() const = 0;
    virtual int64_t GetPageCount() const = 0;
    virtual void SetPageTotal(int64_t total) = 0;
    // The second stage over the whole page.
    virtual void RunSecondStage(bool flag) = 0;
    // Sends the tips of the text statistics once the page is complete; the sender's blocks are
    // the host's, layout maps the recognizer's block indexes to them. Nothing by default.
    virtual void SendTips(CTipSender& sender, const CBlockLayoutOptimizer& layout) { (void)sender, (void)layout; }
};

// Makes the main text recognizer of a page over the page's layout (through which words reach
// the host's result lines); hostManager is the manager the host had current.
using TextRecognizerMaker = std::unique_ptr<ITextRecognizer> (*)(CBlockLayoutOptimizer& layout,
                                                                  Mrw::IMemoryManager* hostManager);
// The maker the page driver uses when it is given no recognizer; null: the plain recognizer.
// Set by a start-up step on one thread.
void SetTextRecognizerMaker(TextRecognizerMaker maker) noexcept;
TextRecognizerMaker GetTextRecognizerMaker() noexcept;

// The recognizer that recognizes nothing: it takes every line and counts it.
class CPlainTextRecognizer : public ITextRecognizer {
public:
    int AddLine(CLine& line, bool flowEnd, int a, int b) override;
    void Flush() override {}
    uint32_t GetOptions() const override { return m_options; }
    void SetOptions(uint32_t options) override { m_options = options; }
    int GetPercent(int totalLines) const override;
    int64_t GetPageTotal() const override { return m_total; }
    int64_t GetPageCount() const override { return m_count; }
    void SetPageTotal(int64_t total) override { m_total = total; }
    void RunSecondStage(bool flag) override { (void)flag; }

private:
    uint32_t m_options = 0;
    int m_lines = 0;
    int64_t m_total = 0;
    int64_t m_count = 0;
};
