// A heap whose destruction releases everything it served.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Marrow/MemoryManager.h"

namespace Mrw {

// Serves blocks from chunks of 64 KiB that it takes from the runtime heap; blocks above
// 8 KiB get chunks of their own. Freed blocks go to a free list of their size class and are
// reused first, so a long session that frees what it no longer needs does not grow without
// bound. Destroy, Create and the destructor release every chunk at once, whatever blocks are
// still in use; pointers into the heap are dangling afterwards.
//
// Freeing a block that is not in use in this heap (a second free, another heap's block) is
// refused and reported as a warning, leaving the heap intact.
//
// Used by one thread at a time.
class __attribute__((visibility("default"))) CHeapManager : public IMemoryManager {
public:
    CHeapManager() noexcept;
    ~CHeapManager() override;
    CHeapManager(const CHeapManager&) = delete;
    CHeapManager& operator=(const CHeapManager&) = delete;

    // Starts a fresh heap, releasing whatever the heap held. A constructed heap is ready for
    // use without it.
    void Create() noexcept;
    // Releases every block at once; the heap stays usable and starts empty.
    void Destroy() noexcept;

    void* Allocate(std::size_t size) override;
    void Free(void* block) noexcept override;

    // Bytes taken from the runtime heap and not yet released.
    std::size_t ReservedBytes() const noexcept { return m_reserved; }

private:
    struct CBlockHeader;
    struct CLargeBlock;
    struct CChunk;

    static constexpr int ClassCount = 20;

    void* AllocateLarge(std::size_t size);
    void* Carve(int sizeClass);

    CChunk* m_chunks = nullptr;      // newest first
    CLargeBlock* m_large = nullptr;  // blocks with chunks of their own
    char* m_top = nullptr;           // free space of the newest chunk
    char* m_end = nullptr;
    CBlockHeader* m_free[ClassCount] = {};
    std::size_t m_reserved = 0;
};

}  // namespace Mrw
