#include "lumen/LineFrag/CacheSession.h"

#include "lumen/LineFrag/Cache.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/public/Session.h"

namespace LineFrag {
namespace {

struct CCacheImage : public IPatternCacheImage {
    CMetricImage metric;
    int imageClass = 0;
};

// Two entries, named and unnamed, re-pointed at every lookup: the pool may have replaced a
// cache since the last one.
class CSessionLookup : public IUserPatternCacheLookup {
public:
    IUserPatternCacheEntry* GetCacheEntry(bool unnamed) override
    {
        CCache* cache = SessionCache(unnamed);
        if (cache == nullptr) return nullptr;
        CCacheEntry& entry = m_entries[unnamed ? 1 : 0];
        entry.Reset(cache);
        return &entry;
    }

private:
    CCacheEntry m_entries[2];
};

}  // namespace

std::unique_ptr<IPatternCacheImage> CCacheEntry::CreateImage(CRecognizerImage& image, uint32_t key1, uint32_t)
{
    auto cacheImage = std::make_unique<CCacheImage>();
    cacheImage->metric = image.GetDescription().metric;
    cacheImage->imageClass = key1 == 1 ? 1 : 0;
    return cacheImage;
}

int CCacheEntry::Recognize(IPatternCacheImage& image, std::vector<CRecVariant>& variants, const CGraphemeSet& allowed,
                           uint32_t)
{
    auto* cacheImage = dynamic_cast<CCacheImage*>(&image);
    if (m_cache == nullptr || cacheImage == nullptr || cacheImage->metric.GetImage().IsEmpty()) return -1;
    return m_cache->RecognizeWithCache(variants, cacheImage->metric, allowed, cacheImage->imageClass);
}

CCache* SessionCache(bool unnamed)
{
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return nullptr;
    return dynamic_cast<CCache*>(session->Pool().GetCache(session->GetCurrentParamsHandle(), unnamed));
}

CCache* CurrentCache(bool unnamed)
{
    auto* entry = dynamic_cast<CCacheEntry*>(CurrentUserPatternCacheEntry(unnamed));
    return entry != nullptr ? entry->Cache() : nullptr;
}

IUserPatternCacheLookup& SessionCacheLookup()
{
    static CSessionLookup lookup;
    return lookup;
}

}  // namespace LineFrag
