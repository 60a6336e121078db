// A heap of size-classed blocks in chunks, released as a whole.
#include "platform/Marrow/HeapManager.h"

#include <cstdlib>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace Mrw {

// Precedes every block. link is the owning heap while the block is in use, the next free
// block of its class while it is free.
struct alignas(MemoryAlignment) CHeapManager::CBlockHeader {
    void* link;
    std::uint32_t sizeClass;
    std::uint32_t tag;
};

// A block with a chunk of its own, listed so that Destroy finds it.
struct alignas(MemoryAlignment) CHeapManager::CLargeBlock {
    CLargeBlock* prev;
    CLargeBlock* next;
    std::size_t bytes;
    CBlockHeader header;  // last: the block follows
};

struct alignas(MemoryAlignment) CHeapManager::CChunk {
    CChunk* next;
    std::size_t bytes;
};

namespace {

constexpr std::uint32_t TagInUse = 0x48656170;  // "Heap"
constexpr std::uint32_t TagFree = 0x46726565;   // "Free"
constexpr std::uint32_t LargeClass = 0xFFFFFFFF;

constexpr std::size_t ChunkBytes = 65536;
constexpr int StepClasses = 15;  // 32 to 256 bytes in steps of 16, header included
constexpr std::size_t LargestClassBytes = 8192;

// Bytes of a block of a class, header included: 32, 48, ... 256, then 512 to 8192.
constexpr std::size_t ClassBytes(int sizeClass) {
    return sizeClass < StepClasses ? 32 + 16 * static_cast<std::size_t>(sizeClass)
                                   : std::size_t{512} << (sizeClass - StepClasses);
}

// The smallest class that holds bytes (at most LargestClassBytes).
int ClassOf(std::size_t bytes) {
    if (bytes <= 256) return bytes <= 32 ? 0 : static_cast<int>((bytes - 32 + 15) / 16);
    int sizeClass = StepClasses;
    while (ClassBytes(sizeClass) < bytes) ++sizeClass;
    return sizeClass;
}

}  // namespace

CHeapManager::CHeapManager() noexcept = default;

CHeapManager::~CHeapManager() {
    Destroy();
}

void CHeapManager::Create() noexcept {
    Destroy();
}

void CHeapManager::Destroy() noexcept {
    while (m_chunks != nullptr) {
        CChunk* next = m_chunks->next;
        UnpoisonMemory(m_chunks, m_chunks->bytes);
        std::free(m_chunks);
        m_chunks = next;
    }
    while (m_large != nullptr) {
        CLargeBlock* next = m_large->next;
        UnpoisonMemory(m_large, m_large->bytes);
        std::free(m_large);
        m_large = next;
    }
    m_top = m_end = nullptr;
    for (CBlockHeader*& head : m_free) head = nullptr;
    m_reserved = 0;
}

void* CHeapManager::Allocate(std::size_t size) {
    static_assert(sizeof(CBlockHeader) == MemoryAlignment);
    static_assert(ClassBytes(ClassCount - 1) == LargestClassBytes);
    static_assert(sizeof(CChunk) % MemoryAlignment == 0 &&
                  sizeof(CLargeBlock) % MemoryAlignment == 0);
    if (size > LargestClassBytes - sizeof(CBlockHeader)) return AllocateLarge(size);
    std::size_t payload = size < 16 ? 16 : (size + 15) & ~std::size_t{15};
    int sizeClass = ClassOf(payload + sizeof(CBlockHeader));
    CBlockHeader* header = m_free[sizeClass];
    if (header != nullptr) {
        m_free[sizeClass] = static_cast<CBlockHeader*>(header->link);
    } else {
        header = static_cast<CBlockHeader*>(Carve(sizeClass));
    }
    header->link = this;
    header->sizeClass = static_cast<std::uint32_t>(sizeClass);
    header->tag = TagInUse;
    void* block = header + 1;
    UnpoisonMemory(block, size);
    return block;
}

void* CHeapManager::Carve(int sizeClass) {
    std::size_t bytes = ClassBytes(sizeClass);
    if (static_cast<std::size_t>(m_end - m_top) < bytes) {
        auto* chunk = static_cast<CChunk*>(std::malloc(ChunkBytes));
        if (chunk == nullptr) ThrowMemoryException();
        chunk->next = m_chunks;
        chunk->bytes = ChunkBytes;
        m_chunks = chunk;
        m_reserved += ChunkBytes;
        m_top = reinterpret_cast<char*>(chunk + 1);
        m_end = reinterpret_cast<char*>(chunk) + ChunkBytes;
        PoisonMemory(m_top, static_cast<std::size_t>(m_end - m_top));
    }
    char* header = m_top;
    m_top += bytes;
    UnpoisonMemory(header, sizeof(CBlockHeader));
    return header;
}

void* CHeapManager::AllocateLarge(std::size_t size) {
    if (size > MaxBlockBytes - sizeof(CLargeBlock)) ThrowMemoryException();
    std::size_t bytes = sizeof(CLargeBlock) + size;
    auto* large = static_cast<CLargeBlock*>(std::malloc(bytes));
    if (large == nullptr) ThrowMemoryException();
    large->prev = nullptr;
    large->next = m_large;
    large->bytes = bytes;
    if (m_large != nullptr) m_large->prev = large;
    m_large = large;
    m_reserved += bytes;
    large->header.link = this;
    large->header.sizeClass = LargeClass;
    large->header.tag = TagInUse;
    return &large->header + 1;
}

void CHeapManager::Free(void* block) noexcept {
    if (block == nullptr) return;
    CBlockHeader* header = static_cast<CBlockHeader*>(block) - 1;
    bool large = header->sizeClass == LargeClass;
    if (header->tag != TagInUse || header->link != this ||
        (!large && header->sizeClass >= static_cast<std::uint32_t>(ClassCount))) {
        try {
            Warning(CUnicodeString(u"A block that is not in use in this heap was freed; ignored."));
        } catch (...) {  // no memory for the text: the refusal stands without it
        }
        return;
    }
    if (large) {
        auto* owner = reinterpret_cast<CLargeBlock*>(reinterpret_cast<char*>(header) -
                                                     offsetof(CLargeBlock, header));
        if (owner->prev != nullptr)
            owner->prev->next = owner->next;
        else
            m_large = owner->next;
        if (owner->next != nullptr) owner->next->prev = owner->prev;
        m_reserved -= owner->bytes;
        std::free(owner);
        return;
    }
    header->tag = TagFree;
    header->link = m_free[header->sizeClass];
    m_free[header->sizeClass] = header;
    PoisonMemory(block, ClassBytes(static_cast<int>(header->sizeClass)) - sizeof(CBlockHeader));
}

}  // namespace Mrw
