#include "lumen/VidOvide/classifiers/StickImage.h"

#include <array>
#include <vector>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StandardImage.h"
#include "platform/Marrow/Exception.h"

namespace {

CRLEImage MakeStickImage(const CRLEImage& source, const CRasterParams& params) {
    if (!source.IsEmpty()) {
        const Mrw::CRect ink = source.GetBlackBox();
        if (!ink.IsRectEmpty()) {
            const CRLEImage cropped = source.CropToRect(ink);
            SStandardImageParams standard;
            standard.width = params.rows;
            standard.height = params.columns;
            standard.flags = params.third;
            CRLEImage stick = NormalizeStandardImage(cropped, cropped.GetHeight(), standard);
            if (!stick.IsEmpty() && stick.GetHeight() == params.rows) return stick;
        }
    }
    const std::vector<uint32_t> lines(size_t(params.rows), RLE_LINE_END);
    return CRLEImage::FromRunWords(params.columns, params.rows, lines.data(), lines.size());
}

// One glyph image is reduced to its stick image by several classifiers in turn (the raster
// pass, the omnifont recognizer's raster steps, the accent parts), each for the same grid.
// The last few reductions are kept per thread. An entry holds a reference on its source body,
// so the body cannot be freed and its address reused while the entry lives, and a writer of a
// shared body makes its own copy first: the same body with the same size and runs is the
// same image.
struct SStickEntry {
    CRLEImage source;
    int rows = 0, columns = 0, third = 0;
    int width = 0, height = 0, length = 0;
    CRLEImage stick;
};

constexpr size_t kStickEntries = 4;

struct SStickCache {
    std::array<SStickEntry, kStickEntries> entries;
    size_t next = 0;
};

}  // namespace

CRLEImage BuildStickImage(const CMetricImage& image, const CRasterParams& params) {
    MRW_ASSERT(params.rows >= 1 && params.rows <= 32 && params.columns >= 1 && params.columns <= 32);
    const CRLEImage& source = image.GetImage();
    if (source.IsEmpty()) return MakeStickImage(source, params);
    thread_local SStickCache cache;
    const int width = source.GetWidth(), height = source.GetHeight(), length = source.GetRunDataLength();
    for (const SStickEntry& e : cache.entries)
        if (e.source.GetData() == source.GetData() && e.rows == params.rows && e.columns == params.columns &&
            e.third == params.third && e.width == width && e.height == height && e.length == length)
            return e.stick;
    SStickEntry& e = cache.entries[cache.next];
    cache.next = (cache.next + 1) % kStickEntries;
    e.stick = MakeStickImage(source, params);
    e.source = source;
    e.rows = params.rows;
    e.columns = params.columns;
    e.third = params.third;
    e.width = width;
    e.height = height;
    e.length = length;
    return e.stick;
}
