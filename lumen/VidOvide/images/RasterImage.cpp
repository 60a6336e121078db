// Raster image: filling from runs and building runs back, a row at a time.
#include "lumen/VidOvide/images/RasterImage.h"

#include <algorithm>
#include <cstring>

#include "lumen/VidOvide/images/BitRow.h"

// Converts between run-coded images and a packed bitmap, one row at a time. Init sizes the bitmap
// but keeps old bits, so CreateFromRLEImage goes through InitBlank before it writes. It also notes
// how many run words it read, which lets GetRLEImage rebuild an unchanged raster without growing
// its buffer.
void CRasterImage::Init(int width, int height) {
    MRW_ASSERT(width >= 1 && height >= 0);
    m_width = width;
    m_height = height;
    m_stride = ((width + 31) / 32) * 32 / 32 + 1;
    m_bits.resize(size_t(height + 2) * size_t(m_stride));
    m_runWordHint = 0;
}

void CRasterImage::InitBlank(int width, int height) {
    Init(width, height);
    std::fill(m_bits.begin(), m_bits.end(), 0u);
}

void CRasterImage::CreateFromRLEImage(const CRLEImage& image) {
    MRW_ASSERT(!image.IsEmpty());
    image.CheckValid();  // runs from outside must not steer the writes
    InitBlank(image.GetWidth(), image.GetHeight());
    const int byteCount = (m_width + 7) / 8;
    const uint32_t* line = image.GetRunData();
    for (int y = 0; y < m_height; ++y) line = RunsToBitRow(line, Row(y), byteCount);
    m_runWordHint = int(line - image.GetRunData());
}

CRLEImage CRasterImage::GetRLEImage() const {
    // A row holds at most (width + 1) / 2 runs plus the terminator: 5 pixels need 3 + 1 = 4 words.
    const int maxWords = (m_width + 3) / 2;
    const int byteCount = (m_width + 7) / 8;
    int64_t capacity = std::min(int64_t(m_height) * maxWords, int64_t(m_runWordHint) + maxWords);
    CRLEImage image(CRLEImageData::Create(int(capacity)));
    int used = 0;
    for (int y = 0; y < m_height; ++y) {
        if (image.GetCapacity() - used < maxWords) {
            const int64_t rowsLeft = m_height - y;
            // Grows by half, but by at least one full line and no more than the remaining rows can
            // need: 100 words used, 10 a line and 3 rows left add 30.
            const int64_t grow = std::max<int64_t>(maxWords, std::min<int64_t>(used / 2, rowsLeft * maxWords));
            CRLEImageData* bigger = CRLEImageData::Create(int(used + grow));
            std::memcpy(bigger->Words(), image.GetRunData(), size_t(used) * sizeof(uint32_t));
            image = CRLEImage(bigger);
        }
        // Fetched anew for each row, because growing replaces the body.
        uint32_t* words = image.GetData()->Words();
        used = int(BitRowToRuns(words + used, Row(y), m_width, byteCount) - words);
    }
    image.GetData()->SetSize(m_width, m_height);
    return image;
}
