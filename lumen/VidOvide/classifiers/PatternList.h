// Pattern identifiers (a grapheme and one of its pattern numbers, or the grapheme as a whole)
// and pattern lists, the filters through which pattern bases are loaded and cloned.
//
// Stored identifier (little-endian, 4 bytes):
//   0  2  grapheme, int16
//   2  2  pattern number, int16 (-1: the grapheme as a whole)
// (0, -1) is the empty identifier; read as one 32-bit word it is 0xFFFF0000.
#pragma once

#include <cstdint>
#include <utility>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Array.h"

namespace Mrw {
class CArchive;
}

// The stored form of an identifier.
struct CPatternId16 {
    int16_t grapheme = 0;
    int16_t number = -1;
    friend bool operator==(const CPatternId16&, const CPatternId16&) = default;
};

// The form kept in memory.
struct CPatternId {
    int32_t grapheme = 0;
    int32_t number = -1;

    CPatternId() = default;
    constexpr CPatternId(int32_t g, int32_t n) : grapheme(g), number(n) {}
    explicit CPatternId(const CPatternId16& id) : grapheme(id.grapheme), number(id.number) {}

    bool IsEmpty() const noexcept { return grapheme == 0 && number == -1; }
    bool IsWholeGrapheme() const noexcept { return number == -1; }
    friend bool operator==(const CPatternId&, const CPatternId&) = default;
};

// Empty, or a defined grapheme in 0..131071 with number -1 or >= 0.
bool IsValidPatternId(const CPatternId& id);
bool IsValidPatternId(const CPatternId16& id);
// Both empty, or both valid with the first grapheme below the second.
bool IsValidPatternIdPair(const CPatternId& first, const CPatternId& second);
bool IsValidPatternIdPair(const CPatternId16& first, const CPatternId16& second);

void WritePatternId(Mrw::CArchive& archive, const CPatternId& id);
// An invalid identifier is an internal error (callers that read outside data use the pair
// form or check the identifier themselves).
CPatternId ReadPatternId(Mrw::CArchive& archive);
// Two identifiers; an invalid one or an invalid pair raises ERR_BAD_ARCHIVE with the
// archive's name.
std::pair<CPatternId, CPatternId> ReadPatternIdPair(Mrw::CArchive& archive);

// Which patterns a recognizer may use: every pattern of the whole graphemes but the excluded
// ones, plus single patterns of graphemes outside the whole-grapheme set.
// Invariants: a single pattern's grapheme is outside the set, an excluded pattern's inside,
// and neither has number -1. Not thread-safe (the grapheme set pool has no lock).
class CPatternList {
public:
    // What a list holds of one grapheme.
    enum EInclusion { AllPatterns = 0, NoPattern = 1, SomePatterns = 2 };

    // An empty list whose set is built.
    CPatternList();
    // The source's set must be built (internal error otherwise).
    CPatternList(const CPatternList& source);
    CPatternList& operator=(const CPatternList& source) {
        Assign(source);
        return *this;
    }
    // Both sets must be built (internal error otherwise).
    void Assign(const CPatternList& source);

    CGraphemeSet& Graphemes() noexcept { return m_graphemes; }
    const CGraphemeSet& Graphemes() const noexcept { return m_graphemes; }
    const Mrw::CFastArray<CPatternId, 100>& SinglePatterns() const noexcept { return m_singles; }
    const Mrw::CFastArray<CPatternId, 100>& ExcludedPatterns() const noexcept { return m_excluded; }
    // Appends without checks; Validate tells whether the list still holds together.
    void AddSinglePattern(const CPatternId& id) { m_singles.Add(id); }
    void AddExcludedPattern(const CPatternId& id) { m_excluded.Add(id); }

    // Internal error when an invariant does not hold.
    void Validate() const;
    // id.number must not be -1 (internal error): whole graphemes go through
    // GetGraphemeInclusion.
    bool IncludesPattern(const CPatternId& id) const;
    // The test a pattern base applies to its records: a whole-grapheme record (number -1) is
    // kept unless the list holds no pattern of its grapheme, another by IncludesPattern.
    // Graphemes outside 0..131071 are never included.
    bool IncludesRecord(int grapheme, int number) const;
    EInclusion GetGraphemeInclusion(int grapheme) const;
    // Whether the list lets everything through: no single or excluded patterns and a set that
    // holds every defined grapheme.
    bool IsUnrestricted() const;
    // The whole-grapheme set (which must be built), plus the graphemes of the single patterns
    // (withSingles) or minus those of the excluded patterns; out is marked built.
    void CollectGridSet(CGraphemeSet& out, bool withSingles) const;
    // Narrows this list to what other includes as well, then validates. A single pattern of
    // this list whose grapheme is in other's set stays even when other excludes it.
    void Combine(const CPatternList& other);
    // Validates both lists; equal sets and the same single and excluded patterns in any order.
    bool IsEqual(const CPatternList& other) const;

private:
    CGraphemeSet m_graphemes;
    Mrw::CFastArray<CPatternId, 100> m_singles;
    Mrw::CFastArray<CPatternId, 100> m_excluded;
};

// The patterns manager's factory body for a base loaded by base->Load (path, list): the list
// of the context's graphemes, or none (every pattern) when graphemes is null. Errors of
// loading pass on, and the base is then released.
template <class Base>
Mrw::CPtr<IPatternSet> LoadPatternSet(Base* base, const Mrw::CUnicodeString& path, const CContextGraphemeSet* graphemes) {
    CGraphemeSet::InitAllocator();
    struct SPoolRelease {
        ~SPoolRelease() { CGraphemeSet::ReleaseAllocator(); }
    } release;
    Mrw::CPtr<IPatternSet> held(base);
    if (graphemes == nullptr) {
        base->Load(path, static_cast<const CPatternList*>(nullptr));
    } else {
        CPatternList list;
        for (int g = 0; g < CContextGraphemeSet::kLimit; ++g)
            if (graphemes->Has(g)) list.Graphemes().Add(g);
        base->Load(path, &list);
    }
    return held;
}
