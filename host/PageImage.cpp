// Reading page images through Leptonica, and the single-threshold binarization of gray pages.
#include "host/PageImage.h"

#include <leptonica/allheaders.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "host/HostError.h"

void CPixDeleter::operator()(Pix* pix) const noexcept {
    if (pix) pixDestroy(&pix);
}

namespace {

// Leptonica prints its own complaints to stderr; the host reports one clear line instead.
struct CQuietLeptonica {
    CQuietLeptonica() { setMsgSeverity(L_SEVERITY_NONE); }
};
const CQuietLeptonica quietLeptonica;

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw CHostError(path + ": " + what);
}

bool IsSupportedFormat(int format) {
    return L_FORMAT_IS_TIFF(format) || format == IFF_PNG || format == IFF_JFIF_JPEG || format == IFF_PNM;
}

// A 32-bit image whose every pixel is a gray (red = green = blue), as an 8-bit one; null when
// Leptonica fails.
CPixPtr GrayFromRgb(Pix* rgb) { return CPixPtr(pixGetRGBComponent(rgb, COLOR_GREEN)); }

// Whether a 32-bit image has a pixel whose red, green and blue differ.
bool HasColour(Pix* rgb) {
    const int w = pixGetWidth(rgb), h = pixGetHeight(rgb), wpl = pixGetWpl(rgb);
    const l_uint32* data = pixGetData(rgb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l_int32 r, g, b;
            extractRGBValues(data[std::size_t(y) * wpl + x], &r, &g, &b);
            if (r != g || g != b) return true;
        }
    return false;
}

}  // namespace

bool CPageImage::Black(int x, int y) const noexcept {
    const l_uint32* line = pixGetData(m_bits.get()) + std::size_t(y) * pixGetWpl(m_bits.get());
    return GET_DATA_BIT(line, x) != 0;
}

std::uint8_t CPageImage::Value(int x, int y) const noexcept {
    if (!m_gray) return Black(x, y) ? 0 : 255;
    const l_uint32* line = pixGetData(m_gray.get()) + std::size_t(y) * pixGetWpl(m_gray.get());
    return std::uint8_t(GET_DATA_BYTE(line, x));
}

CPixPtr BinarizeGray(Pix* gray) {
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    l_int32 lo = 0, hi = 255;
    pixGetRangeValues(gray, 1, L_SELECT_RED, &lo, &hi);
    // A nearly uniform page has no threshold of its own: a fixed middle keeps a white page
    // white (and a dark one dark) instead of splitting its noise.
    if (hi - lo < 32 || w < 16 || h < 16) return CPixPtr(pixThresholdToBinary(gray, 128));
    Pix* bits = nullptr;
    if (pixOtsuAdaptiveThreshold(gray, w, h, 0, 0, 0.1f, nullptr, &bits) != 0 || !bits)
        return CPixPtr(pixThresholdToBinary(gray, 128));
    return CPixPtr(bits);
}

CPageImage CPageImage::FromPix(CPixPtr bits, CPixPtr gray, int resolution) {
    CPageImage page;
    page.m_width = pixGetWidth(bits.get());
    page.m_height = pixGetHeight(bits.get());
    page.m_dpi = resolution;
    page.m_bits = std::move(bits);
    page.m_gray = std::move(gray);
    return page;
}

CPageImage CPageImage::Load(const std::string& path, int resolution, int defaultResolution) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) Fail(path, std::string("cannot open: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) Fail(path, "is a folder, not an image file");
    if (!S_ISREG(st.st_mode)) Fail(path, "is not a regular file");
    if (st.st_size == 0) Fail(path, "is empty");
    if (FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        Fail(path, std::string("cannot open: ") + std::strerror(errno));

    l_int32 format = IFF_UNKNOWN;
    if (findFileFormat(path.c_str(), &format) != 0 || format == IFF_UNKNOWN)
        Fail(path, "cannot be read: it is damaged or not an image file (TIFF, PNG, JPEG or PNM)");
    if (!IsSupportedFormat(format))
        Fail(path, std::string("is a ") + getFormatExtension(format) +
                       " image; Lumen reads TIFF, PNG, JPEG and PNM files");
    l_int32 w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &cmap) != 0)
        Fail(path, "the image header is damaged");
    if (w <= 0 || h <= 0) Fail(path, "the image has no pixels");
    if (w > MaxSide || h > MaxSide)
        Fail(path, "the image is " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels; Lumen reads images of at most " + std::to_string(MaxSide) +
                       " pixels in each direction");

    CPixPtr pix(pixRead(path.c_str()));
    if (!pix) Fail(path, "the image data is damaged or truncated");
    if (pixGetColormap(pix.get())) {
        pix.reset(pixRemoveColormap(pix.get(), REMOVE_CMAP_BASED_ON_SRC));
        if (!pix) Fail(path, "the image's colour table cannot be read");
    }
    CPixPtr bits, gray;
    switch (pixGetDepth(pix.get())) {
    case 1:
        bits = std::move(pix);
        break;
    case 2:
    case 4:
        gray.reset(pixConvertTo8(pix.get(), 0));
        break;
    case 8:
        gray = std::move(pix);
        break;
    case 16:
        gray.reset(pixConvert16To8(pix.get(), L_MS_BYTE));
        break;
    case 32:
        if (HasColour(pix.get())) Fail(path, "is a colour image; Lumen reads bilevel and gray images");
        gray = GrayFromRgb(pix.get());
        break;
    default:
        Fail(path, "has an unsupported pixel depth of " + std::to_string(pixGetDepth(pix.get())) + " bits");
    }
    if (!bits) {
        if (!gray) Fail(path, "the image cannot be converted to gray");
        bits = BinarizeGray(gray.get());
    }
    if (!bits) Fail(path, "the image cannot be converted to bilevel");

    Pix* any = gray ? gray.get() : bits.get();
    const int xres = pixGetXRes(any), yres = pixGetYRes(any);
    int dpi = resolution;
    bool fromFile = false;
    if (dpi <= 0) {
        if (xres > 0 && yres > 0 && xres != yres)
            Fail(path, "has different horizontal and vertical resolutions (" + std::to_string(xres) + " and " +
                           std::to_string(yres) + " dpi); give one with --resolution");
        fromFile = xres > 0;
        dpi = fromFile ? xres : defaultResolution;
        if (dpi > MaxResolution)
            Fail(path, "has a resolution of " + std::to_string(dpi) + " dpi, more than the " +
                           std::to_string(MaxResolution) + " Lumen reads; give one with --resolution");
    }
    CPageImage page = FromPix(std::move(bits), std::move(gray), dpi);
    page.m_dpiFromFile = fromFile;
    return page;
}
