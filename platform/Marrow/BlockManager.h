// Fixed-size blocks cut from pages, for small objects made in great numbers.
#pragma once

#include <cstddef>

#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/MemoryManager.h"

namespace Mrw {

// Serves blocks of one size. A freed block goes to a free list and is reused first (last
// freed, first reused); otherwise blocks are cut from the newest page, and a page of
// blocksPerPage blocks is taken from the runtime heap when it is used up. Reset and the
// destructor free every page at once, whatever blocks are still in use.
//
// Blocks lie at a stride of blockSize rounded up to a multiple of 8 (at least 8), and are
// aligned to the largest power of two that divides the stride, up to MemoryAlignment: a pool
// whose block size is sizeof(T) suits objects of T.
//
// Thread safety: with a critical section, every operation holds it, and the pool may be
// shared by threads; without one, it is used by one thread at a time. The section is not
// owned and must outlive the pool.
class __attribute__((visibility("default"))) CBlockManager {
public:
    // A zero block size or page length is an internal error; a page too large to address
    // throws CMemoryException.
    CBlockManager(std::size_t blockSize, std::size_t blocksPerPage,
                  CCriticalSection* section = nullptr);
    ~CBlockManager();
    CBlockManager(const CBlockManager&) = delete;
    CBlockManager& operator=(const CBlockManager&) = delete;

    // A block of BlockSize() bytes. Throws CMemoryException when a page cannot be had.
    void* Allocate();
    // Gives back a block this pool served; null is ignored.
    void Free(void* block) noexcept;
    // Frees every page; the pool stays usable and starts empty.
    void Reset() noexcept;

    std::size_t BlockSize() const noexcept { return m_blockSize; }
    std::size_t Stride() const noexcept { return m_stride; }
    std::size_t BlocksPerPage() const noexcept { return m_blocksPerPage; }

private:
    struct CPage;
    struct CFreeBlock {
        CFreeBlock* next;
    };

    void allocPage();
    void FreePages() noexcept;

    std::size_t m_blockSize;
    std::size_t m_stride;
    std::size_t m_blocksPerPage;
    std::size_t m_pageBytes;
    CCriticalSection* m_section;
    CPage* m_pages = nullptr;  // newest first
    std::size_t m_cut = 0;     // blocks cut from the newest page
    CFreeBlock* m_free = nullptr;
};

}  // namespace Mrw
