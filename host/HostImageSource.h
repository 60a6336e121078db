// The host's image source: a page image streamed to the recognizer region by region.
#pragma once

#include "host/PageImage.h"
#include "lumen/page/HostPageObjects.h"

// Streams the lines of a region of the page, top first, in chunks of a fixed size (the last
// one shorter): run words of the bilevel image, or, when gray is asked of a gray page, its
// bytes as ink darkness (255 minus the luminance). Parts of the region outside the page read
// as white. The page must outlive the source.
class CHostImageSource : public IRecognizerImageSource {
public:
    explicit CHostImageSource(const CPageImage& page, int chunkBytes = 65536);

    // No gray is offered, even of a gray page: the module then reads the host's bilevel image,
    // levelled and thresholded over the whole page. Cut band by band out of gray, the module's
    // own thresholds read tinted paper and coloured or light ink as well, but lose strokes on a
    // blur of a pixel, on a tilted page and under uneven light, where the levelled page reads
    // as its bilevel twin. Read still answers gray when asked; offering it again is
    // `m_page.IsGray() ? 1u : 0u`.
    uint32_t GetCapabilities() const override { return 0; }
    int GetWidth() const override { return m_page.Width(); }
    int GetHeight() const override { return m_page.Height(); }
    int GetResolution() const override { return m_page.Resolution(); }
    Mrw::CPoint GetPoint() const override { return {}; }
    // Answers 0. Gray asked of a bilevel page is an internal error; so is a region wider
    // than the run words can hold.
    int Read(const IRecognizerRegion& region, IRecognizerImageCallback& callback, bool gray, int parameter,
             uint32_t fill) override;

private:
    const CPageImage& m_page;
    int m_chunkBytes;
};
