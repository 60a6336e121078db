// Grapheme sets: sparse bit sets over the grapheme ids, with pages from one module-wide pool,
// their text form, and ordered grapheme lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/UnicodeString.h"

// A set of grapheme ids 0..131071 as 256 pages of 512 bits (id i is bit i mod 32 of 32-bit
// word (i mod 512) / 32 of page i / 512). A page is a 64-byte block of the pool; the set keeps
// pool indices (0: no page) rather than pointers, so that a set is 1 KB on any machine.
// A page may be present and all zero: every operation treats it as absent.
//
// A set is unbuilt until Clear, FromString, copy construction or assignment; union,
// intersection, assignment, comparison, AddAll and IsAll need built operands (an unbuilt one is
// an internal error). Every set must be gone before the last ReleaseAllocator. Not thread-safe:
// the pool has no lock, so sets are used by one thread at a time.
class CGraphemeSet {
public:
    CGraphemeSet() noexcept;
    CGraphemeSet(const CGraphemeSet& source);
    CGraphemeSet& operator=(const CGraphemeSet& source) {
        Assign(source);
        return *this;
    }
    ~CGraphemeSet() { FreePages(); }

    // Nulls every page without giving it back (for fresh storage) and marks the set built.
    void Clear() noexcept;
    // The set of the names and groups ("@ALL", "@CJK", case-insensitive) of an 8-bit
    // Windows-1251 text. Null text or an unknown name is an internal error.
    void FromString(const char* text);
    // "@ALL", "@CJK", or the names of the members in ascending order separated by one space.
    Mrw::CUnicodeString ToString() const;

    // id must lie in 0..131071 (the caller's to respect).
    void Add(int id);
    bool Has(int id) const noexcept;
    void AddAll();
    bool IsAll() const;
    // Members in ascending order; -1 past the last.
    int GetFirst() const noexcept { return GetNext(-1); }
    int GetNext(int id) const noexcept;
    bool HasNamedGraphemeMember() const;
    bool IsEmpty() const noexcept { return GetFirst() < 0; }
    // The names the pattern and image subsystems use: a grid set admits its members, and is
    // unrestricted when it holds every defined grapheme.
    bool Admits(int id) const noexcept { return Has(id); }
    bool IsUnrestricted() const { return IsAll(); }
    bool IsBuilt() const noexcept { return m_built; }

    void Assign(const CGraphemeSet& source);
    void Unite(const CGraphemeSet& source);
    // Unites with a plain bit set of count 64-bit words (id i is bit i mod 64 of word i / 64);
    // ids past the words are absent. The set must be built.
    void UniteBits(const uint64_t* words, std::size_t count);
    // Unites with page p (0..255) of such a bit set: its 8 words, ids p * 512 up. The set must
    // be built.
    void UnitePage(int p, const uint64_t* words);
    void Intersect(const CGraphemeSet& source);
    // -1, 0 or 1; pages compared as 64 unsigned bytes from page 0 up; 0 for equal members.
    int Compare(const CGraphemeSet& other) const;
    void FreePages() noexcept;

    CGraphemeSet& operator|=(const CGraphemeSet& s) { Unite(s); return *this; }
    CGraphemeSet& operator&=(const CGraphemeSet& s) { Intersect(s); return *this; }
    friend CGraphemeSet operator|(const CGraphemeSet& a, const CGraphemeSet& b) {
        CGraphemeSet r(a);
        r.Unite(b);
        return r;
    }
    friend CGraphemeSet operator&(const CGraphemeSet& a, const CGraphemeSet& b) {
        CGraphemeSet r(a);
        r.Intersect(b);
        return r;
    }
    friend bool operator==(const CGraphemeSet& a, const CGraphemeSet& b) { return a.Compare(b) == 0; }

    // One registration per user of the pool; the first creates it, the last unregistration
    // deletes it. A broken registration (a second creation, a missing pool) is an internal error.
    static void InitAllocator();
    static void ReleaseAllocator();
    // The registrations that hold the pool; 0 when it does not exist.
    static int AllocatorUsers() noexcept;
    // The pages the pool has handed out and not taken back.
    static int PagesInUse() noexcept;

    static constexpr int PagesCount = 256;
    static constexpr int PageWords = 16;

private:
    // Unites with a plain bit set of 64-bit words over all ids (the defined set, a group).
    void UniteWords(const unsigned long long* words);
    int CompareWords(const unsigned long long* words) const;
    uint32_t* Page(int p) const noexcept;
    uint32_t* MakePage(int p);
    void DropPage(int p) noexcept;

    uint32_t m_pages[PagesCount];
    uint16_t m_held = 0;  // the pages held, non-null in m_pages
    bool m_built = false;
};

// The grapheme set under the name the pattern and image subsystems give it.
using CGridSet = CGraphemeSet;

// The graphemes of an 8-bit list of names in order, repetitions kept. Group names are not
// recognised; null text or an unknown name is an internal error.
std::vector<int> GraphemeListFromString(const char* text);

// The group "@CJK" stands for: every defined grapheme whose text is one character of the CJK
// scripts, passed through ToNamedGrapheme; 64-bit words over all ids, built on first use.
const unsigned long long* CjkGraphemeGroupWords();
