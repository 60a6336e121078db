// Character pair sets and the module's two sets.
#include "lumen/Context/CharacterPairSet.h"

#include <atomic>
#include <mutex>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Lumen {

namespace {

std::mutex g_lock;
bool g_enabled = false;  // under g_lock
std::atomic<const CCharacterPairSet*> g_penalized{nullptr};
std::atomic<const CCharacterPairSet*> g_numberPunctuation{nullptr};

// The set of the constant name, built by its first reader while the sets are enabled.
const CCharacterPairSet* PairSet(std::atomic<const CCharacterPairSet*>& set, const char* name) {
    if (const CCharacterPairSet* built = set.load(std::memory_order_acquire)) return built;
    std::lock_guard<std::mutex> lock(g_lock);
    if (const CCharacterPairSet* built = set.load(std::memory_order_relaxed)) return built;
    if (!g_enabled) return nullptr;
    Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
    const CCharacterPairSet* made = new CCharacterPairSet(&ModuleConstants().Get<CCharacterPairs>(name));
    set.store(made, std::memory_order_release);
    return made;
}

}  // namespace

const CCharacterPairSet* PenalizedCharacterPairs() {
    return PairSet(g_penalized, "PenalizedCharacterPairs");
}

const CCharacterPairSet* NumberPunctuationPairs() {
    return PairSet(g_numberPunctuation, "NumberPunctuationPairs");
}

CCharacterPairSet::CCharacterPairSet(const CCharacterPairs* table) {
    MRW_ASSERT(table != nullptr);
    for (const auto& [first, second] : *table) m_keys.insert(Key(first, second));
}

bool CCharacterPairSet::HasAnyPair(const char16_t* left, const char16_t* right) const {
    MRW_ASSERT(left != nullptr && right != nullptr);
    for (const char16_t* a = left; *a; ++a)
        for (const char16_t* b = right; *b; ++b)
            if (Has(*a, *b)) return true;
    return false;
}

bool CCharacterPairSet::HasAllPairs(const char16_t* left, const char16_t* right) const {
    MRW_ASSERT(left != nullptr && right != nullptr);
    for (const char16_t* a = left; *a; ++a)
        for (const char16_t* b = right; *b; ++b)
            if (!Has(*a, *b)) return false;
    return true;
}

void CreateCharacterPairSets() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_enabled = true;
}

void DestroyCharacterPairSets() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_enabled = false;
    delete g_penalized.exchange(nullptr);
    delete g_numberPunctuation.exchange(nullptr);
}

}  // namespace Lumen
