// A page image read from a file through Leptonica: bilevel or gray, with its resolution.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct Pix;

// Frees a Leptonica image.
struct CPixDeleter {
    void operator()(Pix* pix) const noexcept;
};
using CPixPtr = std::unique_ptr<Pix, CPixDeleter>;

// Row-major images share the page's size. bits is always present: 1 bit a pixel, 1 black, the
// binarization of gray when the file is gray or colour. gray is present only for gray and
// colour files (colour as InkDarkness reads it): 8 bits a pixel, 0 black, 255 white.
class CPageImage {
public:
    // The largest width or height the recognizer's 16-bit coordinates hold.
    static constexpr int MaxSide = 32766;
    // The resolutions a page may have, from the file or given: 1 to MaxResolution dpi.
    static constexpr int MaxResolution = 9600;

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    int Resolution() const noexcept { return m_dpi; }
    // Whether the resolution came from the file (false: the default or an override).
    bool ResolutionFromFile() const noexcept { return m_dpiFromFile; }
    bool IsGray() const noexcept { return m_gray != nullptr; }
    Pix* Bits() const noexcept { return m_bits.get(); }
    Pix* Gray() const noexcept { return m_gray.get(); }
    // Whether pixel (x, y) of the bilevel image is black; no bounds check.
    bool Black(int x, int y) const noexcept;
    // The 8-bit value of (x, y): the gray image, or 0/255 from the bilevel one.
    std::uint8_t Value(int x, int y) const noexcept;

    // Reads the first image of the file. resolution > 0 replaces the file's; a file without
    // one gets defaultResolution. Raises CHostError naming the file and what is wrong: it
    // cannot be opened, is a folder or empty, is not TIFF, PNG, JPEG, PNM, BMP, GIF or WebP,
    // does not decode, is larger than MaxSide in a direction, or has a resolution above
    // MaxResolution (when resolution does not replace it).
    static CPageImage Load(const std::string& path, int resolution, int defaultResolution = 300);
    // The same for image index (from 0) of a multi-page TIFF; the errors of a page past the
    // first name its page number ("page 3: ...").
    static CPageImage LoadPage(const std::string& path, int index, int resolution, int defaultResolution = 300);
    // The number of images the file holds: the pages of a TIFF, 1 for the other formats. Raises
    // CHostError as Load does for a file that cannot be opened or is not an image Lumen reads.
    static int CountPages(const std::string& path);
    // An image made in memory (tests and the renderer): takes the 1-bit image and, when given,
    // the 8-bit one of the same size.
    static CPageImage FromPix(CPixPtr bits, CPixPtr gray, int resolution);

private:
    int m_width = 0, m_height = 0, m_dpi = 0;
    bool m_dpiFromFile = false;
    CPixPtr m_bits, m_gray;
};

// The bilevel image of an 8-bit gray one: the paper levelled to white tile by tile, then a
// single Otsu threshold over the page.
CPixPtr BinarizeGray(Pix* gray);
// The 8-bit gray of a 32-bit RGB image (0 black): the channel, or the luminance, that
// separates the page's ink from its paper best.
CPixPtr InkDarkness(Pix* rgb);
