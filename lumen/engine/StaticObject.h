// Storage for a process-wide object that the start-up table builds and the exit list
// destroys, so that no object of the module depends on the order of C++ static initialisers.
#pragma once

#include <new>
#include <utility>

#include "platform/Marrow/Exception.h"

// Constant-initialised, empty until Construct. Using it before Construct or after Destroy is
// an internal error; so is building it twice. Construct and Destroy run on the loading thread
// (no lock); once built, the object is read as its own type says.
template <class T>
class CStaticObject {
public:
    constexpr CStaticObject() noexcept = default;
    CStaticObject(const CStaticObject&) = delete;
    CStaticObject& operator=(const CStaticObject&) = delete;

    template <class... Args>
    T& Construct(Args&&... args) {
        MRW_ASSERT(!m_built);
        T* object = ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
        m_built = true;
        return *object;
    }
    void Destroy() noexcept {
        if (!m_built) return;
        m_built = false;
        Ptr()->~T();
    }
    bool IsBuilt() const noexcept { return m_built; }

    T& Get() {
        MRW_ASSERT(m_built);
        return *Ptr();
    }
    const T& Get() const {
        MRW_ASSERT(m_built);
        return *Ptr();
    }
    operator T&() { return Get(); }
    operator const T&() const { return Get(); }
    T* operator->() { return &Get(); }
    const T* operator->() const { return &Get(); }

private:
    T* Ptr() const noexcept {
        return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(m_storage)));
    }

    alignas(T) unsigned char m_storage[sizeof(T)] = {};
    bool m_built = false;
};
