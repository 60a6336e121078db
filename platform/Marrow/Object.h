// Reference-counted objects and the intrusive pointer that holds them.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/Marrow/Exception.h"

namespace Mrw {

class CArchive;

// Base of objects shared through interfaces; interfaces derive from it virtually. The count
// is atomic, so objects may be shared by threads. A new object has count 0; the first CPtr
// makes it 1, and the last one to let go deletes it.
class __attribute__((visibility("default"))) IObject {
public:
    IObject() noexcept = default;
    IObject(const IObject&) noexcept {}  // a copy is a new object with its own count
    IObject& operator=(const IObject&) noexcept { return *this; }
    virtual ~IObject();

    // Reads or writes the object through an archive. Objects that cannot be stored leave it
    // as it is: loading one raises ERR_BAD_ARCHIVE (the archive named a class that is never
    // stored), storing one is an internal error.
    virtual void Serialize(CArchive& archive);

    void AddRef() const noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int RefCount() const noexcept { return m_refs.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int> m_refs{0};
};

// Base of counted objects used by one thread at a time: a plain count and a virtual
// destructor.
class __attribute__((visibility("default"))) CFastObject {
public:
    CFastObject() noexcept = default;
    CFastObject(const CFastObject&) noexcept {}
    CFastObject& operator=(const CFastObject&) noexcept { return *this; }
    virtual ~CFastObject();

    void AddRef() const noexcept { ++m_refs; }
    void Release() const noexcept {
        if (--m_refs == 0) delete this;
    }
    int RefCount() const noexcept { return m_refs; }

private:
    mutable int m_refs = 0;
};

// Intrusive counted pointer to any T with AddRef and Release. Dereferencing a null pointer
// is an internal error, not a crash.
template <class T>
class CPtr {
public:
    CPtr() noexcept = default;
    CPtr(std::nullptr_t) noexcept {}
    CPtr(T* p) noexcept : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    CPtr(const CPtr& other) noexcept : CPtr(other.m_p) {}
    CPtr(CPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CPtr(const CPtr<U>& other) noexcept : CPtr(other.Get()) {}
    ~CPtr() {
        if (m_p) m_p->Release();
    }
    CPtr& operator=(const CPtr& other) noexcept {
        Reset(other.m_p);
        return *this;
    }
    CPtr& operator=(CPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (old) old->Release();
        }
        return *this;
    }
    CPtr& operator=(T* p) noexcept {
        Reset(p);
        return *this;
    }

    void Reset(T* p = nullptr) noexcept {
        if (p) p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old) old->Release();
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const {
        if (!m_p) MRW_INTERNAL_ERROR();
        return m_p;
    }
    T& operator*() const {
        if (!m_p) MRW_INTERNAL_ERROR();
        return *m_p;
    }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool IsNull() const noexcept { return m_p == nullptr; }

    friend bool operator==(const CPtr& a, const CPtr& b) noexcept { return a.m_p == b.m_p; }
    friend bool operator==(const CPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

// Casts a counted pointer; null when the object is not a U.
template <class U, class T>
CPtr<U> DynamicCast(const CPtr<T>& p) noexcept {
    return CPtr<U>(dynamic_cast<U*>(p.Get()));
}

}  // namespace Mrw
