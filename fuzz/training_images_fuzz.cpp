// Training images from the host on any bytes, built through the training image's setters,
// learned by AddPatterns and compared by FindSimilarImages. Setting the rows, making the bitmap,
// learning and comparing each either works or raises ERR_LU_BAD_RLE_IMAGE. The rows are copied
// into a buffer of exactly the words given, so that a read past them is seen by the sanitizer.
//
// Input: per image 10 bytes: a mode byte, then width, height, x0 and ascent as little-endian
// int16 and a count byte. Widths and heights from 257 to 32766 are brought below 257 (so that
// no image needs much memory); other values stay. An odd mode takes count run words of 4 bytes
// (little-endian) as they come; an even one builds height lines of ink from bytes over
// x0 % 64 + 1 + count % 64 columns, one byte a pixel (odd is ink), missing bytes paper.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/SimilarImagesFinder.h"
#include "lumen/LineFrag/TrainingImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/DibBitmap.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

class CFuzzImages : public ITrainingImages {
public:
    int GetCount() const override { return int(items.size()); }
    Mrw::CPtr<ITrainingImage> GetAt(int i) const override { return Mrw::CPtr<ITrainingImage>(items[size_t(i)].Get()); }
    std::vector<Mrw::CPtr<CTrainingImage>> items;
};

int16_t Int16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

int Size(int v) { return v > 256 && v <= RLE_MAX_SIZE ? 1 + v % 256 : v; }

void ExpectImageError(const Mrw::CErrorException& e) {
    if (e.Id().ToUtf8() != "ERR_LU_BAD_RLE_IMAGE") std::abort();
}

// Lines of ink from one byte a pixel at data, at most the bytes up to end.
std::vector<uint32_t> InkLines(const uint8_t*& data, const uint8_t* end, int columns, int lines) {
    std::vector<uint32_t> words;
    for (int y = 0; y < lines; ++y) {
        auto ink = [&](int c) {
            const ptrdiff_t i = ptrdiff_t(y) * columns + c;
            return i < end - data && (data[i] & 1);
        };
        for (int x = 0; x < columns;) {
            if (!ink(x)) {
                ++x;
                continue;
            }
            int e = x;
            while (e < columns && ink(e)) ++e;
            words.push_back(MakeRLERun(x, e));
            x = e;
        }
        words.push_back(RLE_LINE_END);
    }
    data += std::min<ptrdiff_t>(end - data, ptrdiff_t(columns) * lines);
    return words;
}

// One image from the bytes at data, advancing it; null when the bytes are used up or its
// rows were refused.
Mrw::CPtr<CTrainingImage> Take(const uint8_t*& data, const uint8_t* end) {
    if (end - data < 10) return {};
    const uint8_t mode = data[0];
    const int width = Size(Int16(data + 1)), height = Size(Int16(data + 3));
    const int x0 = Int16(data + 5), ascent = Int16(data + 7), count = data[9];
    data += 10;
    std::vector<uint32_t> words;
    if (mode & 1) {
        const int n = int(std::min<ptrdiff_t>(count, (end - data) / 4));
        for (int i = 0; i < n; ++i, data += 4)
            words.push_back(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    } else if (height >= 1 && height <= 256) {
        words = InkLines(data, end, (x0 & 63) + 1 + count % 64, height);
    }
    // Exactly the words given, on the heap.
    const std::unique_ptr<uint32_t[]> rows(new uint32_t[words.size()]);
    std::copy(words.begin(), words.end(), rows.get());
    Mrw::CPtr<CTrainingImage> image(new CTrainingImage);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetReferenceLength(ascent);
    try {
        image->SetRLEImage(rows.get(), words.size(), x0);
    } catch (const Mrw::CErrorException& e) {
        ExpectImageError(e);
        if (!image->GetRLEImage()->IsEmpty()) std::abort();
        return {};
    }
    const CRLEImage& picture = *image->GetRLEImage();
    if (picture.GetWidth() != width || picture.GetHeight() != height || !picture.IsValid()) std::abort();
    if (picture.GetCapacity() != CTrainingImage::RunWordsPerLine(width) * height) std::abort();
    const Mrw::CPtr<CDibBitmap> bitmap = image->CreateBitmap();
    if (bitmap->Width() != width || bitmap->Height() != height || bitmap->BitsPerPixel() != 1) std::abort();
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CacheFuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const Mrw::CPtr<CTrainingImage> sample = Take(p, end);
    if (!sample) return 0;
    CFuzzImages images;
    for (int i = 0; i < 4; ++i) {
        if (Mrw::CPtr<CTrainingImage> image = Take(p, end)) images.items.push_back(image);
    }
    try {
        Mrw::CPtr<CCache> cache = CCache::CreateCache();
        cache->AddPatterns(&images, Mrw::CUnicodeString(u"a"), 0);
    } catch (const Mrw::CErrorException& e) {
        ExpectImageError(e);
    }
    try {
        Mrw::CArray<int32_t> result;
        CSimilarImagesFinder finder;
        finder.FindSimilarImages(sample.Get(), &images, result);
        for (int i = 0; i < result.GetSize(); ++i) {
            if (result[i] < 0 || result[i] >= images.GetCount()) std::abort();
        }
    } catch (const Mrw::CErrorException& e) {
        ExpectImageError(e);
    }
    return 0;
}
