// A scratch array of trivially copyable values with room for N entries inside the object,
// moved to the heap when more are needed; for per-call work that must not allocate on the
// common sizes.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/Marrow/Exception.h"

template <class T, int N>
class CScratchArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CScratchArray() = default;
    CScratchArray(const CScratchArray&) = delete;
    CScratchArray& operator=(const CScratchArray&) = delete;

    // Room for needed entries (the first size() entries kept); growth: the old capacity plus
    // max(needed - old, max(old / 2, 100)).
    T* Reserve(int needed) {
        MRW_ASSERT(needed >= 0);
        if (needed > m_capacity) {
            const int grown = m_capacity + std::max(needed - m_capacity, std::max(m_capacity / 2, 100));
            std::unique_ptr<T[]> heap(new T[size_t(grown)]);
            std::memcpy(heap.get(), m_data, sizeof(T) * size_t(m_capacity));
            m_heap = std::move(heap);
            m_data = m_heap.get();
            m_capacity = grown;
        }
        return m_data;
    }
    T* Data() { return m_data; }
    int Capacity() const { return m_capacity; }
    bool OnHeap() const { return m_data != m_inline; }

private:
    T m_inline[N];
    T* m_data = m_inline;
    int m_capacity = N;
    std::unique_ptr<T[]> m_heap;
};
