// Bitmaps of gray images, for the training and teaching views. Apart from the rest of the gray
// image so that only programs that show images link the bitmap tools.
#include "lumen/VidOvide/images/GrayImage.h"

#include <cstring>
#include <vector>

Mrw::CPtr<CDibBitmap> CGrayImage::CreateBitmap(const CGrayImage& holder) {
    const CGrayImageBody& body = *holder;
    const int width = body.width, height = body.height;
    if (width < 1 || height < 1 || body.DataSize() / uint32_t(width) < uint32_t(height)) MRW_INTERNAL_ERROR();
    Mrw::CPtr<CDibBitmap> bitmap;
    if (width % 4 == 0) {
        bitmap = CreateDibSection(width, height, 8, 0, 0, body.Data(), size_t(width), false);
    } else {
        // Bitmap rows are whole 32-bit words long.
        const size_t stride = size_t(width) + size_t(4 - width % 4);
        std::vector<uint8_t> rows(stride * size_t(height), 0);
        for (int y = 0; y < height; ++y) std::memcpy(rows.data() + stride * size_t(y), body.Row(y), size_t(width));
        bitmap = CreateDibSection(width, height, 8, 0, 0, rows.data(), stride, false);
    }
    if (!bitmap) Mrw::GenerateCheckLastError();
    return bitmap;
}
