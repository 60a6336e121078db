// Memory managers: the current manager and its switches, heaps, stacks and block pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Marrow/BlockManager.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/HeapManager.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/StackManager.h"
#include "platform/Marrow/TestWarnings.h"

using namespace Mrw;

namespace {

// A manager over malloc that counts what it is asked.
class CCountingManager : public IMemoryManager {
public:
    void* Allocate(std::size_t size) override {
        // Counted before the call, so a request that throws counts too. The memory comes from the
        // runtime heap, but blocks of the helpers carry this manager's address in their prefix and
        // so come back to Free below.
        ++allocations;
        return GetDefaultMemoryManager()->Allocate(size);
    }
    void Free(void* block) noexcept override {
        // Null gives nothing back, so it does not count.
        if (block != nullptr) ++frees;
        GetDefaultMemoryManager()->Free(block);
    }
    int allocations = 0;
    int frees = 0;
};

struct CSessionObject : CAllocatedOn<CurrentManager> {
    int value[5] = {1, 2, 3, 4, 5};
};
struct CLastingObject : CAllocatedOn<RuntimeHeap> {
    char text[40] = "outlives the request";
};

bool Aligned(const void* p, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Sizes around every boundary of the managers: size classes, the largest class, the block
// size of a small stack.
const std::size_t kSizes[] = {0,    1,    7,    8,    15,    16,    17,   31,   100,
                              239,  240,  241,  255,  256,   257,   1000, 4096, 8175,
                              8176, 8177, 8192, 9000, 10000, 65536, 70000};

}  // namespace

TEST(MemoryManager, SwitcherRestoresOnEveryPath) {
    IMemoryManager* base = GetCurrentMemoryManager();
    EXPECT_EQ(base, GetDefaultMemoryManager());
    CCountingManager a, b;
    {
        CMemoryManagerSwitcher toA(&a);
        EXPECT_EQ(GetCurrentMemoryManager(), &a);
        try {
            // The throw below destroys the two inner switchers in reverse order before the handler
            // runs: toDefault puts b back, then toB puts a back.
            CMemoryManagerSwitcher toB(&b);
            EXPECT_EQ(GetCurrentMemoryManager(), &b);
            CMemoryManagerSwitcher toDefault;  // null: the runtime heap
            EXPECT_EQ(GetCurrentMemoryManager(), GetDefaultMemoryManager());
            throw std::runtime_error("leaves both scopes");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(GetCurrentMemoryManager(), &a);
        // The current manager belongs to the thread.
        IMemoryManager* seen = nullptr;
        // The new thread starts with no manager chosen, although a is current here. The join comes
        // before seen is read, so the two threads never touch it at once.
        std::thread([&] { seen = GetCurrentMemoryManager(); }).join();
        EXPECT_EQ(seen, GetDefaultMemoryManager());
    }
    EXPECT_EQ(GetCurrentMemoryManager(), base);
}

TEST(MemoryManager, FreeGoesToTheManagerThatServedTheBlock) {
    CCountingManager a, b;
    void* block;
    CSessionObject* object;
    CLastingObject* lasting;
    CSessionObject* array;
    {
        CMemoryManagerSwitcher toA(&a);
        block = Allocate(24);
        object = new CSessionObject;
        array = new CSessionObject[3];
        lasting = new CLastingObject;  // never on the current manager
    }
    // The plain block, the single object and the array, which is one request for its three
    // elements. The lasting object went to the runtime heap.
    EXPECT_EQ(a.allocations, 3);
    CMemoryManagerSwitcher toB(&b);
    // Growing keeps the block with its manager.
    block = Reallocate(block, 5000);
    // The manager in the prefix is a, not the runtime heap, so Reallocate takes the copying path:
    // a fourth allocation from a, then the first free of the old block.
    EXPECT_EQ(a.allocations, 4);
    Free(block);
    delete object;
    delete[] array;
    EXPECT_STREQ(lasting->text, "outlives the request");
    delete lasting;
    // One free inside Reallocate, then the block, the object and the array. Nothing went to b,
    // though it was current for all of them.
    EXPECT_EQ(a.frees, 4);
    EXPECT_EQ(b.allocations + b.frees, 0);
    Free(nullptr);
}

TEST(MemoryManager, ReallocateKeepsTheContents) {
    CHeapManager heap;
    // Far smaller than the 3000 bytes asked for below, so the stack must also serve a request
    // beyond its block size.
    CStackManager stack(256);
    // Both paths of Reallocate are taken: the runtime heap resizes through realloc, while the
    // other two allocate afresh and copy.
    for (IMemoryManager* manager : {GetDefaultMemoryManager(), static_cast<IMemoryManager*>(&heap),
                                    static_cast<IMemoryManager*>(&stack)}) {
        CMemoryManagerSwitcher current(manager);
        // A null block makes this a plain allocation from the current manager.
        auto* p = static_cast<unsigned char*>(Reallocate(nullptr, 10));
        for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i + 1);
        p = static_cast<unsigned char*>(Reallocate(p, 3000));
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], i + 1);
        p = static_cast<unsigned char*>(Reallocate(p, 4));
        // After shrinking, only the first 4 bytes belong to the block, so no more are compared.
        for (int i = 0; i < 4; ++i) ASSERT_EQ(p[i], i + 1);
        Free(p);
    }
}

TEST(MemoryManager, EveryBlockIsAlignedAndDistinct) {
    CHeapManager heap;
    CStackManager stack(4096);
    for (IMemoryManager* manager : {GetDefaultMemoryManager(), static_cast<IMemoryManager*>(&heap),
                                    static_cast<IMemoryManager*>(&stack)}) {
        struct CBlock {
            char* p;
            std::size_t size;
            // Tells which Free the block needs: one from the helper has a prefix in front of it,
            // one straight from the manager has none.
            bool viaHelper;
            bool operator<(const CBlock& other) const { return p < other.p; }
        };
        std::vector<CBlock> blocks;
        for (bool viaHelper : {false, true}) {
            CMemoryManagerSwitcher current(manager);
            for (std::size_t size : kSizes) {
                void* p = viaHelper ? Allocate(size) : manager->Allocate(size);
                ASSERT_TRUE(Aligned(p, alignof(std::max_align_t))) << size;
                // Writing the whole request lets the sanitizer build catch a block shorter than
                // asked. The 50 blocks of a manager stay in use together, so overlaps can show.
                std::memset(p, 0xA5, size);
                // An empty block counts as one byte, so two blocks at the same address fail the
                // comparison below even if both were asked for with size 0.
                blocks.push_back({static_cast<char*>(p), size == 0 ? 1 : size, viaHelper});
            }
        }
        // Sorted by address, each block needs comparing with its neighbour only.
        std::sort(blocks.begin(), blocks.end());
        for (std::size_t i = 1; i < blocks.size(); ++i)
            ASSERT_LE(blocks[i - 1].p + blocks[i - 1].size, blocks[i].p);
        for (const CBlock& block : blocks) {
            if (block.viaHelper)
                Free(block.p);
            else
                manager->Free(block.p);
        }
    }
}

TEST(MemoryManager, OverflowingSizesThrowTheMemoryException) {
    CHeapManager heap;
    CStackManager stack;
    // With a 16-byte prefix the first three wrap when it is added (SIZE_MAX - 15 becomes 0), while
    // SIZE_MAX - 16 just does not. The last is the first size beyond the largest pointer
    // difference, and wraps nowhere.
    const std::size_t huge[] = {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - 15, SIZE_MAX - 16,
                                static_cast<std::size_t>(PTRDIFF_MAX) + 1};
    for (std::size_t size : huge) {
        for (IMemoryManager* manager :
             {GetDefaultMemoryManager(), static_cast<IMemoryManager*>(&heap),
              static_cast<IMemoryManager*>(&stack)}) {
            EXPECT_THROW(manager->Allocate(size), CMemoryException) << size;
            EXPECT_THROW(AllocateFrom(manager, size), CMemoryException) << size;
        }
    }
    void* p = Allocate(8);
    // Eight bytes take in the terminating zero, so the string can be compared after the failed
    // resize.
    std::memcpy(p, "1234567", 8);
    // Refused by the size check, before the prefix is read or the block touched.
    EXPECT_THROW(Reallocate(p, SIZE_MAX), CMemoryException);
    EXPECT_STREQ(static_cast<char*>(p), "1234567");
    Free(p);
    EXPECT_THROW(CStackManager(SIZE_MAX), CMemoryException);
    // Each size could be written down, but four blocks of it overflow the page. The next line
    // needs no multiplication: SIZE_MAX already wraps when rounded up to a stride.
    EXPECT_THROW(CBlockManager(SIZE_MAX / 2, 4), CMemoryException);
    EXPECT_THROW(CBlockManager(SIZE_MAX, 1), CMemoryException);
    // A size or count of zero is a mistake of the caller and not a lack of memory, hence the other
    // exception type.
    EXPECT_THROW(CBlockManager(0, 16), CInternalError);
    EXPECT_THROW(CBlockManager(16, 0), CInternalError);
    EXPECT_THROW(CStackManager(0), CInternalError);
#ifndef MRW_ADDRESS_SANITIZER
    // Sizes that do not wrap but cannot be had (the sanitizer's allocator would stop the
    // process instead of answering null).
    EXPECT_THROW(heap.Allocate(std::size_t{1} << 52), CMemoryException);
    // This size is below MaxBlockBytes, so it passes the check in AllocateFrom and fails only when
    // malloc answers null.
    EXPECT_THROW(Allocate(std::size_t{1} << 52), CMemoryException);
    EXPECT_THROW(stack.Allocate(std::size_t{1} << 52), CMemoryException);
#endif
}

TEST(HeapManager, FreedBlocksAreReusedSoTheHeapStaysBounded) {
    CHeapManager heap;
    // One round holds a block of each size at once and then frees them in the order they were
    // taken.
    auto round = [&] {
        std::vector<void*> blocks;
        for (std::size_t size : kSizes) blocks.push_back(heap.Allocate(size));
        for (void* p : blocks) heap.Free(p);
    };
    void* kept = heap.Allocate(1000);  // a block in use throughout
    round();
    // Measured after the first round, which may still add chunks; the 500 rounds after it must be
    // served from what that one left.
    std::size_t steady = heap.ReservedBytes();
    EXPECT_GT(steady, 0u);
    for (int i = 0; i < 500; ++i) round();
    EXPECT_EQ(heap.ReservedBytes(), steady);
    heap.Free(kept);
    // Last freed, first reused, within a size class.
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(40);
    heap.Free(a);
    heap.Free(b);
    // b was freed last and so comes first. The requests for 33, 40 and 48 bytes have to share a
    // size class for this to hold.
    EXPECT_EQ(heap.Allocate(33), b);
    EXPECT_EQ(heap.Allocate(48), a);
    // Blocks with chunks of their own go back at once.
    std::size_t before = heap.ReservedBytes();
    void* large = heap.Allocate(100000);
    // At least the request, since the chunk may also hold the manager's own bookkeeping; after the
    // free the figure must return exactly.
    EXPECT_GE(heap.ReservedBytes(), before + 100000);
    heap.Free(large);
    EXPECT_EQ(heap.ReservedBytes(), before);
}

TEST(HeapManager, DestroyReleasesWhatIsStillInUse) {
    // The leak checker of the sanitizer build fails this test if anything stays behind.
    CHeapManager heap;
    // Three ways to end a life with blocks still in use: Destroy, Create on a heap that is not
    // empty, and the destructor. The second and third lives also show that the heap serves again
    // after the first two.
    for (int life = 0; life < 3; ++life) {
        CMemoryManagerSwitcher current(&heap);
        for (int i = 0; i < 1000; ++i) {
            auto* object = new CSessionObject;  // never deleted
            ASSERT_EQ(object->value[4], 5);
            // Sizes from 0 to 36963 bytes, so both shared chunks and large blocks are left behind.
            Allocate(static_cast<std::size_t>(i) * 37);
        }
        Allocate(200000);
        EXPECT_GT(heap.ReservedBytes(), 0u);
        if (life == 0)
            heap.Destroy();
        else if (life == 1)
            heap.Create();
        else
            break;  // the destructor
        // Not reached in the last life: the break leaves the loop while the heap is still full.
        // The switcher ends with the loop body, so the heap is no longer current when it is
        // destroyed.
        EXPECT_EQ(heap.ReservedBytes(), 0u);
    }
}

TEST(HeapManager, RefusesBlocksItDoesNotHoldInUse) {
    // Gathers the warnings raised below. Free is noexcept, so a refusal shows as a warning instead
    // of an exception.
    CWarnings warnings;
    CHeapManager heap, other;
    void* p = heap.Allocate(64);
    void* q = heap.Allocate(64);
    heap.Free(p);
    heap.Free(p);   // a second free
    other.Free(q);  // another heap's block
    void* large = heap.Allocate(50000);
    other.Free(large);
    // The second free of p, then q and the large block offered to the wrong heap.
    EXPECT_EQ(warnings.texts.size(), 3u);
    // The free list is intact: one block back, then fresh ones.
    EXPECT_EQ(heap.Allocate(64), p);
    // Had the second free put p on the list again, this request would be given p as well while the
    // first still holds it.
    EXPECT_NE(heap.Allocate(64), p);
    // The refusals left q and the large block with their own heap, which takes them back now.
    heap.Free(q);
    heap.Free(large);
}

TEST(StackManager, ReleasesBackToMarks) {
    CStackManager stack(1024);
    void* a = stack.Allocate(100);
    CStackManager::CMark mark = stack.Mark();
    // The 100 bytes are rounded up to a multiple of 16, that is 112.
    EXPECT_EQ(stack.AllocatedSize(), 112u);
    void* b = stack.Allocate(200);
    stack.Allocate(1000);  // a second block
    stack.Allocate(5000);  // a block of its own
    stack.Allocate(10);
    stack.ReleaseToMark(mark);
    EXPECT_EQ(stack.AllocatedSize(), 112u);
    // The same address as before shows that the top went back to just after a, in the first block,
    // and that the three later blocks are gone.
    EXPECT_EQ(stack.Allocate(200), b);
    // a lies below the mark and is still in use; the sanitizer build would report this write if
    // the release had poisoned too much.
    std::memset(a, 1, 100);
    // A mark above the top is refused and changes nothing.
    CStackManager::CMark high = stack.Mark();
    stack.ReleaseToMark(mark);
    EXPECT_THROW(stack.ReleaseToMark(high), CInternalError);
    EXPECT_EQ(stack.AllocatedSize(), 112u);
    {
        // Its mark stands at 112 while FreeAll takes the stack down to 0. Passing that mark to
        // ReleaseToMark would throw, as just shown, so the marker must notice and keep still.
        CStackMarker marker(stack);
        stack.Allocate(3000);
        stack.FreeAll();  // released below the marker: its end does nothing
    }
    EXPECT_EQ(stack.AllocatedSize(), 0u);
    EXPECT_EQ(stack.Allocate(100), a);
    try {
        CStackMarker marker(stack);
        stack.Allocate(700);
        // Does not fit beside the 112 and 704 bytes already in the 1024-byte block, so unwinding
        // has to release across a block boundary.
        stack.Allocate(900);
        throw std::runtime_error("ends the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(stack.AllocatedSize(), 112u);
    CStackManager empty;
    // A stack that has served nothing still gives a mark that can be released to.
    empty.ReleaseToMark(empty.Mark());
    empty.FreeAll();
    EXPECT_EQ(empty.AllocatedSize(), 0u);
}

TEST(StackManager, EmptiedStackReusesItsBlocks) {
    CStackManager stack(4096);
    auto fill = [&] {
        std::vector<void*> blocks;
        // Sizes from 300 to 690, together 19800 bytes, which is more than four blocks of 4096 can
        // hold.
        for (int i = 0; i < 40; ++i) blocks.push_back(stack.Allocate(300 + 10 * i));
        return blocks;
    };
    std::vector<void*> first = fill();
    stack.Free(first[3]);  // does nothing
    stack.FreeAll();
    EXPECT_EQ(stack.AllocatedSize(), 0u);
    // The same 40 addresses in the same order: the blocks are kept and refilled in their old
    // sequence, not taken anew.
    EXPECT_EQ(fill(), first);
    // Mrw::Free on a stack block is harmless too.
    CMemoryManagerSwitcher current(&stack);
    // Free reads the prefix and passes the block on to the stack, whose own Free does nothing.
    Free(Allocate(10));
}

TEST(BlockManager, ReusesFreedBlocksLastFirstAndCutsNewPages) {
    struct CCase {
        std::size_t blockSize, stride, alignment;
    };
    // The stride is the block size rounded up to a multiple of 8, so 20 becomes 24. Where it is
    // also a multiple of 16 the blocks are aligned to 16, as for 12; with a stride of 24 or 72
    // only 8 can be promised.
    const CCase cases[] = {{4, 8, 8},    {8, 8, 8},   {12, 16, 16}, {16, 16, 16}, {20, 24, 8},
                           {64, 64, 16}, {68, 72, 8}, {72, 72, 8},  {152, 152, 8}};
    for (const CCase& c : cases) {
        CBlockManager pool(c.blockSize, 3);
        EXPECT_EQ(pool.Stride(), c.stride);
        // Ordered by address for the overlap check, while the vector keeps the order of
        // allocation.
        std::set<char*> seen;
        std::vector<char*> blocks;
        // With three blocks to a page, ten blocks need 3 + 3 + 3 + 1.
        for (int i = 0; i < 10; ++i) {  // four pages
            auto* p = static_cast<char*>(pool.Allocate());
            ASSERT_TRUE(Aligned(p, c.alignment)) << c.blockSize;
            std::memset(p, i, c.blockSize);
            ASSERT_TRUE(seen.insert(p).second);
            blocks.push_back(p);
        }
        for (char* p : seen) {  // no two overlap
            auto next = seen.upper_bound(p);
            if (next != seen.end()) {
                ASSERT_GE(*next - p, static_cast<std::ptrdiff_t>(c.stride));
            }
        }
        // Each block was filled with its own number, so a neighbour writing into it would show in
        // its last byte.
        for (int i = 0; i < 10; ++i) ASSERT_EQ(blocks[i][c.blockSize - 1], i);
        pool.Free(blocks[2]);
        pool.Free(blocks[7]);
        // Block 7 was freed after block 2 and so comes back first.
        EXPECT_EQ(pool.Allocate(), blocks[7]);
        EXPECT_EQ(pool.Allocate(), blocks[2]);
        pool.Free(nullptr);
        pool.Reset();  // every page at once; the sanitizer build checks none is left
        void* again = pool.Allocate();
        EXPECT_NE(again, nullptr);
    }
}

TEST(BlockManager, SharedThroughItsCriticalSection) {
    // Declared before the pool, which keeps its address, so it is destroyed after it.
    CCriticalSection section;
    CBlockManager pool(24, 64, &section);
    auto work = [&](int id) {
        std::vector<int*> mine;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) {
                auto* p = static_cast<int*>(pool.Allocate());
                p[0] = id;
                // The sixth int is the last of the 24 bytes, so both ends of the block are
                // checked.
                p[5] = i;
                mine.push_back(p);
            }
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if (mine[i][0] != id || mine[i][5] != static_cast<int>(i))
                    throw std::logic_error("shared");
            }
            // Giving the blocks back after each round makes the threads pass the same blocks among
            // themselves. Up to 200 are in use at once, more than three pages of 64, so new pages
            // are cut under contention too.
            for (int* p : mine) pool.Free(p);
            mine.clear();
        }
    };
    std::vector<std::thread> threads;
    // One int for each thread, written by that thread alone, so no lock is needed. Elements of
    // vector<bool> could share a byte and would race.
    std::vector<int> failed(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            try {
                work(t);
            } catch (const std::logic_error&) {
                // An exception leaving a thread's function would end the process, so the failure
                // is noted here and checked after the joins.
                failed[t] = 1;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, std::vector<int>(4, 0));
}

#ifdef MRW_ADDRESS_SANITIZER
// Memory an arena took back is poisoned, so the sanitizer reports a use after free inside it.
TEST(MemoryManagerDeathTest, UseAfterFreeInsideAnArenaIsReported) {
    // Runs the test program afresh for each death statement instead of continuing in a forked
    // copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The volatile access keeps the compiler from dropping a read whose result nobody uses.
    auto read = [](void* p, std::size_t offset) { return static_cast<volatile char*>(p)[offset]; };
    EXPECT_DEATH(
        {
            CHeapManager heap;
            void* p = heap.Allocate(64);
            heap.Free(p);
            read(p, 8);
        },
        "use-after-poison");
    // Byte 20 is the first past the request, so the unused tail of the block has to be poisoned as
    // well.
    EXPECT_DEATH(
        {
            CHeapManager heap;
            read(heap.Allocate(20), 20);  // past the end of the request
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            CStackManager stack;
            CStackManager::CMark mark = stack.Mark();
            void* p = stack.Allocate(100);
            stack.ReleaseToMark(mark);
            read(p, 0);
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            CBlockManager pool(40, 16);
            void* p = pool.Allocate();
            pool.Free(p);
            read(p, 0);
        },
        "use-after-poison");
    // Destroy gives the chunks back to the ordinary heap, so the sanitizer reports its own kind of
    // error here and not poisoned memory.
    EXPECT_DEATH(
        {
            CHeapManager heap;
            void* p = heap.Allocate(64);
            heap.Destroy();
            read(p, 0);
        },
        "heap-use-after-free");
}
#endif
