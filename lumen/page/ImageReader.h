// The image reader: collects the stream of a host image source into bands of lines that a
// derived class asks for, one at a time, keeping only the lines it may still want. Also the
// whole-region reader and the doubling of low-resolution gray line images.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/HostPageObjects.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

// Bad data or geometry from the host; %1 says what.
extern const Mrw::CError ERR_LU_BAD_PAGE_INPUT;

// Receives the source's stream and hands out bands. A derived class names its first band
// (RequestBand) and calls ReadImage; inside each ProcessGrayBand / ProcessBilevelBand it
// either names the next band or leaves the reader idle. Bands are [first, end) of the
// region's lines; the keep line never goes down, and keep <= first < end <= region height.
// Broken requests are internal errors (source "Lumen/ImageReader"). Bilevel lines are
// checked as they arrive (ERR_LU_BAD_RLE_IMAGE for a run out of order, empty or beyond the
// width, so a line never holds more runs than its width allows); chunks may end anywhere, also
// inside a run word. One reader belongs to one thread; it may serve several reads in turn.
class CImageReader : public IRecognizerImageCallback {
public:
    CImageReader();
    ~CImageReader() override;
    CImageReader(const CImageReader&) = delete;
    CImageReader& operator=(const CImageReader&) = delete;

    int GetFlags() const override { return 0; }
    // Does nothing while idle; runs with the memory manager current at ReadImage switched in.
    // A negative count or null data with a positive count is ERR_LU_BAD_PAGE_INPUT.
    void AddImageData(const void* data, int byteCount) override;

protected:
    virtual void ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>& band) = 0;
    virtual void ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) = 0;

    // Names the next band: keep line, first line, end line.
    void RequestBand(int keepLine, int firstLine, int endLine);
    bool IsIdle() const noexcept { return m_keepLine == -1; }
    // Streams region from source. The region must be non-empty, at most 32766 pixels wide
    // and high, and the source's resolution positive (ERR_LU_BAD_PAGE_INPUT otherwise); in
    // gray mode the source must offer gray data (internal error). The read must end idle:
    // a source that streams fewer lines than asked for is ERR_LU_BAD_PAGE_INPUT.
    int ReadImage(bool gray, IRecognizerImageSource& source, const IRecognizerRegion& region,
                  int parameter);

    int RegionWidth() const noexcept { return m_width; }
    int RegionHeight() const noexcept { return m_height; }
    int Resolution() const noexcept { return m_resolution; }

private:
    void ResetBilevel();
    void ResetGray();
    void AddBilevelData(const uint8_t* data, int byteCount);
    void AddRunWord(uint32_t word);
    void EmitBilevelBand();
    void DropConsumedLines();
    void AddGrayData(const uint8_t* data, int byteCount);
    void Reband(int oldFirst, const Mrw::CPtr<CGrayImageBody>& oldBand);
    void CheckNewKeepLine(int oldKeep) const;

    bool m_gray = false;
    int m_width = 0;
    int m_height = 0;
    int m_resolution = 0;
    int m_keepLine = -1;
    int m_bandFirst = 0;
    int m_bandEnd = 0;
    int m_firstBuffered = 0;
    Mrw::CFastArray<uint32_t, 1> m_runs;
    Mrw::CFastArray<int32_t, 1> m_lineStarts;
    // The end of the current line's previous run (-1 at a line start).
    int m_lineEnd = -1;
    // Bytes of a run word that a chunk ended inside.
    uint8_t m_partial[4] = {};
    int m_partialCount = 0;
    Mrw::CPtr<CGrayImageBody> m_grayBand;
    Mrw::CFastArray<uint8_t, 1> m_pending;
    int64_t m_streamPos = 0;
    Mrw::IMemoryManager* m_manager = nullptr;
};

// Reads a whole region as one bilevel image.
class CSimpleImageReader : public CImageReader {
public:
    // Requires an idle reader and a region of positive height.
    Mrw::CPtr<CRLEImageData> ReadWholeImage(IRecognizerImageSource& source,
                                            const IRecognizerRegion& region, int parameter);

protected:
    void ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>& band) override;
    void ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) override;

private:
    Mrw::CPtr<CRLEImageData> m_result;
};

// A gray body of resolution below 250 whose doubled width and height stay below 32767 is
// doubled (resolution doubled); any other body, and null, is answered unchanged. doubled
// tells which.
Mrw::CPtr<CGrayImageBody> DoubleLowResolutionGray(const Mrw::CPtr<CGrayImageBody>& body,
                                                  bool& doubled);
