// The pools of the program variables: one a variable class, each serving blocks of one size
// cut from pages of 64 KiB, with a free list reused last freed first. The pools are built by
// a start-up step and their pages freed at exit, whatever blocks are still out.
//
// Each pool has its own lock, a spin lock held only for the few instructions of one
// allocation or release: uncontended it costs one atomic exchange and no system call, and
// nothing else is ever locked while it is held (a new page is taken under it, from malloc).
// Under contention a waiter spins on a plain read and yields its time slice now and then.
// While the process has a single thread (the C library's own flag, which turns false before
// a second thread starts and stays false), no other thread can contend, and the exchange is
// skipped, as the C library's allocator and shared pointers do.
// Freed blocks are poisoned in the sanitizer build, so a use after release is found.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include <sys/single_threaded.h>

#include "platform/Marrow/MemoryManager.h"

namespace Spl {

class CPoolLock {
public:
    // Whether the lock was taken; hand the answer to unlock.
    bool lock() noexcept {
        if (__libc_single_threaded) return false;
        while (m_held.exchange(true, std::memory_order_acquire)) {
            for (int spins = 0; m_held.load(std::memory_order_relaxed); ++spins) {
                if (spins < 64)
                    __builtin_ia32_pause();
                else
                    std::this_thread::yield();
            }
        }
        return true;
    }
    void unlock(bool taken) noexcept {
        if (taken) m_held.store(false, std::memory_order_release);
    }

private:
    std::atomic<bool> m_held{false};
};

class CVariablePool {
public:
    static constexpr std::size_t kPageBytes = 65536;

    constexpr CVariablePool() noexcept = default;
    CVariablePool(const CVariablePool&) = delete;
    CVariablePool& operator=(const CVariablePool&) = delete;

    // Blocks of blockSize bytes (1 to 4096), 8-byte aligned. Building twice is an internal
    // error. Build and Destroy run while no variable is being made or released.
    void Build(std::size_t blockSize);
    void Destroy() noexcept;
    bool IsBuilt() const noexcept { return m_stride != 0; }

    // A block of the pool's size; a pool not built is an internal error, and a page that
    // cannot be had throws CMemoryException.
    void* Allocate() {
        const bool taken = m_lock.lock();
        if (CFreeBlock* block = m_free) [[likely]] {
            Mrw::UnpoisonMemory(block, sizeof(CFreeBlock));
            m_free = block->next;
            ++m_inUse;
            Mrw::UnpoisonMemory(block, m_blockSize);
            m_lock.unlock(taken);
            return block;
        }
        return CutAndUnlock(taken);
    }
    // Gives back a block of this pool.
    void Free(void* block) noexcept {
        auto* freed = static_cast<CFreeBlock*>(block);
        const bool taken = m_lock.lock();
        freed->next = m_free;
        m_free = freed;
        --m_inUse;
        Mrw::PoisonMemory(block, m_stride);
        m_lock.unlock(taken);
    }
    // Blocks handed out and not given back (read without the lock: for tests and checks).
    std::size_t GetBlocksInUse() const noexcept { return m_inUse; }

private:
    struct CFreeBlock {
        CFreeBlock* next;
    };
    struct alignas(16) CPage {
        CPage* next;
    };

    // Called with the lock held (taken: as lock answered); releases it on every way out.
    void* CutAndUnlock(bool taken);

    CPoolLock m_lock;
    CFreeBlock* m_free = nullptr;
    CPage* m_pages = nullptr;  // newest first
    std::size_t m_cut = 0;     // blocks cut from the newest page
    std::size_t m_blocksPerPage = 0;
    std::size_t m_blockSize = 0;
    std::size_t m_stride = 0;  // 0 while not built
    std::size_t m_inUse = 0;
};

// The pools, one a variable class, indexed by the class's place in the class list
// (InterpreterVariable.h).
inline constexpr int kVariablePoolCount = 23;
extern CVariablePool variablePools[kVariablePoolCount];

// The start-up step and its exit. Building twice is an internal error.
void BuildSplVariablePools();
void DestroySplVariablePools() noexcept;

}  // namespace Spl
