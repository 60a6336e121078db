// Training images from the host on any bytes: a picture and its stated geometry, learned by
// AddPatterns and compared by FindSimilarImages. Each either works or raises
// ERR_LU_BAD_RLE_IMAGE.
//
// Input: per image 10 bytes (picture width - 1, picture height - 1, then stated width, height,
// ascent and left as little-endian int16), then the
// picture's bits, row by row, one byte a pixel (odd is ink); missing bits are paper.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/SimilarImagesFinder.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

class CFuzzImage : public ITrainingImage {
public:
    CRLEImage Render(int exponent) const override {
        return exponent == 0 ? picture : picture.ScaleByPowerOfTwo(exponent);
    }
    int GetLeft() const override { return left; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetAscent() const override { return ascent; }
    CRLEImage picture;
    int width = 0, height = 0, ascent = 0, left = 0;
};

class CFuzzImages : public ITrainingImages {
public:
    int GetCount() const override { return int(items.size()); }
    Mrw::CPtr<ITrainingImage> GetAt(int i) const override { return Mrw::CPtr<ITrainingImage>(items[size_t(i)].Get()); }
    std::vector<Mrw::CPtr<CFuzzImage>> items;
};

int16_t Int16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// One image from the bytes at data; advances it.
Mrw::CPtr<CFuzzImage> Take(const uint8_t*& data, const uint8_t* end) {
    if (end - data < 10) return {};
    Mrw::CPtr<CFuzzImage> image(new CFuzzImage);
    const int pw = 1 + data[0] % 64, ph = 1 + data[1] % 64;
    image->width = Int16(data + 2);
    image->height = Int16(data + 4);
    image->ascent = Int16(data + 6);
    image->left = Int16(data + 8);
    data += 10;
    std::vector<uint32_t> words;
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw;) {
            auto ink = [&](int c) {
                const ptrdiff_t i = ptrdiff_t(y) * pw + c;
                return i < end - data && (data[i] & 1);
            };
            if (!ink(x)) {
                ++x;
                continue;
            }
            int e = x;
            while (e < pw && ink(e)) ++e;
            words.push_back(MakeRLERun(x, e));
            x = e;
        }
        words.push_back(RLE_LINE_END);
    }
    image->picture = CRLEImage::FromRunWords(pw, ph, words.data(), words.size());
    data += std::min<ptrdiff_t>(end - data, ptrdiff_t(pw) * ph);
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
    const Mrw::CPtr<CFuzzImage> sample = Take(p, end);
    if (!sample) return 0;
    CFuzzImages images;
    for (int i = 0; i < 4; ++i) {
        if (Mrw::CPtr<CFuzzImage> image = Take(p, end)) images.items.push_back(image);
    }
    auto expectImageError = [](const Mrw::CErrorException& e) {
        if (e.Id().ToUtf8() != "ERR_LU_BAD_RLE_IMAGE") std::abort();
    };
    try {
        Mrw::CPtr<CCache> cache = CCache::CreateCache();
        cache->AddPatterns(&images, Mrw::CUnicodeString(u"a"), 0);
    } catch (const Mrw::CErrorException& e) {
        expectImageError(e);
    }
    try {
        Mrw::CArray<int32_t> result;
        CSimilarImagesFinder finder;
        finder.FindSimilarImages(sample.Get(), &images, result);
        for (int i = 0; i < result.GetSize(); ++i) {
            if (result[i] < 0 || result[i] >= images.GetCount()) std::abort();
        }
    } catch (const Mrw::CErrorException& e) {
        expectImageError(e);
    }
    return 0;
}
