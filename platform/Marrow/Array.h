// Growable arrays of values: CArray on the heap, CFastArray with room for a fixed number of
// elements inside the object, and CPointerArray of plain pointers.
//
// Counts and indexes are int. An index outside the array is an internal error; memory that
// cannot be had, including a size beyond the int range, raises CMemoryException. Growth is by
// the library's rule: to the old capacity plus the larger of the shortfall and
// max(capacity / 2, step), where step is the inline room of a CFastArray and 8 for a CArray.
// Shrinking never releases memory; FreeBuffer does. Not thread-safe.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace ArrayDetail {

// A block for count elements of the given size; CMemoryException when the product overflows
// or memory is short. All array blocks pass through these two, so that where they come from
// is decided in one place.
void* AllocateBlock(int count, std::size_t elementSize);
void FreeBlock(void* block) noexcept;
// The capacity after growing from capacity to hold at least needed elements (needed >
// capacity), never above the int range.
int GrownCapacity(int capacity, int needed, int step) noexcept;

}  // namespace ArrayDetail

// An array of values of T. Elements are kept contiguous, so pointers into the array and
// iterators stay valid until the array grows. T must be movable; a move that throws during
// growth leaves the array as it was when T can be copied.
template <class T>
class CArray {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    CArray() noexcept = default;
    CArray(const CArray& other) : CArray() { CopyFrom(other); }
    // Takes the elements of other, which is left empty (see MoveTo).
    CArray(CArray&& other) : CArray() { MoveTo(other); }
    CArray& operator=(const CArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    CArray& operator=(CArray&& other) {
        MoveTo(other);
        return *this;
    }
    ~CArray() { FreeBuffer(); }

    int GetSize() const noexcept { return m_size; }
    int GetCapacity() const noexcept { return m_capacity; }
    bool IsEmpty() const noexcept { return m_size == 0; }
    // The first element; null while a CArray has never held memory.
    T* GetBuffer() noexcept { return m_data; }
    const T* GetBuffer() const noexcept { return m_data; }

    T& operator[](int index) {
        CheckIndex(index);
        return m_data[index];
    }
    const T& operator[](int index) const {
        CheckIndex(index);
        return m_data[index];
    }

    // Appends value; answers its index. value may be an element of this array.
    int Add(T value) {
        ReserveOneMore();
        ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
        return m_size++;
    }
    // Puts value at index (0..GetSize()), moving the later elements up by one.
    void InsertAt(int index, T value) {
        if (index < 0 || index > m_size) MRW_INTERNAL_ERROR();
        ReserveOneMore();
        if (index == m_size) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
        } else {
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(m_data[m_size - 1]));
            std::move_backward(m_data + index, m_data + m_size - 1, m_data + m_size);
            m_data[index] = std::move(value);
        }
        ++m_size;
    }
    // Removes count elements from index; the range must lie inside the array.
    void RemoveAt(int index, int count = 1) {
        if (index < 0 || count < 0 || index > m_size || count > m_size - index)
            MRW_INTERNAL_ERROR();
        std::move(m_data + index + count, m_data + m_size, m_data + index);
        std::destroy(m_data + m_size - count, m_data + m_size);
        m_size -= count;
    }
    // Grows with value-initialized elements (zero for numbers and pointers) or drops elements
    // from the end, keeping the memory. A negative size is an internal error.
    void SetSize(int size) {
        if (size < 0) MRW_INTERNAL_ERROR();
        if (size > m_size) {
            Reserve(size);
            std::uninitialized_value_construct(m_data + m_size, m_data + size);
        } else {
            std::destroy(m_data + size, m_data + m_size);
        }
        m_size = size;
    }
    // Makes room for at least capacity elements, exactly that many when it must grow.
    void SetBufferSize(int capacity) {
        if (capacity > m_capacity) Reallocate(capacity);
    }
    // Empties the array and releases its heap block; a CFastArray returns to its inline room.
    void FreeBuffer() noexcept {
        std::destroy(m_data, m_data + m_size);
        m_size = 0;
        if (m_data != m_inline) ArrayDetail::FreeBlock(m_data);
        m_data = m_inline;
        m_capacity = m_inlineCapacity;
    }
    // Replaces the elements of this array by those of source, which ends empty with only its
    // inline room. A heap block of source is taken over whole; elements in source's inline
    // room are moved into this array's buffer. Nothing happens when source is this array.
    void MoveTo(CArray& source) {
        if (&source == this) return;
        if (source.m_data == source.m_inline) {
            SetSize(0);
            Reserve(source.m_size);
            std::uninitialized_move(source.m_data, source.m_data + source.m_size, m_data);
            m_size = source.m_size;
            source.SetSize(0);
        } else {
            FreeBuffer();
            m_data = std::exchange(source.m_data, source.m_inline);
            m_size = std::exchange(source.m_size, 0);
            m_capacity = std::exchange(source.m_capacity, source.m_inlineCapacity);
        }
    }
    // Index of the first element at or after start that equals value, or -1.
    int Find(const T& value, int start = 0) const {
        for (int i = start < 0 ? 0 : start; i < m_size; ++i)
            if (m_data[i] == value) return i;
        return -1;
    }

    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_size); }

protected:
    // For arrays whose first inlineCapacity elements live in storage of the derived object.
    CArray(T* inlineBuffer, int inlineCapacity) noexcept
        : m_data(inlineBuffer), m_capacity(inlineCapacity), m_inline(inlineBuffer),
          m_inlineCapacity(inlineCapacity) {}

private:
    static constexpr int kHeapStep = 8;

    void CheckIndex(int index) const {
        if (index < 0 || index >= m_size) MRW_INTERNAL_ERROR();
    }
    void ReserveOneMore() {
        if (m_size == INT_MAX) ThrowMemoryException();
        Reserve(m_size + 1);
    }
    void Reserve(int needed) {
        if (needed > m_capacity) {
            int step = m_inline != nullptr ? m_inlineCapacity : kHeapStep;
            Reallocate(ArrayDetail::GrownCapacity(m_capacity, needed, step));
        }
    }
    void Reallocate(int capacity) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        T* block = static_cast<T*>(ArrayDetail::AllocateBlock(capacity, sizeof(T)));
        try {
            if constexpr (std::is_nothrow_move_constructible_v<T> ||
                          !std::is_copy_constructible_v<T>) {
                std::uninitialized_move(m_data, m_data + m_size, block);
            } else {
                std::uninitialized_copy(m_data, m_data + m_size, block);
            }
        } catch (...) {
            ArrayDetail::FreeBlock(block);
            throw;
        }
        std::destroy(m_data, m_data + m_size);
        if (m_data != m_inline) ArrayDetail::FreeBlock(m_data);
        m_data = block;
        m_capacity = capacity;
    }
    void CopyFrom(const CArray& other) {
        SetSize(0);
        Reserve(other.m_size);
        std::uninitialized_copy(other.m_data, other.m_data + other.m_size, m_data);
        m_size = other.m_size;
    }

    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    T* m_inline = nullptr;  // storage of a CFastArray; null for a plain CArray
    int m_inlineCapacity = 0;
};

// An array with room for N elements inside the object; it takes a heap block only when it
// must hold more, and returns to the inline room on FreeBuffer or when moved from. Grows by
// max(capacity / 2, N) elements at a time, or more when more are needed.
template <class T, int N>
class CFastArray : public CArray<T> {
    static_assert(N > 0, "the inline room holds at least one element");

public:
    CFastArray() noexcept : CArray<T>(Inline(), N) {}
    CFastArray(const CFastArray& other) : CFastArray() { CArray<T>::operator=(other); }
    CFastArray(CFastArray&& other) : CFastArray() { this->MoveTo(other); }
    CFastArray& operator=(const CFastArray& other) {
        CArray<T>::operator=(other);
        return *this;
    }
    CFastArray& operator=(CFastArray&& other) {
        this->MoveTo(other);
        return *this;
    }
    // Elements in the inline room go while that room still exists.
    ~CFastArray() { this->FreeBuffer(); }

    // Whether the elements lie in the inline room.
    bool IsInline() const noexcept {
        return this->GetBuffer() == reinterpret_cast<const T*>(m_storage);
    }

private:
    T* Inline() noexcept { return reinterpret_cast<T*>(m_storage); }

    alignas(T) unsigned char m_storage[sizeof(T) * N];
};

// An array of plain pointers to T. It does not own what they point to: destroying or
// shrinking the array deletes nothing.
template <class T>
class CPointerArray : public CArray<T*> {};

}  // namespace Mrw
