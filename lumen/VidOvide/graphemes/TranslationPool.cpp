// The process-wide pool in which every level, geometry, language set and translation is kept
// once, found again by value.
#include "lumen/VidOvide/graphemes/TranslationTable.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumen/VidOvide/graphemes/OldTranslationTable.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/Prime.h"
#include "platform/Marrow/StackManager.h"

namespace {

// Rotating before the xor makes the order of fields count: 1 then 2 gives 32 ^ 2 = 34, while 2
// then 1 gives 64 ^ 1 = 65.
inline std::size_t Mix(std::size_t h, std::size_t field) { return std::rotl(h, 5) ^ field; }

// Serves its set as both hash and equality, one call operator for each. Both look through the
// pointer at the six values, so a caller's temporary level finds the pooled level equal to it.
struct CLevelHash {
    std::size_t operator()(const CGlyphLevel* l) const noexcept {
        std::size_t h = 0;
        for (int32_t v : l->values) h = Mix(h, static_cast<uint32_t>(v));
        return h;
    }
    bool operator()(const CGlyphLevel* a, const CGlyphLevel* b) const noexcept { return *a == *b; }
};
// Hashes and compares the addresses of the levels, not their values. That matches equal geometries
// only when their levels are already pooled, which InternGeometry sees to before it inserts.
struct CGeometryHash {
    std::size_t operator()(const CTranslationGeometry* g) const noexcept {
        std::size_t h = 0;
        for (const CGlyphLevel* l : g->levels) h = Mix(h, reinterpret_cast<std::uintptr_t>(l));
        return h;
    }
    bool operator()(const CTranslationGeometry* a, const CTranslationGeometry* b) const noexcept {
        return std::memcmp(a->levels, b->levels, sizeof a->levels) == 0;
    }
};
// Mixes in the index of each language present, in ascending order, so equal sets hash alike and an
// empty set hashes to 0. Null does not get here: InternLanguageSet answers it first.
struct CLanguagesHash {
    std::size_t operator()(const CLanguageIdSet* s) const noexcept {
        std::size_t h = 0;
        for (int i = 0; i < CLanguageIdSet::Capacity; ++i)
            if (s->Has(i)) h = Mix(h, i);
        return h;
    }
    bool operator()(const CLanguageIdSet* a, const CLanguageIdSet* b) const noexcept { return *a == *b; }
};

}  // namespace

// Translation keys for lookup: the record's fields without a pooled text.
struct CTranslationKey {
    uint16_t flags, mask;
    // Both pointers must already be pooled, because the hash and the comparison use their
    // addresses.
    const CLanguageIdSet* languages;
    const CTranslationGeometry* geometry;
    std::u16string_view text;
};

// Four hash sets of pointers find records by value, and the records themselves lie in one stack.
// Interning goes bottom up: levels before the geometry that points to them, language set and
// geometry before the translation. Each stage can then compare the stage below by address. A
// pooled address stays valid until the pool is deleted.
class CTranslationPool {
public:
    CTranslationPool()
        : stack(65536),
          levels(Mrw::UpperPrimeNumber(30)),
          geometries(Mrw::UpperPrimeNumber(30)),
          languages(Mrw::UpperPrimeNumber(30)),
          translations(Mrw::UpperPrimeNumber(30)) {}

    struct CHash {
        using is_transparent = void;
        // Records and lookup keys both go through this function, since a key must hash exactly
        // like the record it is to find. A field added to the identity of a translation has to be
        // added here, in CTranslationKey and in Same.
        static std::size_t Of(uint16_t flags, uint16_t mask, const void* languages, const void* geometry,
                              std::u16string_view text) noexcept {
            std::size_t h = Mix(Mix(Mix(Mix(0, flags), mask), reinterpret_cast<std::uintptr_t>(languages)),
                                reinterpret_cast<std::uintptr_t>(geometry));
            for (char16_t c : text) h = Mix(h, c);
            return h;
        }
        std::size_t operator()(const CTranslation* t) const noexcept {
            return Of(t->m_flags, t->m_mask, t->m_languages, t->m_geometry, {t->Text(), std::size_t(t->Length())});
        }
        std::size_t operator()(const CTranslationKey& k) const noexcept {
            return Of(k.flags, k.mask, k.languages, k.geometry, k.text);
        }
    };
    // With is_transparent here and in CHash, find accepts a CTranslationKey directly, so a lookup
    // that hits builds no record.
    struct CEqual {
        using is_transparent = void;
        // Views a record as a key without copying its text, which lets the three operators share
        // Same.
        static CTranslationKey Key(const CTranslation* t) {
            return {t->m_flags, t->m_mask, t->m_languages, t->m_geometry, {t->Text(), std::size_t(t->Length())}};
        }
        static bool Same(const CTranslationKey& a, const CTranslationKey& b) {
            return a.flags == b.flags && a.mask == b.mask && a.languages == b.languages &&
                   a.geometry == b.geometry && a.text == b.text;
        }
        bool operator()(const CTranslation* a, const CTranslation* b) const { return Same(Key(a), Key(b)); }
        bool operator()(const CTranslationKey& a, const CTranslation* b) const { return Same(a, Key(b)); }
        bool operator()(const CTranslation* a, const CTranslationKey& b) const { return Same(Key(a), b); }
    };

    // Pooled records are never freed one by one (the stack goes as a whole with the pool), so
    // they are taken from the stack itself, without the block prefix of Mrw::Allocate.
    template <class T>
    T* Make(const T& value) {
        // No destructor is run for what is built here, so T must be a plain value that owns
        // nothing outside its own bytes.
        void* p = stack.Allocate(sizeof(T));
        return new (p) T(value);
    }

    // Lays the text directly behind the record in one allocation. With 8-byte pointers the record
    // takes 24 bytes, so "ab" needs 24 + 3 * 2 = 30, the third unit being the terminator.
    const CTranslation* MakeTranslation(const CTranslationKey& k) {
        void* p = stack.Allocate(sizeof(CTranslation) + (k.text.size() + 1) * sizeof(char16_t));
        // This leaves the fields uninitialised; each of them is assigned below.
        CTranslation* t = new (p) CTranslation;
        t->m_flags = k.flags;
        t->m_mask = k.mask;
        t->m_languages = k.languages;
        t->m_geometry = k.geometry;
        t->m_length = static_cast<int32_t>(k.text.size());
        // The same address that CTranslation::Text() computes, so the two must change together.
        char16_t* text = reinterpret_cast<char16_t*>(t + 1);
        std::copy(k.text.begin(), k.text.end(), text);
        // Text() is also read as a null-terminated string; m_length does not count this unit.
        text[k.text.size()] = 0;
        return t;
    }

    // Declared before the sets, so it is destroyed after them and their pointers stay valid while
    // they go.
    Mrw::CStackManager stack;
    std::unordered_set<const CGlyphLevel*, CLevelHash, CLevelHash> levels;
    std::unordered_set<const CTranslationGeometry*, CGeometryHash, CGeometryHash> geometries;
    std::unordered_set<const CLanguageIdSet*, CLanguagesHash, CLanguagesHash> languages;
    std::unordered_set<const CTranslation*, CHash, CEqual> translations;
    // Null until CreateTranslationPool fills it in.
    const CTranslationGeometry* defaultGeometry = nullptr;
    // The translations of one code unit with the default geometry, TF_Unicode, the ordinary mask
    // and every language, by their code unit: the global table holds one for each of the
    // twenty-odd thousand character graphemes, so they skip the hash set. Made on first use.
    // The pooled geometry of each built-in level combination asked for, by the four names.
    std::unordered_map<uint32_t, const CTranslationGeometry*> oldGeometries;
    using CCharacterPage = std::array<const CTranslation*, 256>;
    // Indexed by the high byte of the code unit, then by the low byte: 0x4E00 is slot 0 of page
    // 0x4E. A null page or slot means the translation has not been made yet.
    std::array<std::unique_ptr<CCharacterPage>, 256> characters;

    // Decides which of two separate stores holds a translation: the character pages or the hash
    // set. A record is in one of them, not both, so lookup and insertion must agree on this test.
    // Comparing the geometry by address works because the key's geometry is pooled. A surrogate
    // pair has two units and goes to the hash set.
    bool IsCharacterKey(const CTranslationKey& k) const noexcept {
        return k.text.size() == 1 && k.flags == TF_Unicode && k.mask == OrdinaryTranslationMask &&
               k.languages == nullptr && k.geometry == defaultGeometry;
    }
};

namespace {
CTranslationPool* g_pool = nullptr;

CTranslationPool& Pool() {
    MRW_ASSERT(g_pool != nullptr);
    return *g_pool;
}
}  // namespace

void CreateTranslationPool() {
    MRW_ASSERT(g_pool == nullptr);
    g_pool = new CTranslationPool;
    // Comes after g_pool is set, because InternGeometry reaches the pool through Pool().
    g_pool->defaultGeometry = InternGeometry(DefaultOldGeometry);
}

void DestroyTranslationPool() {
    MRW_ASSERT(g_pool != nullptr);
    // Every pooled pointer dies here, including those held by translation tables, so the tables
    // must be gone or no longer read.
    delete g_pool;
    g_pool = nullptr;
}

bool TranslationPoolExists() noexcept { return g_pool != nullptr; }

const CTranslationGeometry* DefaultTranslationGeometry() { return Pool().defaultGeometry; }

const CGlyphLevel* InternGlyphLevel(const CGlyphLevel& level) {
    CTranslationPool& pool = Pool();
    auto it = pool.levels.find(&level);
    if (it != pool.levels.end()) return *it;
    const CGlyphLevel* made = pool.Make(level);
    // The set must hold the pooled copy, not the argument, which may be a caller's local.
    pool.levels.insert(made);
    return made;
}

// Looks up twice. The first search uses the level addresses as given and succeeds at once for
// pooled levels. If it misses, the levels are pooled and the search is repeated with their pooled
// addresses.
const CTranslationGeometry* InternGeometry(const CTranslationGeometry& geometry) {
    CTranslationPool& pool = Pool();
    // The default geometry is asked for by most translations of the global table.
    if (&geometry == pool.defaultGeometry) return pool.defaultGeometry;
    // Pooled geometries hold pooled levels and are found by their level pointers, so a geometry
    // whose levels are pooled (a pooled one among them) is found without pooling its levels.
    auto pooled = pool.geometries.find(&geometry);
    if (pooled != pool.geometries.end()) return *pooled;
    CTranslationGeometry key;
    for (int i = 0; i < 4; ++i) {
        MRW_ASSERT(geometry.levels[i] != nullptr);
        key.levels[i] = InternGlyphLevel(*geometry.levels[i]);
    }
    // The first miss may only mean that the caller's levels were separate copies. If a and b are
    // equal levels, {a, a, c, c} and {b, b, c, c} become the same key here and share one geometry.
    auto it = pool.geometries.find(&key);
    if (it != pool.geometries.end()) return *it;
    const CTranslationGeometry* made = pool.Make(key);
    pool.geometries.insert(made);
    return made;
}

const CLanguageIdSet* InternLanguageSet(const CLanguageIdSet* languages) {
    // Null stands for every language and is kept as null, so it stays distinct from any set, even
    // a full one.
    if (languages == nullptr) return nullptr;
    CTranslationPool& pool = Pool();
    auto it = pool.languages.find(languages);
    if (it != pool.languages.end()) return *it;
    const CLanguageIdSet* made = pool.Make(*languages);
    pool.languages.insert(made);
    return made;
}

const CTranslationGeometry* InternGeometry(const COldGeometry& g) {
    static_assert(GL_Count <= 256);
    // One byte for each name, which the assertion above guarantees is enough. Names numbered 1, 2,
    // 3 and 4 give 0x04030201.
    const uint32_t key = static_cast<uint32_t>(g.top) | static_cast<uint32_t>(g.bodyTop) << 8 |
                         static_cast<uint32_t>(g.bottom) << 16 |
                         static_cast<uint32_t>(g.bodyBottom) << 24;
    CTranslationPool& pool = Pool();
    auto known = pool.oldGeometries.find(key);
    if (known != pool.oldGeometries.end()) return known->second;
    // Locals are enough here, as InternGeometry pools copies of the levels.
    CGlyphLevel levels[4];
    const TGlyphLevelName names[4] = {g.top, g.bodyTop, g.bottom, g.bodyBottom};
    CTranslationGeometry geometry;
    for (int i = 0; i < 4; ++i) {
        std::memcpy(levels[i].values, GlyphLevelValues(names[i]), sizeof levels[i].values);
        geometry.levels[i] = &levels[i];
    }
    const CTranslationGeometry* pooled = InternGeometry(geometry);
    // Different names with equal values get separate entries here that lead to the same pooled
    // geometry.
    pool.oldGeometries.emplace(key, pooled);
    return pooled;
}

const CTranslation* InternTranslation(const char16_t* text, const CTranslationGeometry& geometry,
                                      uint16_t flags, uint16_t mask, const CLanguageIdSet* languages) {
    MRW_ASSERT(text != nullptr);
    CTranslationPool& pool = Pool();
    // Pools the language set and the geometry first, so the key can be compared by address. The
    // text is still the caller's and runs up to its first zero unit.
    CTranslationKey key{flags, mask, InternLanguageSet(languages), InternGeometry(geometry), text};
    if (pool.IsCharacterKey(key)) {
        auto& page = pool.characters[key.text[0] >> 8];
        if (!page) page = std::make_unique<CTranslationPool::CCharacterPage>();
        const CTranslation*& slot = (*page)[key.text[0] & 255];
        // The record is kept in its slot alone and is not added to the translations set.
        if (slot == nullptr) slot = pool.MakeTranslation(key);
        return slot;
    }
    auto it = pool.translations.find(key);
    if (it != pool.translations.end()) return *it;
    // Copies the text into the pool, so the caller's buffer may go after the call.
    const CTranslation* made = pool.MakeTranslation(key);
    pool.translations.insert(made);
    return made;
}
