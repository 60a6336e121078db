#include "lumen/page/CharRecognizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lumen/page/TextStyle.h"
#include "lumen/public/PatternsManager.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Lumen {

namespace {

constexpr int kMaxSide = 32766;
constexpr uint32_t kLineEnd = 0xFFFF7FFFu;

[[noreturn]] void BadImage(const char* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_RLE_IMAGE, Mrw::CUnicodeString::FromUtf8(what));
}

CRLEImage RunLinesImage(const CCharImageDescription& d, const void* data, size_t byteLength) {
    const size_t count = byteLength / 4;
    std::vector<uint32_t> words(count);
    if (count) std::memcpy(words.data(), data, count * 4);
    size_t lines = 0, end = 0;
    for (size_t i = 0; i < count; ++i)
        if (words[i] == kLineEnd) {
            ++lines;
            end = i + 1;
        }
    if (end != count || byteLength % 4 != 0) BadImage("a line of the character image has no terminator");
    if (lines == 0) return CRLEImage();
    if (lines > size_t(kMaxSide)) BadImage("the character image has too many lines");
    return CRLEImage::FromRunWords(d.width, int(lines), words.data(), count);
}

CRLEImage BitmapImage(const CCharImageDescription& d, const void* data, size_t byteLength) {
    if (d.bitsPerPixel != 1 || d.planes != 1) BadImage("the character bitmap is not 1 bit a pixel in one plane");
    if (d.height < 0 || d.height > kMaxSide) BadImage("the character bitmap's height is out of range");
    if (d.stride < 0 || int64_t(d.stride) * 8 < d.width) BadImage("the character bitmap's stride does not hold its width");
    if (uint64_t(d.stride) * uint64_t(d.height) > byteLength) BadImage("the character bitmap is shorter than its lines");
    if (d.height == 0) return CRLEImage();
    const uint8_t* bits = static_cast<const uint8_t*>(data);
    std::vector<uint32_t> words;
    // At most (width + 3) / 2 words a line, the terminator included.
    words.reserve(size_t(d.height) * size_t((d.width + 3) / 2));
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(d.stride);
        auto ink = [&](int x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
        for (int x = 0; x < d.width;) {
            if (!ink(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < d.width && ink(x)) ++x;
            words.push_back(uint32_t(start) | (uint32_t(x) << 16));
        }
        words.push_back(kLineEnd);
    }
    return CRLEImage::FromRunWords(d.width, d.height, words.data(), words.size());
}

}  // namespace

CRLEImage MakeCharImage(const CCharImageDescription& d, const void* data, size_t byteLength) {
    if (d.format != 0 && d.format != 1) BadImage("the character image has an unknown format");
    if (d.width < 1 || d.width > kMaxSide) BadImage("the character image's width is out of range");
    if (data == nullptr && byteLength != 0) MRW_INTERNAL_ERROR();
    return d.format == 0 ? RunLinesImage(d, data, byteLength) : BitmapImage(d, data, byteLength);
}

uint32_t GetCharStyleWord(const IRecognizerParams& params, int styleKind, uint32_t flags) {
    uint32_t style = GetLineStyle(&params, styleKind, (flags & 0x10) != 0);
    if (flags & 1) style += 2;
    if (flags & 2) style += 1;
    if (flags & 4) style += 4;
    if (flags & 8) style += 8;
    return style;
}

uint32_t GetCharModeMask(uint32_t flags) {
    uint32_t mask = 0x72BFFF;
    if (!(flags & 0x10000)) mask &= ~0x8u;
    if (!(flags & 0x20000)) mask &= ~0x4u;
    if (!(flags & 0x40000)) mask &= ~0x8000u;
    if (!(flags & 0x400)) {
        mask = (mask & ~0x40u) | 0x4000u;
        if (!(flags & 0x200)) mask &= ~0x709800u;
    }
    return mask;
}

uint32_t GetCharExtraFlags(const CRLEImage& image) {
    if (image.IsEmpty()) return 0;
    const int width = image.GetWidth();
    std::vector<uint8_t> covered(size_t(width) + 1, 0);
    const uint32_t* w = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (; *w != kLineEnd; ++w) {
            const int start = int(*w & 0xFFFF), end = int(*w >> 16);
            for (int x = std::max(start, 0); x < std::min(end, width); ++x) covered[size_t(x)] = 1;
        }
        ++w;
    }
    return std::find(covered.begin(), covered.begin() + width, 0) != covered.begin() + width ? 4u : 0u;
}

void CharRecognizerPrepare(CSingleCharRequest& request, const CCharImageDescription& description, const void* data,
                           size_t byteLength, int32_t imageValue, int32_t furtherValue, uint32_t requestFlags,
                           int styleKind, const IRecognizerParams& params) {
    MRW_ASSERT(imageValue >= 1);
    request = CSingleCharRequest{};
    CRLEImage image = MakeCharImage(description, data, byteLength);
    request.hasImage = !image.IsEmpty();
    if (request.hasImage) {
        request.image.rect = Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight());
        request.extraFlags = GetCharExtraFlags(image);
    }
    request.image.image = std::move(image);
    request.image.value1 = imageValue;
    request.image.value2 = furtherValue;
    request.styleWord = GetCharStyleWord(params, styleKind, requestFlags);
    request.modeMask = GetCharModeMask(requestFlags);
}

void CharRecognizerRun(const CSingleCharRequest& request, const CCharPatternSets& sets, void* recognizerContext,
                       Mrw::CArray<CCharacterVariant>& results) {
    results.SetSize(0);
    if (!request.hasImage) return;
    std::unique_ptr<IAccentsRecognizer> recognizer =
        CreateAccentsRecognizer(request, sets.raster.Get(), recognizerContext);
    recognizer->Run(sets.omnifont.Get(), sets.contour.Get());
    const bool resultFlag = recognizer->GetResultFlag();
    for (const CClassifierVariant& v : recognizer->GetVariants()) {
        CCharacterVariant out;
        out.grapheme = v.grapheme;
        out.weight = v.weight;
        out.flags = ((v.flags & 0x4000) ? 1 : 0) | ((v.flags & 0x8000) ? 2 : 0) | (resultFlag ? 4 : 0);
        results.Add(out);
    }
}

int GetLetterCase(char16_t c) {
    if (UnicodeLangInfo::LowercaseLetters.Has(c)) return 1;
    if (UnicodeLangInfo::UppercaseLetters.Has(c)) return 2;
    if (UnicodeLangInfo::TitlecaseLetters.Has(c)) return 3;
    return 0;
}

int GetLetterCase(const Mrw::CUnicodeString& text) {
    const std::u16string_view units = text.View();
    if (units.size() == 1) return GetLetterCase(units[0]);
    // A character beyond the BMP: one surrogate pair.
    if (units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF)
        return UnicodeLangInfo::GetCodePointCase(0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00));
    return 0;
}

namespace {

Mrw::CPtr<IPatternSet> SetOfKind(uint32_t flags, const char16_t* kind) {
    if (FindPatternsKind(kind) == nullptr) return nullptr;
    return CRecognizerPatternsManager::Instance().GetPatterns(flags, kind);
}

class CSessionCharRecognizer : public ICharRecognizer {
public:
    CSessionCharRecognizer(CRecognizerSession& session, const CCharRequest& request)
        : m_session(session), m_request(request) {}

    void Run() override {
        auto* image = dynamic_cast<IRecognizerCharacterImage*>(m_request.image);
        IRecognizerParams* params = m_session.GetCurrentParams();
        MRW_ASSERT(params != nullptr);
        CSingleCharRequest request;
        if (image != nullptr) {
            size_t length = 0;
            const void* data = image->GetData(length);
            // The language count stands for the style kind; line styles know kinds 1 to 4.
            const int styleKind = std::clamp(m_request.languageCount, 1, 4);
            CharRecognizerPrepare(request, image->GetDescription(), data, length, std::max(m_request.value1, 1),
                                  m_request.value2, uint32_t(m_request.value3), styleKind, *params);
        }
        CCharPatternSets sets;
        if (request.hasImage) {
            const uint32_t flags = params->GetStyleFlags();
            sets.raster = SetOfKind(flags, u"Raster");
            sets.omnifont = SetOfKind(flags, u"Omnifont");
            sets.contour = SetOfKind(flags, u"Contour");
            // No structural program: the structural pass is skipped.
            sets.structural = SetOfKind(flags, u"Structural");
        }
        void* context = request.hasImage ? &m_session.Pool().GetContext(m_session.GetCurrentParamsHandle()) : nullptr;
        CharRecognizerRun(request, sets, context, m_variants);
    }
    const Mrw::CArray<CCharacterVariant>& GetVariants() const override { return m_variants; }

private:
    CRecognizerSession& m_session;
    const CCharRequest& m_request;
    Mrw::CArray<CCharacterVariant> m_variants;
};

}  // namespace

std::unique_ptr<ICharRecognizer> CreateSessionCharRecognizer(CRecognizerSession& session, const CCharRequest& request) {
    return std::make_unique<CSessionCharRecognizer>(session, request);
}

}  // namespace Lumen
