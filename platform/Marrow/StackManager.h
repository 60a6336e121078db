// Scratch memory released as a whole or back to a mark.
#pragma once

#include <cstddef>

#include "platform/Marrow/MemoryManager.h"

namespace Mrw {

// Hands out memory from blocks of a fixed size in the order asked, like a stack. Single
// blocks are never given back one by one (Free does nothing); memory returns when the stack
// is released back to a mark or emptied with FreeAll. Emptied blocks are kept for reuse, so
// a stack that is emptied before each use stops taking memory once it has grown. A request
// larger than the block size gets a block of its own, released with the memory above the
// mark that covers it. The destructor releases every block; pointers into the stack are
// dangling after the release that covers them.
//
// Used by one thread at a time.
class __attribute__((visibility("default"))) CStackManager : public IMemoryManager {
public:
    // A position of the stack, taken by Mark.
    struct CMark {
        std::size_t block = 0;  // 1 for the first block in use; 0 for an empty stack
        std::size_t top = 0;    // bytes used in that block
        std::size_t allocated = 0;
    };

    // blockSize: the bytes each block holds; 0 is an internal error.
    explicit CStackManager(std::size_t blockSize = 65536);
    ~CStackManager() override;
    CStackManager(const CStackManager&) = delete;
    CStackManager& operator=(const CStackManager&) = delete;

    void* Allocate(std::size_t size) override;
    void Free(void*) noexcept override {}

    CMark Mark() const noexcept;
    // Releases everything allocated since mark was taken. A mark above the current top (the
    // stack was already released below it) is an internal error and changes nothing.
    void ReleaseToMark(const CMark& mark);
    // Releases everything; the top and the allocated size become 0.
    void FreeAll() noexcept;

    // Bytes handed out since the stack was empty, each request rounded up to MemoryAlignment.
    std::size_t AllocatedSize() const noexcept { return m_allocated; }
    std::size_t BlockSize() const noexcept { return m_blockSize; }

private:
    friend class CStackMarker;
    struct CBlock;

    bool IsAboveTop(const CMark& mark) const noexcept;
    void Release(const CMark& mark) noexcept;
    CBlock* NewBlock(std::size_t capacity, bool oversize);

    std::size_t m_blockSize;
    CBlock* m_head = nullptr;     // blocks in stack order; those after m_current are spare
    CBlock* m_current = nullptr;  // the block being filled; null for an empty stack
    std::size_t m_top = 0;
    std::size_t m_allocated = 0;
};

// Marks a stack manager and releases it back to the mark when the scope ends, on every path.
// Nothing happens at the end when the stack was already released below the mark.
class CStackMarker {
public:
    explicit CStackMarker(CStackManager& stack) noexcept : m_stack(stack), m_mark(stack.Mark()) {}
    ~CStackMarker() {
        if (!m_stack.IsAboveTop(m_mark)) m_stack.Release(m_mark);
    }
    CStackMarker(const CStackMarker&) = delete;
    CStackMarker& operator=(const CStackMarker&) = delete;

private:
    CStackManager& m_stack;
    CStackManager::CMark m_mark;
};

}  // namespace Mrw
