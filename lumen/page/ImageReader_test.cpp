// The image reader: bands of gray and bilevel streams in any chunking, overlapping and
// buffered bands, bad streams; the gray doubling and the convolution of line images.
#include "lumen/page/ImageReader.h"

#include <gtest/gtest.h>

#include "lumen/page/TestHost.h"
#include "lumen/page/TopLevelLineImage.h"

using namespace testhost;

namespace {

struct CBand {
    int keep, first, end;
};

// Asks for the bands in turn and keeps what it is given, as bytes: the run words of a
// bilevel band or the pixels of a gray one.
class CBandReader : public CImageReader {
public:
    explicit CBandReader(std::vector<CBand> bands) : m_bands(std::move(bands)) {}
    int Read(bool gray, IRecognizerImageSource& source, const IRecognizerRegion& region) {
        m_next = 0;
        Next();
        return ReadImage(gray, source, region, 0);
    }
    std::vector<std::vector<uint8_t>> got;
    std::vector<int> heights;

protected:
    void ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>& band) override {
        got.emplace_back(band->Data(), band->Data() + band->DataSize());
        heights.push_back(band->height);
        EXPECT_EQ(int(band->DataSize()), band->width * band->height);
        Next();
    }
    void ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) override {
        const CRLEImage image(band.Get());
        EXPECT_TRUE(image.IsValid());
        const auto* p = reinterpret_cast<const uint8_t*>(image.GetRunData());
        got.emplace_back(p, p + 4 * size_t(image.GetRunDataLength()));
        heights.push_back(band->Height());
        Next();
    }

private:
    void Next() {
        if (m_next < m_bands.size()) {
            const CBand& b = m_bands[m_next++];
            RequestBand(b.keep, b.first, b.end);
        }
    }
    std::vector<CBand> m_bands;
    size_t m_next = 0;
};

CPage Noise(int width, int height, bool bilevel) {
    CPage page;
    page.width = width;
    page.height = height;
    uint32_t s = 12345;
    for (int i = 0; i < width * height; ++i) {
        s = s * 1103515245u + 12345u;
        const uint8_t v = uint8_t(s >> 16);
        page.ink.push_back(bilevel ? (v > 160 ? 255 : 0) : v);
    }
    return page;
}

// What each band must hold, straight from the page.
std::vector<uint8_t> Expected(const CPage& page, const Mrw::CRect& region, const CBand& b, bool gray) {
    const Mrw::CRect r(region.left, region.top + b.first, region.right, region.top + b.end);
    return gray ? GrayStream(page, r) : BilevelStream(page, r);
}

TEST(ImageReader, BandsAreIdenticalInEveryChunking) {
    // Overlapping bands, and one (12..18) whose lines were all streamed before it is asked.
    const std::vector<CBand> bands = {{0, 2, 10}, {5, 5, 20}, {12, 12, 18}, {18, 30, 40}, {39, 39, 40}};
    const Mrw::CRect rect(3, 1, 50, 41);
    for (bool gray : {false, true}) {
        const CPage page = Noise(60, 45, !gray);
        for (int chunk : {1, 3, 4, 4096}) {
            SCOPED_TRACE(testing::Message() << (gray ? "gray" : "bilevel") << " chunk " << chunk);
            Mrw::CPtr<CImageSource> source(new CImageSource(page, 300, chunk, true));
            CRegion region;
            region.rects = {rect};
            CBandReader reader(bands);
            EXPECT_EQ(reader.Read(gray, *source, region), 42);
            ASSERT_EQ(reader.got.size(), bands.size());
            for (size_t i = 0; i < bands.size(); ++i) {
                EXPECT_EQ(reader.heights[i], bands[i].end - bands[i].first);
                EXPECT_EQ(reader.got[i], Expected(page, rect, bands[i], gray)) << "band " << i;
            }
        }
    }
}

TEST(ImageReader, OneReaderServesSeveralReads) {
    const CPage page = Noise(20, 10, true);
    Mrw::CPtr<CImageSource> source(new CImageSource(page, 300, 7, true));
    CRegion region;
    region.rects = {Mrw::CRect(0, 0, 20, 10)};
    CSimpleImageReader reader;
    for (int i = 0; i < 2; ++i) {
        Mrw::CPtr<CRLEImageData> whole = reader.ReadWholeImage(*source, region, 1);
        const CRLEImage image(whole.Get());
        EXPECT_EQ(image.GetHeight(), 10);
        const auto* p = reinterpret_cast<const uint8_t*>(image.GetRunData());
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4 * size_t(image.GetRunDataLength())),
                  BilevelStream(page, region.rects[0]));
    }
}

// A stream of run words for a 10 pixel wide region of two lines.
std::vector<uint8_t> Words(std::vector<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(ImageReader, BadStreamsAreBadInput) {
    constexpr uint32_t E = 0xFFFF7FFFu;
    const struct {
        const char* what;
        std::vector<uint32_t> words;
        const char16_t* id;
    } cases[] = {
        {"run beyond the width", {0x000B0002u, E, E}, u"ERR_LU_BAD_RLE_IMAGE"},
        {"runs out of order", {0x00060004u, 0x00030001u, E, E}, u"ERR_LU_BAD_RLE_IMAGE"},
        {"touching runs", {0x00040001u, 0x00060004u, E, E}, u"ERR_LU_BAD_RLE_IMAGE"},
        {"empty run", {0x00030003u, E, E}, u"ERR_LU_BAD_RLE_IMAGE"},
        {"negative start", {0x0003FFF0u, E, E}, u"ERR_LU_BAD_RLE_IMAGE"},
        {"too few lines", {0x00030001u, E}, u"ERR_LU_BAD_PAGE_INPUT"},
    };
    CPage page;
    page.width = 10;
    page.height = 2;
    for (const auto& c : cases) {
        Mrw::CPtr<CImageSource> source(new CImageSource(page, 300, 3));
        const std::vector<uint8_t> bytes = Words(c.words);
        source->stream = [&](const Mrw::CRect&, bool) { return bytes; };
        CRegion region;
        region.rects = {Mrw::CRect(0, 0, 10, 2)};
        CSimpleImageReader reader;
        try {
            reader.ReadWholeImage(*source, region, 1);
            ADD_FAILURE() << c.what;
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id(), Mrw::CUnicodeString(c.id)) << c.what;
        }
    }
}

TEST(ImageReader, BadRegionsAndResolutionsAreBadInput) {
    const CPage page = Noise(10, 10, true);
    const struct {
        Mrw::CRect rect;
        int dpi;
    } cases[] = {{{0, 0, 10, 10}, 0}, {{0, 0, 10, 10}, -1}, {{0, 0, 0, 10}, 300}, {{0, 0, 40000, 10}, 300}};
    for (const auto& c : cases) {
        Mrw::CPtr<CImageSource> source(new CImageSource(page, c.dpi));
        CRegion region;
        region.rects = {c.rect};
        CSimpleImageReader reader;
        EXPECT_THROW(reader.ReadWholeImage(*source, region, 1), Mrw::CErrorException);
    }
}

TEST(ImageReader, AKeepLineGoingBackIsAnInternalError) {
    const CPage page = Noise(10, 20, true);
    Mrw::CPtr<CImageSource> source(new CImageSource(page, 300));
    CRegion region;
    region.rects = {Mrw::CRect(0, 0, 10, 20)};
    CBandReader reader({{5, 5, 8}, {4, 6, 9}});
    EXPECT_THROW(reader.Read(false, *source, region), Mrw::CInternalError);
}

TEST(ImageReader, LowResolutionGrayIsDoubled) {
    const struct {
        int dpi, width, height;
        bool doubled;
    } cases[] = {{249, 16000, 100, true}, {250, 16000, 100, false}, {200, 16384, 10, false}};
    for (const auto& c : cases) {
        CGrayImage body = CGrayImage::Create(c.width, c.height, c.dpi);
        bool doubled = false;
        CGrayImage out(DoubleLowResolutionGray(body, doubled));
        EXPECT_EQ(doubled, c.doubled) << c.dpi << " " << c.width;
        EXPECT_EQ(out->width, c.doubled ? 2 * c.width : c.width);
        EXPECT_EQ(out->resolution, c.doubled ? 2 * c.dpi : c.dpi);
    }
}

TEST(TopLevelLineImage, ConvolveGray) {
    CGrayImage image = CGrayImage::Create(4, 3, 300);
    std::fill(image->Data(), image->Data() + image->DataSize(), uint8_t(90));
    const int ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CGrayImage same = CTopLevelLineImage::ConvolveGray(image, ones, 1, 9);
    EXPECT_EQ(std::vector<uint8_t>(same->Data(), same->Data() + same->DataSize()), std::vector<uint8_t>(12, 90));
    // A corner's outside neighbours count as the corner itself.
    image->Data()[0] = 0;
    CGrayImage corner = CTopLevelLineImage::ConvolveGray(image, ones, 1, 9);
    EXPECT_EQ(corner->Data()[0], (3 * 90) / 9);
    CGrayImage saturated = CTopLevelLineImage::ConvolveGray(image, ones, 1, 0);
    EXPECT_EQ(saturated->Data()[0], 255);
    EXPECT_THROW(CTopLevelLineImage::ConvolveGray(image, ones, 0, 9), Mrw::CInternalError);
}

}  // namespace
