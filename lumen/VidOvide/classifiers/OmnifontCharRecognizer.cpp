#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"

#include <algorithm>

#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

COmnifontCharRecognizer::COmnifontCharRecognizer(CRecognizerImage* image, uint32_t cacheKey1, uint32_t cacheKey2,
                                                 std::vector<CRecVariant>& variants, uint32_t mode,
                                                 uint32_t options, uint32_t textType, CRecVariant* bestVariant,
                                                 const CGraphemeSet& alphabet, uint32_t orientation,
                                                 IOmnifontPatternCache* cache)
    : m_image(image), m_cacheKey1(cacheKey1), m_cacheKey2(cacheKey2), m_variants(variants), m_alphabet(alphabet),
      m_best(bestVariant), m_cache(cache), m_options(options), m_mode(mode), m_textType(textType),
      m_orientation(orientation) {
    MRW_ASSERT(image != nullptr);
    MRW_ASSERT(bestVariant != nullptr);
}

COmnifontCharRecognizer::~COmnifontCharRecognizer() = default;

bool COmnifontCharRecognizer::Recognize() { return false; }

void COmnifontCharRecognizer::RecognizeRasterAndCache() {}

int16_t SaturatedWeight(int a, int b) {
    const int64_t s = int64_t(a) + int64_t(b);
    return int16_t(std::clamp<int64_t>(s, INT16_MIN, INT16_MAX));
}

void NormalizeVariants(std::vector<CRecVariant>& variants, int minimum) {
    std::stable_sort(variants.begin(), variants.end(),
                     [](const CRecVariant& a, const CRecVariant& b) { return a.weight > b.weight; });
    size_t kept = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        if (variants[i].weight < minimum) break;
        size_t k = 0;
        while (k < kept && !variants[k].SameIdentity(variants[i])) ++k;
        if (k < kept) {
            variants[k].MergeEstimatesFrom(variants[i]);
            continue;
        }
        if (kept != i) variants[kept] = variants[i];
        ++kept;
    }
    variants.resize(kept);
}

size_t AddVariantInOrder(std::vector<CRecVariant>& variants, const CRecVariant& variant) {
    for (size_t i = 0; i < variants.size(); ++i) {
        if (!variants[i].SameIdentity(variant)) continue;
        if (variants[i].weight >= variant.weight) return i;
        variants.erase(variants.begin() + std::ptrdiff_t(i));
        break;
    }
    size_t at = 0;
    while (at < variants.size() && variants[at].weight >= variant.weight) ++at;
    variants.insert(variants.begin() + std::ptrdiff_t(at), variant);
    return at;
}
