// Grapheme sets over a pool of 64-byte pages, their text form, and grapheme lists.
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/UnicodeSet.h"

namespace {

// Keeps each set as 256 pool indices and does nearly all its work page by page, with index 0 for a
// page that is not there. Members enter through MakePage, which takes a page from the shared pool
// and zeroes it; DropPage and FreePages hand pages back. The pool lives behind g_pool from the
// first InitAllocator to the last ReleaseAllocator, so a set can hold pages only within that span.
// The text side splits a string at white space and turns each token into the words of a group or
// into one id.
constexpr int kWords = CGraphemeSet::PageWords;
constexpr int kChunkShift = 12;  // 4,096 pages a chunk
constexpr int kChunkPages = 1 << kChunkShift;
constexpr int kMaxChunks = 16384;

// Pages of 64 bytes addressed by index + 1; freed pages are reused last in, first out.
struct CPagePool {
    // The table has a fixed size, so adding a chunk never moves the others. Assign and Unite count
    // on this: they hold a pointer into a source page while MakePage may cut a new chunk for the
    // target.
    std::unique_ptr<uint32_t[]> chunks[kMaxChunks];
    int chunkCount = 0;
    uint32_t cut = 0;  // pages cut so far
    std::vector<uint32_t> free;
    int inUse = 0;

    // Index 4097 gives i = 4096, which is chunk 1, page 0. Index 0 would wrap around to a huge i,
    // so callers must rule it out first, as Page does.
    uint32_t* At(uint32_t index) const noexcept {
        uint32_t i = index - 1;
        return chunks[i >> kChunkShift].get() + (i & (kChunkPages - 1)) * kWords;
    }
    uint32_t Take() {
        uint32_t index;
        if (!free.empty()) {
            index = free.back();
            free.pop_back();
        } else {
            // True when every chunk is used up, and also at the start, when both sides are 0. With
            // one chunk it holds at cut = 4096, and the next page opens chunk 1.
            if (cut == static_cast<uint32_t>(chunkCount) * kChunkPages) {
                if (chunkCount == kMaxChunks) Mrw::ThrowMemoryException();
                chunks[chunkCount++].reset(new uint32_t[kChunkPages * kWords]);
            }
            // Incrementing first makes the lowest index 1, which leaves 0 free to mean "no page"
            // in m_pages.
            index = ++cut;
        }
        ++inUse;
        return index;
    }
    // An index may be given back only once per Take; listed twice, it would be handed to two sets
    // that then overwrite each other. DropPage keeps to this by zeroing its slot right after the
    // call.
    void Give(uint32_t index) {
        free.push_back(index);
        --inUse;
    }
};

CPagePool* g_pool = nullptr;
int g_poolUsers = 0;

// A page's 16 32-bit words, low word first, are in memory the 8 64-bit words of the plain bit
// sets on a little-endian machine: the set operations work on them 64 bits at a time.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pages are read as 64-bit words");
constexpr int kLongs = kWords / 2;

inline uint64_t Long(const uint32_t* page, int i) noexcept {
    // Copied rather than read through a cast pointer: the page is an array of uint32_t, and
    // reading it as uint64_t would break the aliasing rules and might be misaligned.
    uint64_t v;
    std::memcpy(&v, page + 2 * i, sizeof v);
    return v;
}
inline void SetLong(uint32_t* page, int i, uint64_t v) noexcept { std::memcpy(page + 2 * i, &v, sizeof v); }

bool IsZero(const uint32_t* page) noexcept {
    uint64_t any = 0;
    for (int i = 0; i < kLongs; ++i) any |= Long(page, i);
    return any == 0;
}

// The 16 32-bit words of page p of a 64-bit-word bit set.
void WordsOfPage(const unsigned long long* words, int p, uint32_t* out) noexcept {
    std::memcpy(out, words + p * kLongs, kWords * 4);
}

// Whether the 8 words of a page of a plain bit set are all zero.
bool IsZeroLongs(const unsigned long long* words) noexcept {
    unsigned long long any = 0;
    for (int i = 0; i < kLongs; ++i) any |= words[i];
    return any == 0;
}

// The order is that of bytes, not of numbers: a page with only id 0 (first byte 1) compares
// greater than one with only id 8 (first byte 0). memcmp promises only a sign, so the result is
// brought to -1, 0 or 1.
int CompareBytes(const uint32_t* a, const uint32_t* b) noexcept {
    // Pages are little-endian words; their bytes in memory order are the bytes of the layout.
    int c = std::memcmp(a, b, kWords * 4);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <class F>
void ForEachToken(const char* text, F f) {
    MRW_ASSERT(text != nullptr);
    std::string token;
    const char* p = text;
    while (*p) {
        while (*p && Mrw::IsSpace(*p)) ++p;
        token.clear();
        while (*p && !Mrw::IsSpace(*p)) token += *p++;
        // Trailing white space starts one more round that finds no token, as after the "a" of "a
        // "; without the test f would get an empty name.
        if (!token.empty()) f(token);
    }
}

// Only the token is raised to capitals, so the group must be written in capitals. Bytes outside a
// to z are compared as they are.
bool EqualNoCase(const std::string& token, const char* group) {
    if (token.size() != std::strlen(group)) return false;
    for (size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != group[i]) return false;
    }
    return true;
}

}  // namespace

CGraphemeSet::CGraphemeSet() noexcept { std::memset(m_pages, 0, sizeof m_pages); }

// Delegating first zeroes the page table that MakePage tests. It also means that the destructor
// runs if the pool throws halfway, so pages already taken go back. All-zero source pages are not
// copied.
CGraphemeSet::CGraphemeSet(const CGraphemeSet& source) : CGraphemeSet() {
    MRW_ASSERT(source.m_built);
    m_built = true;
    for (int p = 0; p < PagesCount; ++p) {
        const uint32_t* s = source.Page(p);
        if (s && !IsZero(s)) std::memcpy(MakePage(p), s, kWords * 4);
    }
}

uint32_t* CGraphemeSet::Page(int p) const noexcept {
    return m_pages[p] ? g_pool->At(m_pages[p]) : nullptr;
}

uint32_t* CGraphemeSet::MakePage(int p) {
    if (!m_pages[p]) {
        MRW_ASSERT(g_pool != nullptr);
        m_pages[p] = g_pool->Take();
        ++m_held;
        // A reused page still has the bits of its last owner, and a new chunk is not initialised,
        // so the page must be zeroed before anyone sees it.
        std::memset(g_pool->At(m_pages[p]), 0, kWords * 4);
    }
    return g_pool->At(m_pages[p]);
}

void CGraphemeSet::DropPage(int p) noexcept {
    if (m_pages[p]) {
        g_pool->Give(m_pages[p]);
        m_pages[p] = 0;
        --m_held;
    }
}

void CGraphemeSet::Clear() noexcept {
    std::memset(m_pages, 0, sizeof m_pages);
    m_held = 0;
    m_built = true;
}

void CGraphemeSet::FreePages() noexcept {
    // Most sets hold a few pages of the 256, many none: only those are handed back, found
    // eight page indices at a time, until none is left.
    for (int p = 0; p < PagesCount && m_held > 0; p += 8) {
        uint64_t eight[4];
        // Eight 32-bit indices fill the four 64-bit words exactly, so one OR tells whether the
        // group holds any page.
        std::memcpy(eight, m_pages + p, sizeof eight);
        if ((eight[0] | eight[1] | eight[2] | eight[3]) == 0) continue;
        for (int q = p; q < p + 8; ++q)
            if (m_pages[q]) DropPage(q);
    }
}

// Id 1000 goes to page 1, word (1000 & 511) >> 5 = 15, bit 1000 & 31 = 8. The id is not checked
// here, while Has accepts any int and answers false outside the range.
void CGraphemeSet::Add(int id) {
    uint32_t* page = MakePage(id >> 9);
    page[(id & 511) >> 5] |= 1u << (id & 31);
}

bool CGraphemeSet::Has(int id) const noexcept {
    if (id < 0 || id >= GraphemeIdsCount) return false;
    const uint32_t* page = Page(id >> 9);
    return page && (page[(id & 511) >> 5] >> (id & 31)) & 1;
}

// Searches from id + 1, so id must be -1 or more. An absent page is skipped whole: from 600 the
// search jumps to 1024.
int CGraphemeSet::GetNext(int id) const noexcept {
    for (int i = id + 1; i < GraphemeIdsCount;) {
        const uint32_t* page = Page(i >> 9);
        if (!page) {
            i = ((i >> 9) + 1) << 9;
            continue;
        }
        // The shift drops the members below i, so the count of trailing zeros is the distance from
        // i to the next member. The zero test must come first, as __builtin_ctz is undefined for
        // 0.
        uint32_t word = page[(i & 511) >> 5] >> (i & 31);
        if (word) return i + __builtin_ctz(word);
        i = ((i >> 5) + 1) << 5;
    }
    return -1;
}

void CGraphemeSet::UniteWords(const unsigned long long* words) {
    for (int p = 0; p < PagesCount; ++p) {
        const unsigned long long* source = words + p * kLongs;
        if (IsZeroLongs(source)) continue;
        uint32_t* page = MakePage(p);
        for (int i = 0; i < kLongs; ++i) SetLong(page, i, Long(page, i) | source[i]);
    }
}

void CGraphemeSet::UniteBits(const uint64_t* words, std::size_t count) {
    MRW_ASSERT(m_built);
    for (int p = 0; p < PagesCount && std::size_t(p) * kLongs < count; ++p) {
        uint64_t source[kLongs] = {};
        const std::size_t first = std::size_t(p) * kLongs;
        // The last page may be partly covered: with count = 10, page 1 gets 2 words and the other
        // 6 stay zero. Words beyond the last page are ignored.
        std::memcpy(source, words + first, std::min<std::size_t>(kLongs, count - first) * sizeof(uint64_t));
        UnitePage(p, source);
    }
}

void CGraphemeSet::UnitePage(int p, const uint64_t* words) {
    MRW_ASSERT(m_built && p >= 0 && p < PagesCount);
    uint64_t any = 0;
    for (int i = 0; i < kLongs; ++i) any |= words[i];
    if (any == 0) return;
    uint32_t* page = MakePage(p);
    for (int i = 0; i < kLongs; ++i) SetLong(page, i, Long(page, i) | words[i]);
}

int CGraphemeSet::CompareWords(const unsigned long long* words) const {
    uint32_t other[kWords];
    // Stands in for an absent page, so that it compares equal to a page of zeros.
    static const uint32_t zero[kWords] = {};
    for (int p = 0; p < PagesCount; ++p) {
        WordsOfPage(words, p, other);
        const uint32_t* mine = Page(p);
        int c = CompareBytes(mine ? mine : zero, other);
        if (c) return c;
    }
    return 0;
}

void CGraphemeSet::AddAll() {
    MRW_ASSERT(m_built);
    UniteWords(DefinedGraphemeWords());
}

// Asks only that no defined grapheme is missing; ids that are not defined may be present as well
// and do not change the answer.
bool CGraphemeSet::IsAll() const {
    MRW_ASSERT(m_built);
    const unsigned long long* defined = DefinedGraphemeWords();
    for (int w = 0; w < GraphemeIdsCount / 64; ++w) {
        unsigned long long need = defined[w];
        if (!need) continue;
        const uint32_t* page = Page(w >> 3);
        unsigned long long have = 0;
        // Joins two 32-bit words, low half first: w = 9 reads words 2 and 3 of page 1.
        if (page) have = page[(w & 7) * 2] | static_cast<unsigned long long>(page[(w & 7) * 2 + 1]) << 32;
        if ((need & have) != need) return false;
    }
    return true;
}

bool CGraphemeSet::HasNamedGraphemeMember() const {
    for (int id = GetNext(FirstCharacterGrapheme - 1); id >= 0; id = GetNext(id))
        if (HasNamedGrapheme(id)) return true;
    return false;
}

void CGraphemeSet::Assign(const CGraphemeSet& source) {
    MRW_ASSERT(source.m_built);
    // Assigning a set to itself would hand memcpy the same block as source and target, which it
    // does not allow.
    if (&source == this) return;
    m_built = true;
    for (int p = 0; p < PagesCount; ++p) {
        const uint32_t* s = source.Page(p);
        if (!s || IsZero(s))
            DropPage(p);
        else
            std::memcpy(MakePage(p), s, kWords * 4);
    }
}

void CGraphemeSet::Unite(const CGraphemeSet& source) {
    MRW_ASSERT(m_built && source.m_built);
    for (int p = 0; p < PagesCount; ++p) {
        const uint32_t* s = source.Page(p);
        if (!s || IsZero(s)) continue;
        uint32_t* page = MakePage(p);
        for (int i = 0; i < kLongs; ++i) SetLong(page, i, Long(page, i) | Long(s, i));
    }
}

void CGraphemeSet::Intersect(const CGraphemeSet& source) {
    MRW_ASSERT(m_built && source.m_built);
    for (int p = 0; p < PagesCount; ++p) {
        if (!m_pages[p]) continue;
        const uint32_t* s = source.Page(p);
        if (!s) {
            // Nothing can survive against an absent page, so this one goes back to the pool. A
            // page that merely ends up all zero below is kept, since finding that out would take
            // another test.
            DropPage(p);
            continue;
        }
        uint32_t* page = Page(p);
        for (int i = 0; i < kLongs; ++i) SetLong(page, i, Long(page, i) & Long(s, i));
    }
}

int CGraphemeSet::Compare(const CGraphemeSet& other) const {
    MRW_ASSERT(m_built && other.m_built);
    for (int p = 0; p < PagesCount; ++p) {
        const uint32_t* a = Page(p);
        const uint32_t* b = other.Page(p);
        if (a && b) {
            int c = CompareBytes(a, b);
            if (c) return c;
        } else if (a && !IsZero(a)) {
            return 1;
        } else if (b && !IsZero(b)) {
            return -1;
        }
    }
    return 0;
}

void CGraphemeSet::FromString(const char* text) {
    MRW_ASSERT(text != nullptr);
    // Must come before Clear, which wipes the indices; the pages could then no longer be returned
    // and would count as in use for good.
    FreePages();
    Clear();
    ForEachToken(text, [this](const std::string& token) {
        if (EqualNoCase(token, "@ALL")) {
            AddAll();
        } else if (EqualNoCase(token, "@CJK")) {
            UniteWords(CjkGraphemeGroupWords());
        } else {
            // An unknown name throws from here and leaves the set built, with the members of the
            // tokens before it.
            Add(GetGraphemeByName(token.c_str()));
        }
    });
}

Mrw::CUnicodeString CGraphemeSet::ToString() const {
    if (IsAll()) return u"@ALL";
    // The group needs an exact match, unlike "@ALL": one extra member makes the set print as
    // names. The test for empty keeps an empty set from printing as "@CJK" should the group have
    // no members.
    if (CompareWords(CjkGraphemeGroupWords()) == 0 && !IsEmpty()) return u"@CJK";
    Mrw::CUnicodeString text;
    for (int id = GetFirst(); id >= 0; id = GetNext(id)) {
        if (!text.IsEmpty()) text += u' ';
        text += GetGraphemeName(id);
    }
    return text;
}

void CGraphemeSet::InitAllocator() {
    MRW_ASSERT(g_poolUsers >= 0);
    if (g_poolUsers == 0) {
        MRW_ASSERT(g_pool == nullptr);
        g_pool = new CPagePool;
    } else {
        MRW_ASSERT(g_pool != nullptr);
    }
    ++g_poolUsers;
}

void CGraphemeSet::ReleaseAllocator() {
    MRW_ASSERT(g_poolUsers > 0);
    // Deleting the pool frees all chunks at once. A set still holding pages would then reach
    // through a null g_pool in its destructor; one without pages never touches the pool.
    if (--g_poolUsers == 0) {
        delete g_pool;
        g_pool = nullptr;
    }
}

int CGraphemeSet::AllocatorUsers() noexcept { return g_poolUsers; }

int CGraphemeSet::PagesInUse() noexcept { return g_pool ? g_pool->inUse : 0; }

std::vector<int> GraphemeListFromString(const char* text) {
    std::vector<int> list;
    ForEachToken(text, [&list](const std::string& token) { list.push_back(GetGraphemeByName(token.c_str())); });
    return list;
}

const unsigned long long* CjkGraphemeGroupWords() {
    static const std::vector<unsigned long long> group = [] {
        static const char* const kScripts[] = {
            "CJKUnifiedIdeographs", "CJKUnifiedIdeographsExtensionA", "CJKCompatibilityIdeographs",
            "Kanbun", "CJKRadicalsSupplement", "KangxiRadicals", "IdeographicDescriptionCharacters",
            "Bopomofo", "Hiragana", "Katakana", "HangulSyllables", "HangulJamo",
            "HangulCompatibilityJamo"};
        Mrw::CUnicodeSet cjk;
        for (const char* name : kScripts) {
            MRW_ASSERT(LangInfo::IsValidUnicodeScriptName(name));
            char16_t first = 0, last = 0;
            LangInfo::GetUnicodeScriptSymbolsRange(LangInfo::GetUnicodeScript(name), first, last);
            MRW_ASSERT(first <= last);
            cjk.AddRange(first, last);
        }
        std::vector<unsigned long long> words(GraphemeIdsCount / 64);
        ForEachDefinedGrapheme([&](int id) {
            char16_t c = 0;
            if (!GetGraphemeCharacter(id, c) || !cjk.Has(c)) return;
            // A character that has a named grapheme is entered under that one, so two ids may lead
            // to the same member; the OR makes the repeat harmless. Member 85504 sets bit 0 of
            // word 1336.
            int member = ToNamedGrapheme(id);
            words[member >> 6] |= 1ULL << (member & 63);
        });
        return words;
    }();
    return group.data();
}
