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
    return L_FORMAT_IS_TIFF(format) || format == IFF_PNG || format == IFF_JFIF_JPEG || format == IFF_PNM ||
           format == IFF_BMP || format == IFF_GIF || format == IFF_WEBP;
}

// Raises CHostError unless path is a regular file, not empty, that can be opened.
void CheckFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) Fail(path, std::string("cannot open: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) Fail(path, "is a folder, not an image file");
    if (!S_ISREG(st.st_mode)) Fail(path, "is not a regular file");
    if (st.st_size == 0) Fail(path, "is empty");
    if (FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        Fail(path, std::string("cannot open: ") + std::strerror(errno));
}

// The file's format, when it is one Lumen reads.
l_int32 CheckFormat(const std::string& path) {
    l_int32 format = IFF_UNKNOWN;
    if (findFileFormat(path.c_str(), &format) != 0 || format == IFF_UNKNOWN)
        Fail(path, "cannot be read: it is damaged or not an image file (TIFF, PNG, JPEG, PNM, BMP, GIF or WebP)");
    if (!IsSupportedFormat(format))
        Fail(path, std::string("is a ") + getFormatExtension(format) +
                       " image; Lumen reads TIFF, PNG, JPEG, PNM, BMP, GIF and WebP files");
    return format;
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

namespace {

// Otsu's split of a 256-bin histogram: the threshold (values up to it are one class) and the
// variance between the two classes, in gray levels squared.
struct SSplit {
    int threshold = 128;
    double between = 0;
};
SSplit OtsuSplit(const double (&hist)[256]) {
    double total = 0, sum = 0;
    for (int v = 0; v < 256; ++v) total += hist[v], sum += v * hist[v];
    SSplit best;
    if (total <= 0) return best;
    double w0 = 0, sum0 = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += hist[t];
        sum0 += t * hist[t];
        const double w1 = total - w0;
        if (w0 <= 0 || w1 <= 0) continue;
        const double m0 = sum0 / w0, m1 = (sum - sum0) / w1;
        const double between = w0 / total * (w1 / total) * (m1 - m0) * (m1 - m0);
        if (between > best.between) best = {t, between};
    }
    return best;
}

SSplit OtsuSplit(Pix* gray) {
    double hist[256] = {};
    // Every other row and column is plenty for a page's histogram.
    const int factor = pixGetWidth(gray) >= 64 && pixGetHeight(gray) >= 64 ? 2 : 1;
    if (NUMA* na = pixGetGrayHistogram(gray, factor)) {
        for (int v = 0; v < 256 && v < numaGetCount(na); ++v) {
            l_float32 f = 0;
            numaGetFValue(na, v, &f);
            hist[v] = f;
        }
        numaDestroy(&na);
    }
    return OtsuSplit(hist);
}

// The edges of a page are blurred when the pixels between a quarter and three quarters of the
// way from ink to paper outnumber kBlurredRim times the ink pixels: an antialiased page at 300
// dpi holds about 0.3, a blur of 0x0.5 0.15, of 0x1.0 0.55 to 0.65, a JPEG of quality 40 0.02.
constexpr double kBlurredRim = 0.45;
constexpr int kSharpenHalfWidth = 1;
constexpr float kSharpenFraction = 2.0f;

bool IsBlurred(Pix* gray, const SSplit& split) {
    double hist[256] = {};
    if (NUMA* na = pixGetGrayHistogram(gray, 1)) {
        for (int v = 0; v < 256 && v < numaGetCount(na); ++v) {
            l_float32 f = 0;
            numaGetFValue(na, v, &f);
            hist[v] = f;
        }
        numaDestroy(&na);
    }
    double ink = 0, inkSum = 0, paper = 0, paperSum = 0;
    for (int v = 0; v < 256; ++v) (v <= split.threshold ? ink : paper) += hist[v];
    for (int v = 0; v < 256; ++v) (v <= split.threshold ? inkSum : paperSum) += v * hist[v];
    if (ink <= 0 || paper <= 0) return false;
    const double m0 = inkSum / ink, m1 = paperSum / paper;
    const double lo = m0 + (m1 - m0) / 4, hi = m1 - (m1 - m0) / 4;
    double rim = 0;
    for (int v = 0; v < 256; ++v)
        if (v > lo && v < hi) rim += hist[v];
    return rim > kBlurredRim * ink;
}

}  // namespace

CPixPtr BinarizeGray(Pix* gray) {
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    l_int32 lo = 0, hi = 255;
    pixGetRangeValues(gray, 1, L_SELECT_RED, &lo, &hi);
    // A nearly uniform page has no threshold of its own: a fixed middle keeps a white page
    // white (and a dark one dark) instead of splitting its noise.
    if (hi - lo < 32 || w < 16 || h < 16) return CPixPtr(pixThresholdToBinary(gray, 128));
    // Paper is rarely white and rarely even: tinted stock, a lamp or a phone's light falling
    // off across the page. The paper's own brightness is found in small tiles from the pixels
    // brighter than the page's first split (so that even light ink is not taken for paper),
    // and every pixel is scaled by it: paper becomes white wherever it lies, ink keeps its
    // darkness against the paper around it. One split of the levelled page then cuts at the
    // middle of the ink's edges, as a scanner's own threshold does.
    const SSplit first = OtsuSplit(gray);
    CPixPtr flat(pixBackgroundNorm(gray, nullptr, nullptr, 10, 15, first.threshold + 1, 40, 255, 2, 1));
    Pix* level = flat ? flat.get() : gray;
    SSplit split = OtsuSplit(level);
    // A blurred page (a phone's focus, a soft scan) has wide edges: many pixels between ink
    // and paper for each one of ink, where a sharp or antialiased page has a thin rim. Cut at
    // one level, its strokes swell and close the gaps between letters; sharpening first gives
    // the edges back their slope. A JPEG's blocks and ringing are not blur and are left alone.
    CPixPtr sharp;
    if (IsBlurred(level, split)) {
        sharp.reset(pixUnsharpMaskingGray(level, kSharpenHalfWidth, kSharpenFraction));
        if (sharp) {
            level = sharp.get();
            split = OtsuSplit(level);
        }
    }
    // pixThresholdToBinary makes values below its threshold black.
    CPixPtr bits(pixThresholdToBinary(level, split.threshold + 1));
    if (!bits) return CPixPtr(pixThresholdToBinary(gray, 128));
    return bits;
}

CPixPtr InkDarkness(Pix* rgb) {
    // Ink shows against its paper in some channels more than in others (red ink is nearly
    // as bright as cream paper in red, dark in green); the channel whose two Otsu classes lie
    // furthest apart is the page's gray. Luminance competes as well, and wins for black ink.
    CPixPtr best(pixConvertRGBToLuminance(rgb));
    if (!best) return best;
    double bestScore = OtsuSplit(best.get()).between;
    for (const int channel : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) {
        CPixPtr one(pixGetRGBComponent(rgb, channel));
        if (!one) continue;
        const double score = OtsuSplit(one.get()).between;
        // A channel must beat luminance clearly: on black ink they are all alike, and
        // luminance has the least noise.
        if (score > 1.1 * bestScore) best = std::move(one), bestScore = score;
    }
    return best;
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
    return LoadPage(path, 0, resolution, defaultResolution);
}

int CPageImage::CountPages(const std::string& path) {
    CheckFile(path);
    if (!L_FORMAT_IS_TIFF(CheckFormat(path))) return 1;
    l_int32 count = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail(path, std::string("cannot open: ") + std::strerror(errno));
    const bool read = tiffGetCount(f, &count) == 0;
    std::fclose(f);
    if (!read || count < 1) Fail(path, "the image header is damaged");
    return count;
}

CPageImage CPageImage::LoadPage(const std::string& path, int index, int resolution, int defaultResolution) {
    CheckFile(path);
    l_int32 format = CheckFormat(path);
    const bool tiff = L_FORMAT_IS_TIFF(format);
    if (index < 0 || (index > 0 && !tiff)) Fail(path, "has no page " + std::to_string(index + 1));
    // Errors past the first page say which page they are about.
    const std::string where = index > 0 ? "page " + std::to_string(index + 1) + ": " : "";
    const auto fail = [&](const std::string& what) { Fail(path, where + what); };
    l_int32 w = 0, h = 0, bps = 0, spp = 0, cmap = 0, res = 0;
    const int header = tiff ? readHeaderTiff(path.c_str(), index, &w, &h, &bps, &spp, &res, &cmap, &format)
                            : pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &cmap);
    if (header != 0) fail("the image header is damaged");
    if (w <= 0 || h <= 0) fail("the image has no pixels");
    if (w > MaxSide || h > MaxSide)
        fail("the image is " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels; Lumen reads images of at most " + std::to_string(MaxSide) + " pixels in each direction");

    CPixPtr pix(tiff ? pixReadTiff(path.c_str(), index) : pixRead(path.c_str()));
    if (!pix) fail("the image data is damaged or truncated");
    if (pixGetColormap(pix.get())) {
        pix.reset(pixRemoveColormap(pix.get(), REMOVE_CMAP_BASED_ON_SRC));
        if (!pix) fail("the image's colour table cannot be read");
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
        // Transparent parts are white paper; colour is read as the darkness of its ink against
        // its paper.
        if (pixGetSpp(pix.get()) == 4) pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (pix) gray = InkDarkness(pix.get());
        break;
    default:
        fail("has an unsupported pixel depth of " + std::to_string(pixGetDepth(pix.get())) + " bits");
    }
    if (!bits) {
        if (!gray) fail("the image cannot be converted to gray");
        bits = BinarizeGray(gray.get());
    }
    if (!bits) fail("the image cannot be converted to bilevel");

    Pix* any = gray ? gray.get() : bits.get();
    const int xres = pixGetXRes(any), yres = pixGetYRes(any);
    int dpi = resolution;
    bool fromFile = false;
    if (dpi <= 0) {
        if (xres > 0 && yres > 0 && xres != yres)
            fail("has different horizontal and vertical resolutions (" + std::to_string(xres) + " and " +
                 std::to_string(yres) + " dpi); give one with --resolution");
        fromFile = xres > 0;
        dpi = fromFile ? xres : defaultResolution;
        if (dpi > MaxResolution)
            fail("has a resolution of " + std::to_string(dpi) + " dpi, more than the " +
                 std::to_string(MaxResolution) + " Lumen reads; give one with --resolution");
    }
    CPageImage page = FromPix(std::move(bits), std::move(gray), dpi);
    page.m_dpiFromFile = fromFile;
    return page;
}
