// Run words from the host: the image reader on any bilevel stream, in chunks of any size,
// for a region of up to 256 x 64 pixels, asked for two bands (the second may overlap the
// first). Every band it hands out is a valid run image of the region's width; a stream that
// breaks the format is refused with ERR_LU_BAD_RLE_IMAGE or ERR_LU_BAD_PAGE_INPUT.
//
// Input: width - 1, height - 1, chunk size - 1, band split, then the stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "lumen/page/ImageReader.h"

namespace {

class CRegion : public IRecognizerRegion {
public:
    explicit CRegion(const Mrw::CRect& r) : m_rect(r) {}
    Mrw::CPtr<IRecognizerRegion> Clone() const override { return Mrw::CPtr<IRecognizerRegion>(new CRegion(m_rect)); }
    void SetRect(int32_t l, int32_t t, int32_t r, int32_t b) override { m_rect = Mrw::CRect(l, t, r, b); }
    void CutRect(const Mrw::CRect&) override {}
    void AddRectangle(const Mrw::CRect&) override {}
    void CopyFrom(const IRecognizerRegion& other) override { m_rect = other.GetRect(); }
    bool IsEmpty() const override { return m_rect.IsRectEmpty(); }
    Mrw::CRect GetRect() const override { return m_rect; }

private:
    Mrw::CRect m_rect;
};

// Streams the fuzz bytes as they are, chunk by chunk.
class CSource : public IRecognizerImageSource {
public:
    CSource(int w, int h, const uint8_t* data, size_t size, int chunk)
        : m_w(w), m_h(h), m_data(data), m_size(size), m_chunk(chunk) {}
    uint32_t GetCapabilities() const override { return 0; }
    int GetWidth() const override { return m_w; }
    int GetHeight() const override { return m_h; }
    int GetResolution() const override { return 300; }
    Mrw::CPoint GetPoint() const override { return {}; }
    int Read(const IRecognizerRegion&, IRecognizerImageCallback& callback, bool, int, uint32_t) override {
        for (size_t at = 0; at < m_size; at += size_t(m_chunk))
            callback.AddImageData(m_data + at, int(std::min(m_size - at, size_t(m_chunk))));
        return 0;
    }

private:
    int m_w, m_h;
    const uint8_t* m_data;
    size_t m_size;
    int m_chunk;
};

class CReader : public CImageReader {
public:
    CReader(int height, int split) : m_height(height), m_split(split) {}
    void Run(IRecognizerImageSource& source, const IRecognizerRegion& region) {
        RequestBand(0, 0, std::max(1, m_split));
        ReadImage(false, source, region, 1);
    }

protected:
    void ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>&) override { std::abort(); }
    void ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) override {
        const CRLEImage image(band.Get());
        image.CheckValid();
        if (image.GetWidth() != RegionWidth()) std::abort();
        if (++m_bands == 1 && m_split < m_height) RequestBand(m_split / 2, m_split / 2, m_height);
    }

private:
    int m_height, m_split, m_bands = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = 1 + data[0], height = 1 + data[1] % 64, chunk = 1 + data[2] % 16;
    const int split = 1 + data[3] % height;
    CSource source(width, height, data + 4, size - 4, chunk);
    CRegion region(Mrw::CRect(0, 0, width, height));
    CReader reader(height, split);
    try {
        reader.Run(source, region);
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_LU_BAD_RLE_IMAGE" && e.Id() != u"ERR_LU_BAD_PAGE_INPUT") throw;
    }
    return 0;
}
