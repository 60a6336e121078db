// Scratch memory in blocks, released back to marks.
#include "platform/Marrow/StackManager.h"

#include <cstdint>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

namespace Mrw {

// Serves requests by moving an offset, m_top, through a doubly linked list of malloc'ed blocks.
// Blocks up to m_current are in use and numbered from 1; those after it are spare and have the
// regular size, because Release frees oversize ones. Allocate moves to a spare block or links in a
// new one when the current block lacks room. Mark records a position, and Release walks back to
// it, so marks must be released from the top down. The header lies directly before its block's
// bytes, and its alignment carries over to them.
struct alignas(MemoryAlignment) CStackManager::CBlock {
    CBlock* next;
    CBlock* prev;
    std::size_t capacity;
    std::size_t index;  // position in the stack while in use, counted from 1
    bool oversize;

    char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
};

CStackManager::CStackManager(std::size_t blockSize) : m_blockSize(blockSize) {
    MRW_ASSERT(blockSize > 0);
    if (blockSize > MaxBlockBytes) ThrowMemoryException();
    // Rounds up to a multiple of the alignment: if that were 16, 100 would become 112. Every
    // capacity is then such a multiple, as is m_top.
    m_blockSize = (blockSize + MemoryAlignment - 1) & ~(MemoryAlignment - 1);
}

CStackManager::~CStackManager() {
    while (m_head != nullptr) {
        CBlock* next = m_head->next;
        UnpoisonMemory(m_head, sizeof(CBlock) + m_head->capacity);
        std::free(m_head);
        m_head = next;
    }
}

CStackManager::CBlock* CStackManager::NewBlock(std::size_t capacity, bool oversize) {
    auto* block = static_cast<CBlock*>(std::malloc(sizeof(CBlock) + capacity));
    if (block == nullptr) ThrowMemoryException();
    block->next = block->prev = nullptr;
    block->capacity = capacity;
    block->index = 0;
    block->oversize = oversize;
    PoisonMemory(block->Data(), capacity);
    return block;
}

void* CStackManager::Allocate(std::size_t size) {
    static_assert(sizeof(CBlock) % MemoryAlignment == 0);
    if (size > MaxBlockBytes) ThrowMemoryException();
    std::size_t rounded =
        size == 0 ? MemoryAlignment : (size + MemoryAlignment - 1) & ~(MemoryAlignment - 1);
    // m_top does not exceed the capacity, so the subtraction cannot wrap. When the request does
    // not fit, the tail of the current block stays unused.
    if (m_current == nullptr || m_current->capacity - m_top < rounded) {
        CBlock* next = m_current != nullptr ? m_current->next : m_head;
        if (rounded > m_blockSize || next == nullptr) {
            // A new block goes right after the current one, before the spare blocks.
            CBlock* block =
                rounded > m_blockSize ? NewBlock(rounded, true) : NewBlock(m_blockSize, false);
            block->prev = m_current;
            block->next = next;
            if (next != nullptr) next->prev = block;
            if (m_current != nullptr)
                m_current->next = block;
            else
                m_head = block;
            next = block;
        }
        // A reused block still holds the index of its earlier use, so it is numbered afresh.
        next->index = m_current != nullptr ? m_current->index + 1 : 1;
        m_current = next;
        m_top = 0;
    }
    char* p = m_current->Data() + m_top;
    m_top += rounded;
    m_allocated += rounded;
    // Only the requested bytes are opened; the rounding stays poisoned. A request of 0 still uses
    // one alignment unit, so it gets an address of its own.
    UnpoisonMemory(p, size);
    return p;
}

CStackManager::CMark CStackManager::Mark() const noexcept {
    return CMark{m_current != nullptr ? m_current->index : 0, m_top, m_allocated};
}

bool CStackManager::IsAboveTop(const CMark& mark) const noexcept {
    std::size_t index = m_current != nullptr ? m_current->index : 0;
    if (mark.block > index || mark.allocated > m_allocated) return true;
    if (mark.block == index) return mark.top > m_top;
    // The block at mark.block is below the current one; a mark must fit inside it.
    const CBlock* block = m_current;
    while (block != nullptr && block->index > mark.block) block = block->prev;
    return block != nullptr && mark.top > block->capacity;
}

void CStackManager::ReleaseToMark(const CMark& mark) {
    if (IsAboveTop(mark)) MRW_INTERNAL_ERROR();
    Release(mark);
}

void CStackManager::FreeAll() noexcept {
    Release(CMark{});
}

// Does not check the mark: ReleaseToMark and CStackMarker call IsAboveTop first, and FreeAll
// passes the zero mark, which leaves no target.
void CStackManager::Release(const CMark& mark) noexcept {
    CBlock* target = m_current;
    while (target != nullptr && target->index > mark.block) target = target->prev;
    // Blocks above the target become spare; blocks of one oversize request are freed.
    CBlock* stop = m_current != nullptr ? m_current->next : m_head;
    CBlock* block = target != nullptr ? target->next : m_head;
    // With blocks 1, 2 (oversize) and 3 in use, 4 spare and a mark in block 1, block 2 is freed
    // and 3 becomes the first spare, ahead of 4.
    while (block != stop) {
        CBlock* next = block->next;
        if (block->oversize) {
            if (block->prev != nullptr)
                block->prev->next = next;
            else
                m_head = next;
            if (next != nullptr) next->prev = block->prev;
            UnpoisonMemory(block, sizeof(CBlock) + block->capacity);
            std::free(block);
        } else {
            PoisonMemory(block->Data(), block->capacity);
        }
        block = next;
    }
    // Without a target the stack is empty and the top must be 0.
    std::size_t top = target != nullptr ? mark.top : 0;
    if (target != nullptr) PoisonMemory(target->Data() + top, target->capacity - top);
    m_current = target;
    m_top = top;
    m_allocated = mark.allocated;
}

}  // namespace Mrw
