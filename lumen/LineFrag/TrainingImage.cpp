/*
 * Holds a host-supplied training picture as a bilevel run image, a gray image or both, and turns
 * it into a bitmap on request. Width and height must be set first: the picture setters check them,
 * and setting either one drops the pictures held. A picture setter validates its input, fills a
 * local image and moves it into the member last, so a refused call leaves the earlier picture in
 * place. The start-up step registers the function that creates these objects and clears it again
 * on removal.
 */
#include "lumen/LineFrag/TrainingImage.h"

#include <new>

#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Exception.h"

namespace {

void BadRows(const char* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_RLE_IMAGE, Mrw::CUnicodeString::FromUtf8(what));
}

void BadGray(const char* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, Mrw::CUnicodeString::FromUtf8(what));
}

bool IsImageSize(int v) { return v >= 1 && v <= RLE_MAX_SIZE; }

// The rows come from the host: walks height lines within count words and raises on the first
// fault, reading no word past count.
void CheckRows(const uint32_t* rows, size_t count, int height) {
    if (rows == nullptr) BadRows("training image rows missing");
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        // Starting at -1 lets the first run begin at column 0. Later runs must leave a gap: 0 to 2
        // followed by 2 to 4 is refused, because 2 is not above the previous end.
        int previousEnd = -1;
        for (;;) {
            if (i == count) BadRows("training image rows end early");
            const uint32_t word = rows[i++];
            if (word == RLE_LINE_END) break;
            const int start = RLEStart(word), end = RLEEnd(word);
            if (start < 0 || end > RLE_MAX_SIZE) BadRows("training image run outside 0 .. 32766");
            if (start >= end) BadRows("training image run empty or reversed");
            if (start <= previousEnd) BadRows("training image runs not ascending and apart");
            previousEnd = end;
        }
    }
}

Mrw::CPtr<ITrainingImage> CreateTrainingImageObject() {
    try {
        return Mrw::CPtr<ITrainingImage>(new CTrainingImage);
    } catch (const std::bad_alloc&) {
        // Running out of memory comes back as a null pointer, not an exception, so the caller has
        // to test the result.
        return {};
    }
}

void InstallTrainingImage() { SetCreateTrainingImageFunction(&CreateTrainingImageObject); }
void RemoveTrainingImage() { SetCreateTrainingImageFunction(nullptr); }

LUMEN_STARTUP_STEP(kTrainingImageStep, EStartupRank::CreatableClasses, 6, "training image", InstallTrainingImage,
                   RemoveTrainingImage);

}  // namespace

void CTrainingImage::SetWidth(int width) {
    m_width = width;
    m_rle = CRLEImage();
    m_gray = CGrayImage();
}

void CTrainingImage::SetHeight(int height) {
    m_height = height;
    m_rle = CRLEImage();
    m_gray = CGrayImage();
}

void CTrainingImage::SetRLEImage(const uint32_t* rows, size_t count, int x0) {
    if (!IsImageSize(m_width) || !IsImageSize(m_height)) BadRows("training image size outside 1 .. 32766");
    if (x0 < 0 || x0 > RLE_MAX_SIZE) BadRows("training image left column outside 0 .. 32766");
    CheckRows(rows, count, m_height);
    // The clipped runs are moved left by x0, as the gray rows are, so that the picture lies
    // inside its own width whatever column the host's rows start at.
    const int capacity = RunWordsPerLine(m_width) * m_height;
    // For a width of 6 and a height of 5 the capacity is (6 + 3) / 2 = 4 words a line, 20 in all.
    CRLEImage image(CRLEImageData::Create(capacity));
    image.GetData()->SetSize(m_width, m_height);
    // The window's right edge is capped: x0 = 32760 with a width of 10 gives 32766, not 32770.
    const int right = x0 + m_width < RLE_MAX_SIZE ? x0 + m_width : RLE_MAX_SIZE;
    ClipRLELines(rows, x0, right, image.GetData()->Words(), -x0, m_height);
    m_rle = std::move(image);
}

void CTrainingImage::SetGrayImage(const uint8_t* bytes, int stride, int x0) {
    if (!IsImageSize(m_width) || !IsImageSize(m_height)) BadGray("training image size outside 1 .. 32766");
    if (bytes == nullptr) BadGray("training image bytes missing");
    // Subtracting after stride < x0 is ruled out keeps the test free of overflow. With x0 = 2 and
    // a width of 6, a stride of 7 leaves 5 bytes and is refused, while 8 passes.
    if (x0 < 0 || stride < x0 || stride - x0 < m_width) BadGray("training image stride or left column");
    CGrayImage image = CGrayImage::Create(m_width, m_height, 0);
    for (int r = 0; r < m_height; ++r) {
        // The factors are widened before multiplying, as row times stride could exceed an int.
        const uint8_t* from = bytes + size_t(x0) + size_t(r) * size_t(stride);
        std::copy(from, from + m_width, image->Row(r));
    }
    m_gray = std::move(image);
}

Mrw::CPtr<CDibBitmap> CTrainingImage::CreateBitmap() const {
    // The gray picture takes precedence. With neither picture set, the call is a caller's error
    // and raises.
    if (!m_gray.IsNull()) return CGrayImage::CreateBitmap(m_gray);
    if (m_rle.IsEmpty()) MRW_INTERNAL_ERROR();
    const int w = m_rle.GetWidth(), h = m_rle.GetHeight();
    Mrw::CPtr<CDibBitmap> bitmap = CreateDibSection(w, h, 1, 0, 0, nullptr, 0, false);
    // Palette entry 1 is black: ink is a one bit. Rows are padded to whole 32-bit words.
    RLELinesToBits(m_rle.GetRunData(), bitmap->Bits().data(), w, true, 4, h);
    return bitmap;
}
