// The user pattern cache as the recognizers reach it: the entry that hands a cache to the
// omnifont recognizer's cache stage, and the session's cache of the current parameters.
#pragma once

#include <memory>

#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"

class CCache;

namespace LineFrag {

// An entry over one cache (not owned; the caller keeps it alive while the entry is used). Its
// cache image is the recognizer image's metric image; the first key value is the image class
// (0 or 1) the patterns are compared under, the second is not used. The orientation is not
// looked at: the candidate is compared as the recognizer gives it.
class CCacheEntry : public IUserPatternCacheEntry, public IOmnifontPatternCache {
public:
    explicit CCacheEntry(CCache* cache = nullptr) : m_cache(cache) {}
    void Reset(CCache* cache) noexcept { m_cache = cache; }
    CCache* Cache() const noexcept { return m_cache; }

    IOmnifontPatternCache* Patterns() override { return m_cache != nullptr ? this : nullptr; }
    std::unique_ptr<IPatternCacheImage> CreateImage(CRecognizerImage& image, uint32_t key1, uint32_t key2) override;
    int Recognize(IPatternCacheImage& image, std::vector<CRecVariant>& variants, const CGraphemeSet& allowed,
                  uint32_t orientation) override;

private:
    CCache* m_cache;
};

// The session's cache of its current parameters: the unnamed one (the recognizers' italic
// flag) or the named one; null outside a recognition, when the parameters have none, or when
// the pool's cache is not a pattern cache.
CCache* SessionCache(bool unnamed);

// The lookup the module installs: the session pool's entry of the current parameters.
IUserPatternCacheLookup& SessionCacheLookup();

// The cache of the installed lookup's entry (the unnamed one or the named one), or null when
// there is no entry or it is not over a pattern cache.
CCache* CurrentCache(bool unnamed);

}  // namespace LineFrag
