#include "lumen/LineFrag/SimilarImagesFinder.h"

#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "platform/Marrow/Exception.h"

void CSimilarImagesFinder::FindSimilarImages(ITrainingImage* sample, ITrainingImages* images,
                                             Mrw::CArray<int32_t>& result) {
    if (sample == nullptr || images == nullptr) MRW_INTERNAL_ERROR();
    const Mrw::CPtr<CCache> cache = CCache::CreateCache();
    CCachePatternKey key;
    key.grapheme = GetGraphemeByName("UNKNOWN");
    cache->Learn(key, MeasureTrainingImage(*sample, 0), nullptr, 2, 255);
    CGraphemeSet unknown;
    unknown.Clear();
    unknown.Add(key.grapheme);
    for (int i = images->GetCount() - 1; i >= 0; --i) {
        const Mrw::CPtr<ITrainingImage> image = images->GetAt(i);
        if (!image) continue;
        const CMetricImage candidate = MeasureTrainingImage(*image, 0);
        std::vector<CRecVariant> variants;
        const int best = cache->RecognizeWithCache(variants, candidate, unknown, 0);
        if (best < 0 || variants[size_t(best)].weight < kAcceptedWeight) continue;
        // Every accepted image joins the sample's pattern, so the cache holds one pattern.
        if (variants.size() != 1) MRW_INTERNAL_ERROR();
        cache->Learn(key, candidate, nullptr, 2, 255);
        result.Add(i);
    }
}
