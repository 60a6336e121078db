/*
 * Builds one set of substitution tables, keeps it for the whole program and hands out references
 * into it. Every accessor goes through Tables(), which returns the published set or, if first-use
 * building was requested, builds it under the lock. Build() parses the lists, drops unknown names,
 * constructs the tables and then lets ExtendWithAccents widen two of them from the accent rings.
 * One of the two build functions must run before any accessor, and references obtained from the
 * accessors end with DestroySubstitutionTables.
 */
#include "lumen/VidOvide/results/StandardSubstitutions.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

// The tables sit in one object so that a single pointer publishes them together; no reader can
// meet a half-built set.
struct CTables {
    std::unique_ptr<CSubstitutionTable> standard, hebrew, structural, text;
    std::vector<int> strokes;
};

// The owner, touched only with g_buildLock held. Readers without the lock use g_ready, which
// points to the same object but owns nothing.
std::unique_ptr<CTables> g_tables;
std::atomic<const CTables*> g_ready{nullptr};
// The module's start-up asked for the tables: their first reader builds them.
std::atomic<bool> g_onFirstUse{false};
// Held while Build() runs, and not recursive, so nothing that Build() calls may use the accessors
// of this file.
std::mutex g_buildLock;

std::unique_ptr<CTables> Build();

const CTables& Tables() {
    // The acquire load pairs with the release store made after building, so a reader that sees the
    // pointer also sees the finished contents.
    if (const CTables* tables = g_ready.load(std::memory_order_acquire)) return *tables;
    std::lock_guard<std::mutex> lock(g_buildLock);
    // Checked again under the lock: another thread may have built the tables while this one
    // waited.
    if (!g_tables) {
        if (!g_onFirstUse.load(std::memory_order_acquire)) MRW_INTERNAL_ERROR();
        // The tables live as long as the module, whatever manager the reader made current.
        Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
        // If Build() throws, the assignment never happens: g_tables and g_ready stay null, and the
        // next reader starts afresh.
        g_tables = Build();
        g_ready.store(g_tables.get(), std::memory_order_release);
    }
    return *g_tables;
}

// The other members of g's ring in ring order. A ring that does not come back to g within the
// table is an internal error.
std::vector<int> RingOthers(const CGridAccentTable& accents, int g) {
    // A ring 3 -> 8 -> 5 -> 3 gives {8, 5} for g = 3. A grapheme whose next is itself gives an
    // empty list, as does an id outside the table.
    std::vector<int> others;
    if (g < 0 || g >= accents.Size()) return others;
    for (int x = accents[g].next; x != g; x = accents[x].next) {
        // The test runs before the loop step reads accents[x], so a bad link is never followed.
        // The size limit ends a walk caught in a cycle that does not contain g.
        if (x < 0 || x >= accents.Size() || static_cast<int>(others.size()) >= accents.Size())
            MRW_INTERNAL_ERROR();
        others.push_back(x);
    }
    return others;
}

}  // namespace

int AccentClass(const CGridAccentTable& accents, int grapheme) {
    if (grapheme < 0 || grapheme >= accents.Size()) return 0;
    // A nonzero kind that is neither above nor below falls through to 3. The accent extension
    // compares sides for classes 1 and 2 only.
    int kind = accents[grapheme].kind;
    if (kind == 0) return 0;
    if (IsAccentAbove(kind)) return 1;
    if (IsAccentBelow(kind)) return 2;
    return 3;
}

void AddByStrokeRule(CSubstitutionTable& table, const std::vector<int>& strokes, int a, int b,
                     int cost, uint32_t flags) {
    auto member = [&](int g) { return std::find(strokes.begin(), strokes.end(), g) != strokes.end(); };
    // Since a is tested first, only its side is widened. The two must not both be members: the
    // loop would reach m == b, and Add refuses a source equal to its target.
    if (member(a)) {
        for (int m : strokes) table.Add(m, b, cost, flags);
    } else if (member(b)) {
        for (int m : strokes) table.Add(a, m, cost, flags);
    } else {
        table.Add(a, b, cost, flags);
    }
}

void ExtendWithAccents(CSubstitutionTable& standard, CSubstitutionTable& structural,
                       const std::vector<int>& strokes, const CGridAccentTable& accents) {
    // Both tables arrive finalized, and Add accepts entries only on an open table.
    standard.Reopen();
    structural.Reopen();

    // Substitutions between unaccented graphemes carry over to their accented forms.
    std::vector<CSubstitution> present(standard.Entries().begin(), standard.Entries().end());
    // Walks the copy because Add may reallocate the storage behind Entries(), and so that entries
    // added here are not extended in turn.
    for (const CSubstitution& s : present) {
        if (s.source == s.target) MRW_INTERNAL_ERROR();
        // AccentClass also answers 0 beyond the accent table, so the source needs its own range
        // test. A target beyond it has an empty ring and adds nothing.
        if (s.source >= accents.Size() || AccentClass(accents, s.source) != 0 ||
            AccentClass(accents, s.target) != 0)
            continue;
        std::vector<int> targets = RingOthers(accents, s.target);
        for (int x : RingOthers(accents, s.source)) {
            int cx = AccentClass(accents, x);
            if (cx != 1 && cx != 2) continue;
            // For C to G, a C with a mark above is related to each G with a mark above, and to
            // none with a mark below.
            for (int y : targets)
                if (AccentClass(accents, y) == cx) standard.Add(x, y, 0, 0);
        }
    }

    // The members of each ring are related among themselves.
    int end = std::min(accents.Size(), CSubstitutionTable::IndexSize);
    for (int g = 0; g < end; ++g) {
        if (!IsDefinedGrapheme(g)) continue;
        int cg = AccentClass(accents, g);
        for (int x : RingOthers(accents, g)) {
            int cx = AccentClass(accents, x);
            // Each pair of ring members is met twice, once from either end, so each branch adds
            // only the direction g to x. Marks on opposite sides match no branch.
            if (cg == cx && (cg == 1 || cg == 2)) {
                standard.Add(g, x, 0, 0);
            } else if (cg == 0) {
                // Only the direction from the plain letter to the form with a mark below is
                // structural; the reverse enters the standard table alone.
                if (cx == 2) AddByStrokeRule(structural, strokes, g, x, -2, 0x4);
                AddByStrokeRule(standard, strokes, g, x, 0, 0);
            } else if (cx == 0) {
                AddByStrokeRule(standard, strokes, g, x, 0, 0);
            }
        }
    }

    structural.Finalize();
    // Merges what the steps added twice. An earlier entry of cost -3 and flags 0 gives way to an
    // added one of cost 0 and flags 0, since the larger cost stays.
    standard.Finalize();
}

namespace {

std::unique_ptr<CTables> Build() {
    auto tables = std::make_unique<CTables>();
    // The lists are our data, checked by its tests; a name the catalog lacks costs only its
    // own substitutions here.
    auto groups = [](char list) {
        // Only unknown names are forgiven. A malformed row or number still throws from the parser
        // and ends the build.
        auto rows = ParseGroupList(SubstitutionListText(list), list);
        DropUnresolved(rows, list);
        return rows;
    };
    auto pairs = [](char list) {
        auto rows = ParsePairList(SubstitutionListText(list), list);
        DropUnresolved(rows, list);
        return rows;
    };
    auto a = groups('A');
    auto b = pairs('B');
    auto c = pairs('C');
    auto d = pairs('D');
    auto f = pairs('F');
    auto g = groups('G');
    tables->standard = std::make_unique<CSubstitutionTable>(a, b, c);
    // Shares lists A and B with the standard table but does not get the accent extension below.
    tables->hebrew = std::make_unique<CSubstitutionTable>(a, b, d);
    tables->structural = std::make_unique<CSubstitutionTable>(f);
    tables->text = std::make_unique<CSubstitutionTable>(g);
    tables->strokes = GraphemeListFromString("| I 1 l");
    ExtendWithAccents(*tables->standard, *tables->structural, tables->strokes, GetAccentTable());
    return tables;
}

}  // namespace

void BuildSubstitutionTables() {
    std::lock_guard<std::mutex> lock(g_buildLock);
    // Also fails when a first reader has already built the tables. Unlike Tables(), this path
    // leaves the current memory manager as it is.
    if (g_tables) MRW_INTERNAL_ERROR();
    g_tables = Build();
    g_ready.store(g_tables.get(), std::memory_order_release);
}

void BuildSubstitutionTablesOnFirstUse() { g_onFirstUse.store(true, std::memory_order_release); }

void DestroySubstitutionTables() noexcept {
    std::lock_guard<std::mutex> lock(g_buildLock);
    // With the flag cleared, a late reader gets an internal error instead of building the tables
    // anew.
    g_onFirstUse.store(false, std::memory_order_release);
    // Withdrawn before the tables are freed, so that no new reader picks up the old pointer.
    // Readers still holding references must be finished by now.
    g_ready.store(nullptr, std::memory_order_release);
    g_tables.reset();
}

bool SubstitutionTablesBuilt() noexcept {
    // True after a first-use request even while nothing is built yet, because an accessor may then
    // be called.
    return g_ready.load(std::memory_order_acquire) != nullptr ||
           g_onFirstUse.load(std::memory_order_acquire);
}

const CSubstitutionTable& StandardSubstitutions() { return *Tables().standard; }
const CSubstitutionTable& HebrewStandardSubstitutions() { return *Tables().hebrew; }
const CSubstitutionTable& StructuralSubstitutions() { return *Tables().structural; }
const CSubstitutionTable& TextSubstitutions() { return *Tables().text; }
const std::vector<int>& VerticalStrokeGroup() { return Tables().strokes; }

const CSubstitutionTable& StandardSubstitutionTable(int selector) {
    if (selector != 0 && selector != 1) MRW_INTERNAL_ERROR();
    return selector == 0 ? StandardSubstitutions() : HebrewStandardSubstitutions();
}
