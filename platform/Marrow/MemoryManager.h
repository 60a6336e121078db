// The memory manager interface, the runtime heap, the per-thread current manager and the
// allocation helpers through which the module's own objects take memory.
//
// Every thread has a current memory manager; a thread that never chose one uses the runtime
// heap (plain malloc and free). Mrw::Allocate and the CAllocatedOn<CurrentManager> base take
// memory from the current manager, and every block remembers the manager that served it, so
// Mrw::Free is right whatever manager is current when it runs. Only the module's own
// allocations go this way: the global operator new and delete are never replaced, so the
// host's memory and the standard containers stay on the ordinary heap.
//
// Managers other than the runtime heap serve one thread at a time (see each class); the
// current manager itself is per thread, so threads never see each other's switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRW_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MRW_ADDRESS_SANITIZER)
#define MRW_ADDRESS_SANITIZER 1
#endif
#ifdef MRW_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace Mrw {

// Every block any manager hands out is aligned to this.
inline constexpr std::size_t MemoryAlignment = alignof(std::max_align_t);
// No manager hands out a block larger than this: no object may exceed the largest pointer
// difference, and the margin leaves room for the managers' own headers.
inline constexpr std::size_t MaxBlockBytes = static_cast<std::size_t>(PTRDIFF_MAX) - 4096;

// A source of memory blocks.
class __attribute__((visibility("default"))) IMemoryManager {
public:
    virtual ~IMemoryManager();
    // A block of at least size bytes (size 0 gives a unique block), aligned to
    // MemoryAlignment. Throws CMemoryException when memory cannot be had, and for a size so
    // large that the manager's bookkeeping would overflow.
    virtual void* Allocate(std::size_t size) = 0;
    // Gives back a block this manager served; null is ignored. Managers that release memory
    // only as a whole (the stack manager) may do nothing here.
    virtual void Free(void* block) noexcept = 0;
};

// The process's default manager: the runtime heap (malloc and free). Thread-safe; lives
// until the process ends, after every static object.
IMemoryManager* GetDefaultMemoryManager() noexcept;

// The calling thread's current manager; the default manager unless one was made current.
IMemoryManager* GetCurrentMemoryManager() noexcept;
// Makes manager (null: the default manager) current on the calling thread and answers the
// one it replaces. Prefer CMemoryManagerSwitcher, which restores on every path.
IMemoryManager* SetCurrentMemoryManager(IMemoryManager* manager) noexcept;

// Makes a manager current for its scope and restores the previous one when it ends, also
// when an exception leaves the scope. The manager is not owned and must outlive the scope.
class CMemoryManagerSwitcher {
public:
    // Null makes the default manager current.
    explicit CMemoryManagerSwitcher(IMemoryManager* manager = nullptr) noexcept
        : m_previous(SetCurrentMemoryManager(manager)) {}
    ~CMemoryManagerSwitcher() { SetCurrentMemoryManager(m_previous); }
    CMemoryManagerSwitcher(const CMemoryManagerSwitcher&) = delete;
    CMemoryManagerSwitcher& operator=(const CMemoryManagerSwitcher&) = delete;

private:
    IMemoryManager* m_previous;
};

// A block of size bytes from the current manager, aligned to MemoryAlignment. Throws
// CMemoryException when memory cannot be had or the size overflows.
void* Allocate(std::size_t size);
// The same from the given manager, whatever is current.
void* AllocateFrom(IMemoryManager* manager, std::size_t size);
// Gives a block of Allocate or AllocateFrom back to the manager that served it, whatever is
// current now; null is ignored. The block must not be freed twice.
void Free(void* block) noexcept;
// Resizes a block of Allocate or AllocateFrom, keeping its first bytes; the new block comes
// from the manager that served the old one, so an object's buffer never moves to a scratch
// manager. Null block: a new block from the current manager. On failure throws
// CMemoryException and the old block stays valid.
void* Reallocate(void* block, std::size_t size);

// Where objects of a class live: on the current manager, or always on the runtime heap
// (objects that must outlive the request that made them, such as exceptions).
struct CurrentManager {};
struct RuntimeHeap {};

// A base that gives a class operator new and delete on the current manager (CurrentManager)
// or on the runtime heap (RuntimeHeap). Delete finds the right manager in either case.
// Over-aligned classes are refused at compile time: the blocks are aligned to
// MemoryAlignment only.
template <class Place>
class CAllocatedOn {
public:
    static void* operator new(std::size_t size) { return AllocateHere(size); }
    static void* operator new[](std::size_t size) { return AllocateHere(size); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void* operator new[](std::size_t, void* place) noexcept { return place; }
    static void* operator new(std::size_t, std::align_val_t) = delete;
    static void* operator new[](std::size_t, std::align_val_t) = delete;
    static void operator delete(void* block) noexcept { Free(block); }
    static void operator delete[](void* block) noexcept { Free(block); }
    static void operator delete(void*, void*) noexcept {}
    static void operator delete[](void*, void*) noexcept {}

private:
    static void* AllocateHere(std::size_t size) {
        if constexpr (std::is_same_v<Place, RuntimeHeap>) {
            return AllocateFrom(GetDefaultMemoryManager(), size);
        } else {
            static_assert(std::is_same_v<Place, CurrentManager>, "CurrentManager or RuntimeHeap");
            return Allocate(size);
        }
    }
};

// Marks memory of an arena as not to be touched (freed or not yet handed out), so that the
// address sanitizer reports any access to it; does nothing in other builds.
inline void PoisonMemory(const void* p, std::size_t size) noexcept {
#ifdef MRW_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}
inline void UnpoisonMemory(const void* p, std::size_t size) noexcept {
#ifdef MRW_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

}  // namespace Mrw
