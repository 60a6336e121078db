// The parameters pool of a session: host parameters turned into small handles, with the
// contexts and user pattern caches they imply shared by value, by name and by reference
// count.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/public/ObjectBlob.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/UserPatternCache.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/MemoryManager.h"

// A growable array of slots, each an object and a reference count; a handle is the slot's
// index plus one (0: none). A free slot is reused by the next new object. Objects with count
// 0 that are still in their slot were kept by a release with keep, until Sweep. Not
// thread-safe.
template <class T>
class CSessionObjectsPool {
public:
    CSessionObjectsPool() = default;
    CSessionObjectsPool(const CSessionObjectsPool&) = delete;
    CSessionObjectsPool& operator=(const CSessionObjectsPool&) = delete;
    // Derived pools clear themselves: the deletion is theirs.
    virtual ~CSessionObjectsPool() = default;

    // Stores a new object (taking ownership) with count 0; answers its handle.
    uint32_t Insert(T* object);
    // The object of a live handle; a handle never given out or freed is an internal error.
    T& Get(uint32_t handle) const;
    void AddRef(uint32_t handle);
    // A slot without an object or with count 0 is an internal error. At count 0 the object is
    // deleted at once, unless keep leaves it for Sweep. Answers whether the count is above 0.
    // When the deletion raises, the slot is free all the same and the error passes on.
    bool Release(uint32_t handle, bool keep);
    // Deletes every object with count 0.
    void Sweep();
    // Deletes every object, whatever its count. Errors of deletions are reported with
    // Warning, so that every slot ends free.
    void Clear() noexcept;
    int SlotCount() const noexcept { return m_slots.GetSize(); }
    // The object of slot i (0-based) when it is live, else null.
    T* Peek(int i) const noexcept { return i >= 0 && i < m_slots.GetSize() ? m_slots[i].object : nullptr; }
    int RefCount(uint32_t handle) const;

protected:
    virtual void DeleteObject(T* object) = 0;

private:
    struct Slot {
        T* object = nullptr;
        int32_t refs = 0;
    };
    Slot& SlotOf(uint32_t handle) const;
    void Free(Slot& slot);

    mutable Mrw::CArray<Slot> m_slots;
};

// A shared context of context analysis: keyed by the serialized context parameters, the
// parameters' name and the text type.
struct CContextEntry : Mrw::CAllocatedOn<Mrw::CurrentManager> {
    CBlob serialized;
    Mrw::CUnicodeString name;
    int textType = 0;
    std::unique_ptr<IRecognizerContext> context;
};

// A shared user pattern cache: keyed by the canonical file name (empty for none) and the
// flag (0 named, 1 unnamed).
struct CCacheEntry : Mrw::CAllocatedOn<Mrw::CurrentManager> {
    Mrw::CUnicodeString fileName;
    int unnamed = 0;
    Mrw::CFile file;
    Mrw::CPtr<IUserPatternCache> cache;
};

// One pooled parameters object.
struct CParamsEntry : Mrw::CAllocatedOn<Mrw::CurrentManager> {
    CBlob serialized;
    Mrw::CPtr<IRecognizerParams> params;
    uint32_t context = 0;
    uint32_t namedCache = 0;
    uint32_t unnamedCache = 0;
};

// What the pool asks of its session.
class IParamsPoolOwner {
public:
    virtual ~IParamsPoolOwner() = default;
    // The training state (2: training, files open for writing).
    virtual int GetTrainingState() const = 0;
    // Whether changed caches are written back to their files.
    virtual bool AllowsCacheWriteBack() const = 0;
};

class CContextPool : public CSessionObjectsPool<CContextEntry> {
public:
    ~CContextPool() override { Clear(); }

protected:
    void DeleteObject(CContextEntry* entry) override { delete entry; }
};

class CCachePool : public CSessionObjectsPool<CCacheEntry> {
public:
    explicit CCachePool(IParamsPoolOwner& owner) : m_owner(owner) {}
    ~CCachePool() override { Clear(); }
    // Writes a changed cache back when the owner allows it (through a new file renamed over
    // the old one, so that a failure leaves the old file whole), and closes the file. The
    // cache must exist (internal error).
    void Save(CCacheEntry& entry);

protected:
    // Saves, then deletes; the entry is deleted also when saving raises.
    void DeleteObject(CCacheEntry* entry) override;

private:
    IParamsPoolOwner& m_owner;
};

// The pool of parameters entries with its pools of contexts and caches. Not thread-safe;
// used on the session's thread.
class CRecognizerParamsPool : public CSessionObjectsPool<CParamsEntry> {
public:
    explicit CRecognizerParamsPool(IParamsPoolOwner& owner);
    ~CRecognizerParamsPool() override;

    // The handle of the parameters, adding one reference. Null parameters are an internal
    // error; errors of serialization, of context building and of user pattern files pass on.
    uint32_t Attach(const Mrw::CPtr<IRecognizerParams>& params);
    // As CSessionObjectsPool::Release.
    bool ReleaseParams(uint32_t handle, bool keep) { return Release(handle, keep); }

    IRecognizerParams& GetParams(uint32_t handle) const { return *Get(handle).params; }
    // The context of a handle's parameters (never null for a live handle).
    IRecognizerContext& GetContext(uint32_t handle) const;
    // The named or unnamed cache of a handle's parameters, or null when they have none. While
    // the training state is 2 a named cache whose file is closed is opened for writing first.
    IUserPatternCache* GetCache(uint32_t handle, bool unnamed);

    // Sweeps all three pools.
    void SweepAll();
    // Clears all three pools.
    void ClearAll() noexcept;
    // The parameters of every live entry, in slot order.
    Mrw::CArray<Mrw::CPtr<IRecognizerParams>> CollectParams() const;

    CContextPool& Contexts() noexcept { return m_contexts; }
    CCachePool& Caches() noexcept { return m_caches; }

protected:
    void DeleteObject(CParamsEntry* entry) override;

private:
    uint32_t FindOrCreateContext(const CBlob& serialized, const Mrw::CUnicodeString& name, int textType);
    uint32_t FindOrCreateCache(const Mrw::CUnicodeString& fileName, int unnamed);
    void LoadCache(CCacheEntry& entry);

    IParamsPoolOwner& m_owner;
    CContextPool m_contexts;
    CCachePool m_caches;
};

// Open flags of user pattern files: read, others may read; and write, keeping the contents,
// not inherited, exclusive.
inline constexpr unsigned kCacheFileReadFlags = 0x0020;
inline constexpr unsigned kCacheFileWriteFlags = 0x2091;
