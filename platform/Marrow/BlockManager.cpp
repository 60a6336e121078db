// Fixed-size blocks cut from pages, with a free list.
#include "platform/Marrow/BlockManager.h"

#include <cstdint>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

namespace Mrw {

// The alignment makes the header's size a multiple of MemoryAlignment, so the first block, which
// starts right behind the header, is as well aligned as the page itself.
struct alignas(MemoryAlignment) CBlockManager::CPage {
    CPage* next;

    char* Blocks() noexcept { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Holds the section, if there is one, for a scope.
class CLockIfAny {
public:
    explicit CLockIfAny(CCriticalSection* section) : m_section(section) {
        if (m_section != nullptr) m_section->Lock();
    }
    ~CLockIfAny() {
        if (m_section != nullptr) m_section->Unlock();
    }
    CLockIfAny(const CLockIfAny&) = delete;
    CLockIfAny& operator=(const CLockIfAny&) = delete;

private:
    CCriticalSection* m_section;
};

}  // namespace

CBlockManager::CBlockManager(std::size_t blockSize, std::size_t blocksPerPage,
                             CCriticalSection* section)
    : m_blockSize(blockSize),
      m_stride(0),
      m_blocksPerPage(blocksPerPage),
      m_pageBytes(0),
      m_section(section) {
    MRW_ASSERT(blockSize > 0 && blocksPerPage > 0);
    if (blockSize > MaxBlockBytes) ThrowMemoryException();
    // A block must have room for a free-list link while it is free. A size of 20 gives (20 + 7) &
    // ~7 = 24, and 3 gives sizeof(CFreeBlock).
    m_stride =
        blockSize < sizeof(CFreeBlock) ? sizeof(CFreeBlock) : (blockSize + 7) & ~std::size_t{7};
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing,
    // so the product below is known to fit.
    if (blocksPerPage > (MaxBlockBytes - sizeof(CPage)) / m_stride) ThrowMemoryException();
    m_pageBytes = sizeof(CPage) + m_stride * blocksPerPage;
}

CBlockManager::~CBlockManager() {
    FreePages();
}

// Takes no lock: Reset holds the section around it, and the destructor calls it without one.
void CBlockManager::FreePages() noexcept {
    while (m_pages != nullptr) {
        CPage* next = m_pages->next;
        UnpoisonMemory(m_pages, m_pageBytes);
        std::free(m_pages);
        m_pages = next;
    }
    // The free list points into the pages just freed, so it has to go with them.
    m_cut = 0;
    m_free = nullptr;
}

void CBlockManager::allocPage() {
    auto* page = static_cast<CPage*>(std::malloc(m_pageBytes));
    if (page == nullptr) ThrowMemoryException();
    page->next = m_pages;
    m_pages = page;
    m_cut = 0;
    PoisonMemory(page->Blocks(), m_stride * m_blocksPerPage);
}

void* CBlockManager::Allocate() {
    CLockIfAny lock(m_section);
    char* block;
    if (m_free != nullptr) {
        block = reinterpret_cast<char*>(m_free);
        UnpoisonMemory(block, sizeof(CFreeBlock));
        m_free = m_free->next;
        // Closes the whole stride again, so that opening m_blockSize bytes below leaves the
        // padding poisoned: 4 bytes for size 20 at stride 24.
        PoisonMemory(block, m_stride);
    } else {
        // An empty pool has m_cut at 0, which does not look used up, hence the separate test for
        // null.
        if (m_pages == nullptr || m_cut == m_blocksPerPage) allocPage();
        block = m_pages->Blocks() + m_cut * m_stride;
        ++m_cut;
    }
    UnpoisonMemory(block, m_blockSize);
    return block;
}

void CBlockManager::Free(void* block) noexcept {
    if (block == nullptr) return;
    CLockIfAny lock(m_section);
    UnpoisonMemory(block, sizeof(CFreeBlock));
    auto* freed = static_cast<CFreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
    PoisonMemory(block, m_stride);
}

void CBlockManager::Reset() noexcept {
    CLockIfAny lock(m_section);
    FreePages();
}

}  // namespace Mrw
