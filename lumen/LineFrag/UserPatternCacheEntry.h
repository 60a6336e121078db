// The session's user-pattern cache entry as the raster image recognizer sees it: whether the
// recognition parameters keep one, and the cache the omnifont recognizer reads through it. The
// session keeps no user-pattern cache yet, so the lookup answers "no entry" until one is
// installed (tests install their own).
#pragma once

class IOmnifontPatternCache;

namespace LineFrag {

class IUserPatternCacheEntry {
public:
    virtual ~IUserPatternCacheEntry() = default;
    // The patterns the omnifont recognizer compares with; null: the entry has none to offer.
    // Owned by the entry.
    virtual IOmnifontPatternCache* Patterns() = 0;
};

// The recognition-parameters pool's lookup of the current session's entry.
class IUserPatternCacheLookup {
public:
    virtual ~IUserPatternCacheLookup() = default;
    // create is bit 0 of the mode word of the fragment's settings record, handed through.
    // Null: the session has no entry. The entry stays alive while the recognition runs.
    virtual IUserPatternCacheEntry* GetCacheEntry(bool create) = 0;
};

// The current session's entry, or null.
IUserPatternCacheEntry* CurrentUserPatternCacheEntry(bool create);

// Installs the lookup (null: none, every lookup answers no entry); the caller keeps it alive.
// One thread.
void SetUserPatternCacheLookup(IUserPatternCacheLookup* lookup) noexcept;

}  // namespace LineFrag
