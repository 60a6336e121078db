// The line extractor: reads the image of one text block band by band, one band per line,
// and hands every line image to the page driver at once.
#pragma once

#include <cstdint>

#include "lumen/page/ImageReader.h"
#include "lumen/page/LineGeometry.h"
#include "lumen/page/TopLevelLineImage.h"

// Receives the extracted lines, in the order of the entries. The page driver is one.
class ILineReceiver {
public:
    virtual void RecognizeLine(CTopLevelLineImage& line) = 0;

protected:
    ~ILineReceiver() = default;
};

// One extractor per block read. Internal errors (source "Lumen/Lineextr"): null entries, an
// empty block region, a gray band of another resolution, no receiver. A blank entry, or a
// line whose raster holds more than 25600 run words, reaches the receiver as an empty image
// one pixel wide and as high as its band.
class CLineExtractor : public CImageReader {
public:
    // entries must outlive the extractor; receiver null means the current page driver.
    CLineExtractor(uint32_t lineStyle, const Mrw::CArray<CLineEntry>* entries, ILineReceiver* receiver = nullptr);
    ~CLineExtractor() override;

    // Reads gray when grayAllowed, the source offers gray data and "DontReadGrayImage" is
    // not set. Returns the source's answer.
    int Extract(IRecognizerImageSource& source, const IRecognizerRegion& region, int readParameter,
                bool grayAllowed);

    static constexpr int kMaxRunWords = 25600;

    // The hints on the neighbouring lines of entry e (exposed for tests).
    static void AboveHint(const Mrw::CArray<CLineEntry>& entries, int e, CLineGeometry& geometry);
    static void BelowHint(const Mrw::CArray<CLineEntry>& entries, int e, CLineGeometry& geometry);

protected:
    void ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>& band) override;
    void ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) override;

private:
    void RequestNextBand();
    CLineGeometry MakeGeometry() const;
    void DeliverLine(CTopLevelLineImage& line);
    Mrw::CPtr<CTopLevelLineImage> MakeBilevelLine(const CRLEImage& band) const;

    int32_t m_regionLeft = 0;
    int32_t m_regionTop = 0;
    int32_t m_resolution = 0;
    uint32_t m_lineStyle;
    const Mrw::CArray<CLineEntry>* m_entries;
    ILineReceiver* m_receiver;
    int32_t m_current = 0;
};

// The receiver that a line extractor without one delivers to (the page driver of the
// request in progress), or null.
ILineReceiver* GetCurrentLineReceiver() noexcept;
void SetCurrentLineReceiver(ILineReceiver* receiver) noexcept;

// The line height statistics that fragment recognition keeps per line; its fields belong to
// fragment recognition. Not serializable.
class CHeightHistogram : public virtual Mrw::IObject {
public:
    void Serialize(Mrw::CArchive& archive) override;

    Mrw::CFastArray<int32_t, 40> heights;
    int32_t total = 0;
    int32_t count = 0;
    int32_t scale = 1;
    int32_t peak = 0;
    int32_t mode = -1;
};
