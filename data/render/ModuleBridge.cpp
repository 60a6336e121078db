// The renderer's links to the recognition module: the grapheme catalog, the binarizer and the
// module's image types.
#include "data/render/ModuleBridge.h"

#include <algorithm>

#include "data/render/RenderErrors.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/BinarizeRow.h"
#include "lumen/VidOvide/images/Binarizer.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"

namespace LumenRender {

bool FindClusterGrapheme(const std::u16string& text, int& id) {
    if (text.empty()) return false;
    if (FindGraphemeByText(text.c_str(), id)) return true;
    // A ligature character is the ligature grapheme, which the catalog names by its letters.
    if (text.size() == 1 && text[0] >= 0xFB00 && text[0] <= 0xFB06) {
        static const char16_t* const kLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
        return FindGraphemeByText(kLetters[text[0] - 0xFB00], id);
    }
    // Letters outside Windows-1251 (Greek) are aliases of their graphemes by character name:
    // the Greek small omicron is "omicron", an alias of "O".
    if (text.size() != 1) return false;
    Mrw::CUnicodeSet one;
    one.Add(text[0]);
    Mrw::CUnicodeString name = UnicodeLangInfo::NamesUnicodeStr(one);
    if (name.Length() == 0 || name.ToUtf8().rfind("U+", 0) == 0) return false;
    Mrw::CString bytes = Mrw::ToWindows1251(name);
    if (!(Mrw::FromWindows1251(bytes.Ptr()) == name)) return false;  // not a name of the catalog
    return FindGraphemeByName(bytes.Ptr(), id);
}

void BinarizeGrayBand(const SGrayImage& gray, int resolution, int bandTop, int bandBottom,
                      int coreTop, int coreBottom, int left, int right, SBitImage& bits) {
    if (bits.width != gray.width || bits.height != gray.height) MRW_INTERNAL_ERROR();
    bandTop = std::clamp(bandTop, 0, gray.height);
    bandBottom = std::clamp(bandBottom, bandTop, gray.height);
    left = std::clamp(left, 0, gray.width);
    right = std::clamp(right, left, gray.width);
    if (bandBottom <= bandTop || right <= left) return;
    coreTop = std::clamp(coreTop, bandTop, bandBottom);
    coreBottom = std::clamp(coreBottom, coreTop, bandBottom);
    // The band spans the page's width, so that the binarizer sees the columns beside the line
    // as the page has them; the line's columns bound its work.
    const int w = gray.width, h = bandBottom - bandTop;
    CGrayImage band = CGrayImage::Create(w, h, resolution);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = gray.ink.data() + std::size_t(bandTop + y) * w;
        std::uint8_t* dst = band->Row(y);
        for (int x = 0; x < w; ++x) dst[x] = src[x] == kExcludedPixel ? 2 : src[x];
    }
    const CGrayImage original = band;
    CBinarizationParams p;
    p[0] = coreBottom;
    p[1] = coreTop;
    p[2] = bandBottom;
    p[11] = left;
    p[12] = right;
    CBinarizer binarizer(false, band, p);
    binarizer.Run();
    const CRLEImage runs = BinarizeGrayImage(original, binarizer.GetNormalThresholds(), 0);
    const std::uint32_t* word = runs.GetRunData();
    for (int y = 0; y < h; ++y, ++word)
        for (; *word != RLE_LINE_END; ++word) {
            int x0 = std::max(RLEStart(*word), left), x1 = std::min(RLEEnd(*word), right);
            if (x1 > x0)
                std::fill_n(bits.bits.begin() + std::size_t(bandTop + y) * w + x0, x1 - x0, 1);
        }
}

CRLEImage ToRLEImage(const SBitImage& bits) {
    if (bits.width < 0 || bits.height < 0 || bits.width > RLE_MAX_SIZE ||
        bits.height > RLE_MAX_SIZE)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"run-length image size",
                           Mrw::CUnicodeString::FromUtf8(std::to_string(bits.width) + " x " +
                                                         std::to_string(bits.height)));
    std::vector<uint32_t> words;
    for (int y = 0; y < bits.height; ++y) {
        const std::uint8_t* row = bits.bits.data() + std::size_t(y) * bits.width;
        for (int x = 0; x < bits.width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int start = x;
            while (x < bits.width && row[x]) ++x;
            words.push_back(MakeRLERun(start, x));
        }
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(bits.width, bits.height, words.data(), words.size());
}

CGrayImage ToModuleGray(const SGrayImage& gray, int resolution) {
    CGrayImage out = CGrayImage::Create(gray.width, gray.height, resolution);
    std::uint8_t* dst = out->Data();
    for (std::size_t i = 0; i < gray.ink.size(); ++i)
        dst[i] = gray.ink[i] == kExcludedPixel ? 2 : gray.ink[i];
    return out;
}

}  // namespace LumenRender
