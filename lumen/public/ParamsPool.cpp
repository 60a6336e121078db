// The parameters pool of a session.
#include "lumen/public/ParamsPool.h"

#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/FileSystem.h"

using Mrw::operator""_us;

// ---- CSessionObjectsPool

template <class T>
typename CSessionObjectsPool<T>::Slot& CSessionObjectsPool<T>::SlotOf(uint32_t handle) const {
    MRW_ASSERT(handle >= 1 && handle <= static_cast<uint32_t>(m_slots.GetSize()));
    Slot& slot = m_slots[static_cast<int>(handle - 1)];
    MRW_ASSERT(slot.object != nullptr);
    return slot;
}

template <class T>
uint32_t CSessionObjectsPool<T>::Insert(T* object) {
    MRW_ASSERT(object != nullptr);
    for (int i = 0; i < m_slots.GetSize(); ++i)
        if (!m_slots[i].object) {
            m_slots[i] = Slot{object, 0};
            return static_cast<uint32_t>(i + 1);
        }
    try {
        m_slots.Add(Slot{object, 0});
    } catch (...) {
        DeleteObject(object);
        throw;
    }
    return static_cast<uint32_t>(m_slots.GetSize());
}

template <class T>
T& CSessionObjectsPool<T>::Get(uint32_t handle) const {
    return *SlotOf(handle).object;
}

template <class T>
void CSessionObjectsPool<T>::AddRef(uint32_t handle) {
    ++SlotOf(handle).refs;
}

template <class T>
int CSessionObjectsPool<T>::RefCount(uint32_t handle) const {
    return SlotOf(handle).refs;
}

template <class T>
void CSessionObjectsPool<T>::Free(Slot& slot) {
    T* object = slot.object;
    slot = Slot{};
    DeleteObject(object);
}

template <class T>
bool CSessionObjectsPool<T>::Release(uint32_t handle, bool keep) {
    Slot& slot = SlotOf(handle);
    MRW_ASSERT(slot.refs >= 1);
    if (--slot.refs > 0) return true;
    if (!keep) Free(slot);
    return false;
}

template <class T>
void CSessionObjectsPool<T>::Sweep() {
    for (int i = 0; i < m_slots.GetSize(); ++i)
        if (m_slots[i].object && m_slots[i].refs == 0) Free(m_slots[i]);
}

template <class T>
void CSessionObjectsPool<T>::Clear() noexcept {
    for (int i = 0; i < m_slots.GetSize(); ++i) {
        if (!m_slots[i].object) continue;
        try {
            Free(m_slots[i]);
        } catch (const Mrw::CException& e) {
            Mrw::Warning(e);
        } catch (...) {
            Mrw::Warning(u"An object of the session could not be released."_us);
        }
    }
    m_slots.FreeBuffer();
}

template class CSessionObjectsPool<CContextEntry>;
template class CSessionObjectsPool<CCacheEntry>;
template class CSessionObjectsPool<CParamsEntry>;

// ---- CCachePool

void CCachePool::Save(CCacheEntry& entry) {
    MRW_ASSERT(entry.cache);
    if (!entry.file.IsOpen()) return;
    if ((entry.cache->GetState() & 1) && m_owner.AllowsCacheWriteBack()) {
        IUserPatternCache& cache = *entry.cache;
        Mrw::FileSystem::ReplaceFile(entry.fileName, [&cache](Mrw::CFile& file) {
            Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
            cache.Serialize(archive);
            archive.Close();
        });
        entry.file.Close();
        cache.ClearModified();
    } else {
        entry.file.Close();
    }
}

void CCachePool::DeleteObject(CCacheEntry* entry) {
    std::unique_ptr<CCacheEntry> owned(entry);
    // An entry whose cache was never made has nothing to write back.
    if (owned->cache) Save(*owned);
}

// ---- CRecognizerParamsPool

CRecognizerParamsPool::CRecognizerParamsPool(IParamsPoolOwner& owner)
    : m_owner(owner), m_caches(owner) {}

CRecognizerParamsPool::~CRecognizerParamsPool() { ClearAll(); }

void CRecognizerParamsPool::DeleteObject(CParamsEntry* entry) {
    std::unique_ptr<CParamsEntry> owned(entry);
    // Every reference is dropped even when writing a cache back fails; the first error wins.
    std::exception_ptr error;
    auto release = [&error](auto& pool, uint32_t handle) {
        if (!handle) return;
        try {
            pool.Release(handle, false);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    };
    release(m_contexts, owned->context);
    release(m_caches, owned->namedCache);
    release(m_caches, owned->unnamedCache);
    owned.reset();
    if (error) std::rethrow_exception(error);
}

uint32_t CRecognizerParamsPool::FindOrCreateContext(const CBlob& serialized,
                                                    const Mrw::CUnicodeString& name, int textType) {
    for (int i = 0; i < m_contexts.SlotCount(); ++i) {
        CContextEntry* e = m_contexts.Peek(i);
        if (e && e->textType == textType && e->name == name && BlobsEqual(e->serialized, serialized))
            return static_cast<uint32_t>(i + 1);
    }
    auto* entry = new CContextEntry;
    uint32_t handle = m_contexts.Insert(entry);
    try {
        entry->serialized = serialized;
        entry->name = name;
        entry->textType = textType;
        entry->context = CreateRecognizerContext(serialized, textType, static_cast<int>(handle) - 1);
    } catch (...) {
        m_contexts.AddRef(handle);
        m_contexts.Release(handle, false);
        throw;
    }
    return handle;
}

void CRecognizerParamsPool::LoadCache(CCacheEntry& entry) {
    entry.cache = CreateUserPatternCache();
    if (!entry.fileName.IsEmpty()) {
        entry.file.Open(entry.fileName, kCacheFileReadFlags);
        if (entry.file.GetLength() > 0) {
            Mrw::CArchive archive(entry.file, Mrw::CArchive::load, 4096);
            entry.cache->Serialize(archive);
            archive.Close();
        }
        entry.file.Close();
    }
    if (entry.cache->GetState() & 1) {
        const Mrw::CUnicodeString text =
            MSG_LU_USER_PATTERN_CONFIRM_SAVE_CONVERTED->SubstParam(entry.fileName);
        constexpr int kYesNo = 4;
        if (Mrw::MessageBoxW(text, u"Lumen"_us, kYesNo, Mrw::IDNO) == Mrw::IDYES) {
            if (!entry.file.IsOpen()) entry.file.Open(entry.fileName, kCacheFileWriteFlags);
            m_caches.Save(entry);
        }
    }
}

uint32_t CRecognizerParamsPool::FindOrCreateCache(const Mrw::CUnicodeString& fileName, int unnamed) {
    for (int i = 0; i < m_caches.SlotCount(); ++i) {
        CCacheEntry* e = m_caches.Peek(i);
        if (e && e->unnamed == unnamed && e->fileName == fileName) {
            m_caches.AddRef(static_cast<uint32_t>(i + 1));
            return static_cast<uint32_t>(i + 1);
        }
    }
    auto* entry = new CCacheEntry;
    entry->fileName = fileName;
    entry->unnamed = unnamed;
    const uint32_t handle = m_caches.Insert(entry);
    m_caches.AddRef(handle);
    try {
        LoadCache(*entry);
    } catch (...) {
        // A cache that did not load is dropped without being written back.
        entry->file.Close();
        m_caches.Release(handle, false);
        throw;
    }
    return handle;
}

uint32_t CRecognizerParamsPool::Attach(const Mrw::CPtr<IRecognizerParams>& params) {
    MRW_ASSERT(params);
    params->Prepare();
    CBlob serialized = ObjectToBlob(*params);

    uint32_t handle = 0;
    for (int i = 0; i < SlotCount() && !handle; ++i) {
        CParamsEntry* e = Peek(i);
        if (e && BlobsEqual(e->serialized, serialized)) handle = static_cast<uint32_t>(i + 1);
    }
    const bool created = handle == 0;
    if (created) {
        auto* entry = new CParamsEntry;
        handle = Insert(entry);
        entry->serialized = std::move(serialized);
        entry->params = params;
    }
    AddRef(handle);
    try {
        CParamsEntry& entry = Get(handle);
        IRecognizerParams& p = *entry.params;
        if (!entry.context) {
            Mrw::CPtr<IRecognizerContextParams> contextParams = p.GetContextParams();
            const uint32_t context =
                FindOrCreateContext(ObjectToBlob(*contextParams), p.GetName(), p.GetTextTypeCode());
            m_contexts.AddRef(context);
            entry.context = context;
        }
        if (p.GetTextTypeCode() != TEXT_TYPE_INDEX) {
            if (!entry.namedCache) {
                Mrw::CUnicodeString name = p.GetUserPatternsFileName();
                if (!name.IsEmpty()) name = Mrw::FileSystem::CanonicalizePath(name);
                entry.namedCache = FindOrCreateCache(name, 0);
            }
            if (!entry.unnamedCache) entry.unnamedCache = FindOrCreateCache(Mrw::CUnicodeString(), 1);
        }
    } catch (...) {
        // The reference taken above goes again; a new entry goes with it.
        Release(handle, false);
        throw;
    }
    return handle;
}

IRecognizerContext& CRecognizerParamsPool::GetContext(uint32_t handle) const {
    const CParamsEntry& entry = Get(handle);
    CContextEntry& context = m_contexts.Get(entry.context);
    MRW_ASSERT(context.context != nullptr);
    return *context.context;
}

IUserPatternCache* CRecognizerParamsPool::GetCache(uint32_t handle, bool unnamed) {
    const CParamsEntry& entry = Get(handle);
    const uint32_t cacheHandle = unnamed ? entry.unnamedCache : entry.namedCache;
    if (!cacheHandle) return nullptr;
    CCacheEntry& cache = m_caches.Get(cacheHandle);
    if (m_owner.GetTrainingState() == 2 && !cache.fileName.IsEmpty() && !cache.file.IsOpen())
        cache.file.Open(cache.fileName, kCacheFileWriteFlags);
    return cache.cache.Get();
}

void CRecognizerParamsPool::SweepAll() {
    Sweep();
    m_contexts.Sweep();
    m_caches.Sweep();
}

void CRecognizerParamsPool::ClearAll() noexcept {
    Clear();
    m_contexts.Clear();
    m_caches.Clear();
}

Mrw::CArray<Mrw::CPtr<IRecognizerParams>> CRecognizerParamsPool::CollectParams() const {
    Mrw::CArray<Mrw::CPtr<IRecognizerParams>> result;
    for (int i = 0; i < SlotCount(); ++i)
        if (CParamsEntry* e = Peek(i)) result.Add(e->params);
    return result;
}
