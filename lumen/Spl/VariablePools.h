// The pools of the program variables: one a variable class, each with pages of 64 KiB and a
// free list reused last freed first, built by a start-up step and destroyed at exit.
//
// Each pool has its own lock, a spin lock held only for the few instructions of one
// allocation or release: uncontended it costs one atomic exchange and no system call, and
// nothing else is ever locked while it is held. Under contention a waiter spins on a plain
// read and yields its time slice now and then.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/BlockManager.h"

namespace Spl {

class CPoolLock {
public:
    void lock() noexcept {
        while (m_held.exchange(true, std::memory_order_acquire)) {
            for (int spins = 0; m_held.load(std::memory_order_relaxed); ++spins) {
                if (spins < 64)
                    __builtin_ia32_pause();
                else
                    std::this_thread::yield();
            }
        }
    }
    void unlock() noexcept { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

class CVariablePool {
public:
    static constexpr std::size_t kPageBytes = 65536;

    constexpr CVariablePool() noexcept = default;
    CVariablePool(const CVariablePool&) = delete;
    CVariablePool& operator=(const CVariablePool&) = delete;

    // Building twice is an internal error.
    void Build(std::size_t blockSize);
    // Frees every page, whatever blocks are still in use.
    void Destroy() noexcept {
        m_blocksPtr = nullptr;
        m_inUse = 0;
        m_blocks.Destroy();
    }
    bool IsBuilt() const noexcept { return m_blocks.IsBuilt(); }

    // A block of the pool's size; a pool not built is an internal error, and a page that
    // cannot be had throws CMemoryException.
    void* Allocate() {
        Mrw::CBlockManager& blocks = m_blocks.Get();
        m_lock.lock();
        void* block;
        try {
            block = blocks.Allocate();
            ++m_inUse;
        } catch (...) {
            m_lock.unlock();
            throw;
        }
        m_lock.unlock();
        return block;
    }
    // Gives back a block of this pool.
    void Free(void* block) noexcept {
        Mrw::CBlockManager& blocks = *m_blocksPtr;
        m_lock.lock();
        blocks.Free(block);
        --m_inUse;
        m_lock.unlock();
    }
    // Blocks handed out and not given back (read without the lock: for tests and checks).
    std::size_t GetBlocksInUse() const noexcept { return m_inUse; }

private:
    CPoolLock m_lock;
    CStaticObject<Mrw::CBlockManager> m_blocks;
    Mrw::CBlockManager* m_blocksPtr = nullptr;
    std::size_t m_inUse = 0;
};

// The pools, one a variable class, indexed by the class's pool number
// (SVariableTraits<T>::kPool in InterpreterVariable.h).
inline constexpr int kVariablePoolCount = 23;
extern CVariablePool variablePools[kVariablePoolCount];

// The start-up step and its exit; programs that do not run the start-up table (tests,
// benchmarks) call them themselves. Building twice is an internal error.
void BuildSplVariablePools();
void DestroySplVariablePools() noexcept;

}  // namespace Spl
