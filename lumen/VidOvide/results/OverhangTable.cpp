/*
 * Turns a constant list of rows into a table indexed by grapheme id and style, and computes from
 * two rows how far neighbours may overlap. One instance serves the module: it is built either
 * explicitly or by the first reader, if that was asked for beforehand. Building and destroying
 * happen under a lock, while readers normally take only an atomic pointer that is published once
 * the table is complete.
 */
#include "lumen/VidOvide/results/OverhangTable.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

// Name, style: left, right, group.
constexpr COverhangRow kRows[] = {
    {"f", 0, 1, 35, 1, 0},
    {"f", 1, 20, 35, 1, 0},
    {"f2", 0, 20, 20, 1, 0},
    {"f2", 1, 20, 20, 1, 0},
    {"I/", 0, 1, 15, 1, 0},
    {"V", 0, 10, 0, 1, 0},
    {"V", 1, 5, 0, 1, 0},
    {"Y", 0, 10, 0, 1, 0},
    {"Y", 1, 5, 0, 1, 0},
    {"W", 0, 7, 0, 1, 0},
    {"W", 1, 5, 0, 1, 0},
    {"-", 0, -15, 1, 0, 0},
    {"-", 1, -10, 1, 0, 0},
    {"A", 0, 10, 1, 0, 0},
    {"A", 1, 10, 1, 0, 0},
    {"y", 0, 0, 10, 0, 0},
    {"y", 1, 0, 10, 0, 0},
    {"д", 0, 10, 7, 0, 0},
    {"д", 1, 10, 0, 0, 0},
    {"л", 0, 10, 7, 0, 0},
    {"j", 0, 30, 0, 0, 0},
    {"j", 1, 30, 0, 0, 0},
    {"J", 0, 20, 0, 0, 0},
    {"J", 1, 20, 0, 0, 0},
    {"r", 0, 0, 10, 1, 0},
    {"r", 1, 0, 10, 1, 0},
    {"t", 0, 7, 7, 1, 0},
    {"t", 1, 7, 7, 1, 0},
    {"ff", 0, 1, 15, 1, 0},
    {"ff", 1, 15, 15, 1, 0},
    {"fl", 1, 15, 0, 1, 0},
    {"fi", 1, 15, 0, 1, 0},
    {"ffl", 1, 15, 0, 1, 0},
    {"ffi", 1, 15, 0, 1, 0},
    {"fr", 1, 15, 7, 1, 0},
    {"rt", 0, 0, 5, 0, 0},
    {"fr", 0, 0, 8, 0, 0},
    {"ft", 1, 15, 5, 1, 0},
    {"ft", 0, 1, 5, 0, 0},
    {"tf", 0, 5, 20, 1, 0},
    {"tf", 1, 1, 15, 1, 0},
    {"fo", 1, 15, 0, 1, 0},
    {"to", 0, 5, 0, 1, 0},
    {"fe", 1, 15, 0, 1, 0},
    {"fc", 1, 15, 0, 1, 0},
    {"fa1", 1, 15, 0, 1, 0},
    {"(R)", 0, 0, 7, 1, 0},
    {"(R)", 1, 0, 7, 1, 0},
};

// Owns the table and is touched only under g_buildLock; g_ready is the same pointer for readers
// that do not lock.
std::unique_ptr<COverhangTable> g_table;
std::atomic<const COverhangTable*> g_ready{nullptr};
// The module's start-up asked for the table: its first reader builds it.
std::atomic<bool> g_onFirstUse{false};
std::mutex g_buildLock;

}  // namespace

COverhangTable::COverhangTable()
    : m_rows(std::make_unique<COverhangRow[]>(std::size(kRows))),
      m_slots(std::make_unique<CSlot[]>(SlotsCount)) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // The constant rows carry 0 as grapheme, so each is copied before its id is filled in.
        // Slots point into m_rows, which is never reallocated.
        COverhangRow& row = m_rows[i];
        row = kRows[i];
        row.grapheme = GetGraphemeByName(Lumen::ToNameList(row.name).Ptr());
        // Checked before the id is used as an index into the slots.
        if (row.grapheme < 0 || row.grapheme >= SlotsCount) MRW_INTERNAL_ERROR();
        CSlot& slot = m_slots[row.grapheme];
        (row.style == 1 ? slot.style1 : slot.style0) = &row;
    }
}

const COverhangRow* COverhangTable::Find(int grapheme, int style) const noexcept {
    if (grapheme < 0 || grapheme >= SlotsCount) return nullptr;
    const CSlot& slot = m_slots[grapheme];
    // Any style other than 1 reads the style 0 row, matching how the constructor files them.
    return style == 1 ? slot.style1 : slot.style0;
}

int COverhangTable::RowsCount() const noexcept { return static_cast<int>(std::size(kRows)); }

int OverhangOverlap(const COverhangRow& left, int leftWidth, const COverhangRow& right, int rightWidth) {
    // The products are formed in 64 bits, as a percentage times a width could overflow an int.
    long long product = std::max(static_cast<long long>(right.left) * rightWidth,
                                 static_cast<long long>(left.right) * leftWidth);
    // Integer division truncates towards zero, so the half takes the sign of the product: 350
    // gives 400 / 100 = 4, and -150 gives -200 / 100 = -2.
    long long half = product >= 0 ? 50 : -50;
    return static_cast<int>((product + half) / 100);
}

void BuildOverhangTable() {
    std::lock_guard<std::mutex> lock(g_buildLock);
    // A table already built by a first reader counts as well.
    if (g_table) MRW_INTERNAL_ERROR();
    g_table = std::make_unique<COverhangTable>();
    g_ready.store(g_table.get(), std::memory_order_release);
}

void BuildOverhangTableOnFirstUse() { g_onFirstUse.store(true, std::memory_order_release); }

void DestroyOverhangTable() noexcept {
    std::lock_guard<std::mutex> lock(g_buildLock);
    // With this cleared, a later read is an internal error until the table is built or asked for
    // again.
    g_onFirstUse.store(false, std::memory_order_release);
    // Withdrawn before the table is freed, so that no new reader picks up a dead pointer.
    // References handed out earlier end here, so their holders must be finished.
    g_ready.store(nullptr, std::memory_order_release);
    g_table.reset();
}

const COverhangTable& GetOverhangTable() {
    // The acquire pairs with the release store after construction, so a reader that sees the
    // pointer also sees the filled rows.
    if (const COverhangTable* table = g_ready.load(std::memory_order_acquire)) return *table;
    std::lock_guard<std::mutex> lock(g_buildLock);
    // Checked again under the lock, because another thread may have built the table while this one
    // waited.
    if (!g_table) {
        if (!g_onFirstUse.load(std::memory_order_acquire)) MRW_INTERNAL_ERROR();
        // The table lives as long as the module, whatever manager the reader made current.
        Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
        // If construction throws, g_table and g_ready stay empty and the next reader tries again.
        g_table = std::make_unique<COverhangTable>();
        g_ready.store(g_table.get(), std::memory_order_release);
    }
    return *g_table;
}
