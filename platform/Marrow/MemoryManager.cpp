// The runtime heap, the per-thread current manager and the allocation helpers.
#include "platform/Marrow/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace {

// Precedes every block of Allocate and AllocateFrom: who served it and how much was asked.
struct alignas(MemoryAlignment) CBlockPrefix {
    IMemoryManager* manager;
    std::size_t size;
};
// One alignment unit exactly, so the bytes after the prefix are aligned just as the prefix itself
// is.
static_assert(sizeof(CBlockPrefix) == MemoryAlignment);

class CRuntimeHeap final : public IMemoryManager {
public:
    void* Allocate(std::size_t size) override {
        static_assert(alignof(std::max_align_t) <= MemoryAlignment);
        if (size > MaxBlockBytes) ThrowMemoryException();
        // malloc may answer null for zero bytes, which the next line would take for a failure, so
        // one byte is asked for instead.
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr) ThrowMemoryException();
        return block;
    }
    void Free(void* block) noexcept override { std::free(block); }

    // Resizes in place where malloc can; answers null when memory cannot be had.
    void* Resize(void* block, std::size_t size) noexcept { return std::realloc(block, size); }
};

CRuntimeHeap& RuntimeHeapInstance() noexcept {
    // Never destroyed: static objects of other libraries may free blocks at exit.
    static CRuntimeHeap* heap = new CRuntimeHeap;
    return *heap;
}

thread_local IMemoryManager* t_current = nullptr;

CBlockPrefix* PrefixOf(void* block) noexcept {
    return reinterpret_cast<CBlockPrefix*>(static_cast<char*>(block) - sizeof(CBlockPrefix));
}

}  // namespace

IMemoryManager::~IMemoryManager() = default;

IMemoryManager* GetDefaultMemoryManager() noexcept {
    return &RuntimeHeapInstance();
}

IMemoryManager* GetCurrentMemoryManager() noexcept {
    return t_current != nullptr ? t_current : GetDefaultMemoryManager();
}

IMemoryManager* SetCurrentMemoryManager(IMemoryManager* manager) noexcept {
    // The effective manager, so a thread that never chose one answers the runtime heap, not null.
    IMemoryManager* previous = GetCurrentMemoryManager();
    t_current = manager;
    return previous;
}

void* Allocate(std::size_t size) {
    return AllocateFrom(GetCurrentMemoryManager(), size);
}

void* AllocateFrom(IMemoryManager* manager, std::size_t size) {
    if (manager == nullptr) manager = GetDefaultMemoryManager();
    // Checked before the prefix is added, so the sum cannot wrap: SIZE_MAX - 15 plus a prefix of
    // 16 would come to 0. A request for 24 bytes asks the manager for 40 and answers the address
    // 16 bytes in.
    if (size > MaxBlockBytes) ThrowMemoryException();
    auto* prefix = static_cast<CBlockPrefix*>(manager->Allocate(sizeof(CBlockPrefix) + size));
    prefix->manager = manager;
    prefix->size = size;
    return prefix + 1;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    // Works only for blocks of the helpers; one taken straight from a manager's Allocate has no
    // prefix to step back to.
    CBlockPrefix* prefix = PrefixOf(block);
    prefix->manager->Free(prefix);
}

void* Reallocate(void* block, std::size_t size) {
    if (block == nullptr) return Allocate(size);
    if (size > MaxBlockBytes) ThrowMemoryException();
    CBlockPrefix* prefix = PrefixOf(block);
    IMemoryManager* manager = prefix->manager;
    if (manager == &RuntimeHeapInstance()) {
        // The prefix moves along with the contents, so only its size needs renewing. A failed
        // realloc leaves the old block as it was.
        void* moved = RuntimeHeapInstance().Resize(prefix, sizeof(CBlockPrefix) + size);
        if (moved == nullptr) ThrowMemoryException();
        prefix = static_cast<CBlockPrefix*>(moved);
        prefix->size = size;
        return prefix + 1;
    }
    // Served before the old block is given up, so a throw here leaves that block intact.
    void* fresh = AllocateFrom(manager, size);
    std::memcpy(fresh, block, prefix->size < size ? prefix->size : size);
    Free(block);
    return fresh;
}

}  // namespace Mrw
