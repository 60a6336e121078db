// The creation hook of user pattern caches and the stand-in cache.
#include "lumen/public/UserPatternCache.h"

namespace {
Mrw::CPtr<IUserPatternCache> CreateStandIn() { return Mrw::CPtr<IUserPatternCache>(new CUserPatternCacheStandIn); }
CreateUserPatternCacheFunction g_create = &CreateStandIn;
}  // namespace

void SetCreateUserPatternCacheFunction(CreateUserPatternCacheFunction create) noexcept {
    g_create = create ? create : &CreateStandIn;
}

Mrw::CPtr<IUserPatternCache> CreateUserPatternCache() {
    Mrw::CPtr<IUserPatternCache> cache = g_create();
    MRW_ASSERT(cache);
    return cache;
}

void CUserPatternCacheStandIn::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring()) {
        if (!m_bytes.empty()) archive.Write(m_bytes.data(), m_bytes.size());
        return;
    }
    const std::uint64_t left = archive.GetBytesLeft();
    archive.CheckCount(left, 1);
    m_bytes.resize(static_cast<std::size_t>(left));
    if (left) archive.Read(m_bytes.data(), m_bytes.size());
}
