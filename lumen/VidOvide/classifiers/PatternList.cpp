/*
 * Decides which identifiers are well formed, moves them to and from archives, and answers which
 * patterns a list lets through. Reading is kept apart from checking: one raw read feeds two public
 * readers that differ in the kind of error they raise. A list rests on a split: for a grapheme in
 * the whole set only the exclusions matter, for one outside it only the singles do. The queries
 * rely on that split to look at one array, Validate checks it, and Combine has to restore it after
 * narrowing the set.
 */
#include "lumen/VidOvide/classifiers/PatternList.h"

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"

namespace {

bool Contains(const Mrw::CArray<CPatternId>& items, const CPatternId& id) {
    for (int i = 0; i < items.GetSize(); ++i)
        if (items[i] == id) return true;
    return false;
}

bool HasGrapheme(const Mrw::CArray<CPatternId>& items, int grapheme) {
    for (int i = 0; i < items.GetSize(); ++i)
        if (items[i].grapheme == grapheme) return true;
    return false;
}

}  // namespace

bool IsValidPatternId(const CPatternId& id) {
    if (id.IsEmpty()) return true;
    // The range is tested before IsDefinedGrapheme is asked, so that call sees only ids in
    // 0..131071.
    return id.grapheme >= 0 && id.grapheme < GraphemeIdsCount && IsDefinedGrapheme(id.grapheme) && id.number >= -1;
}

bool IsValidPatternId(const CPatternId16& id) { return IsValidPatternId(CPatternId(id)); }

bool IsValidPatternIdPair(const CPatternId& first, const CPatternId& second) {
    if (first.IsEmpty() && second.IsEmpty()) return true;
    // Each half would pass alone, and an empty first one, with grapheme 0, would even pass the
    // order test against (b, 0), so a half-empty pair needs its own refusal.
    if (first.IsEmpty() || second.IsEmpty()) return false;
    return IsValidPatternId(first) && IsValidPatternId(second) && first.grapheme < second.grapheme;
}

bool IsValidPatternIdPair(const CPatternId16& first, const CPatternId16& second) {
    return IsValidPatternIdPair(CPatternId(first), CPatternId(second));
}

void WritePatternId(Mrw::CArchive& archive, const CPatternId& id) {
    archive.WriteInt<int16_t>(int16_t(id.grapheme));
    archive.WriteInt<int16_t>(int16_t(id.number));
}

namespace {

CPatternId ReadRawPatternId(Mrw::CArchive& archive) {
    CPatternId16 id;
    id.grapheme = archive.ReadInt<int16_t>();
    id.number = archive.ReadInt<int16_t>();
    return CPatternId(id);
}

}  // namespace

CPatternId ReadPatternId(Mrw::CArchive& archive) {
    const CPatternId id = ReadRawPatternId(archive);
    MRW_ASSERT(IsValidPatternId(id));
    return id;
}

std::pair<CPatternId, CPatternId> ReadPatternIdPair(Mrw::CArchive& archive) {
    // A bad single identifier inside a pair is outside data as much as a bad pair: both are
    // the file's fault, never an internal error.
    const CPatternId first = ReadRawPatternId(archive);
    const CPatternId second = ReadRawPatternId(archive);
    archive.Check(IsValidPatternIdPair(first, second));
    return {first, second};
}

CPatternList::CPatternList() { m_graphemes.Clear(); }

CPatternList::CPatternList(const CPatternList& source) {
    // Assign cannot be used here: it asserts that the target's set is built, and this object's is
    // not yet.
    MRW_ASSERT(source.m_graphemes.IsBuilt());
    m_graphemes = source.m_graphemes;
    m_singles = source.m_singles;
    m_excluded = source.m_excluded;
}

void CPatternList::Assign(const CPatternList& source) {
    if (this == &source) return;
    MRW_ASSERT(m_graphemes.IsBuilt() && source.m_graphemes.IsBuilt());
    m_graphemes = source.m_graphemes;
    m_singles = source.m_singles;
    m_excluded = source.m_excluded;
}

void CPatternList::Validate() const {
    for (int i = 0; i < m_singles.GetSize(); ++i) {
        MRW_ASSERT(!m_graphemes.Has(m_singles[i].grapheme));
        MRW_ASSERT(m_singles[i].number != -1);
    }
    for (int i = 0; i < m_excluded.GetSize(); ++i) {
        MRW_ASSERT(m_graphemes.Has(m_excluded[i].grapheme));
        MRW_ASSERT(m_excluded[i].number != -1);
    }
}

bool CPatternList::IncludesPattern(const CPatternId& id) const {
    MRW_ASSERT(id.number != -1);
    if (m_graphemes.Has(id.grapheme)) return !Contains(m_excluded, id);
    return Contains(m_singles, id);
}

bool CPatternList::IncludesRecord(int grapheme, int number) const {
    if (grapheme < 0 || grapheme >= GraphemeIdsCount) return false;
    // IncludesPattern asserts on -1, so whole-grapheme records must branch off before it.
    if (number == -1) return GetGraphemeInclusion(grapheme) != NoPattern;
    return IncludesPattern({grapheme, number});
}

CPatternList::EInclusion CPatternList::GetGraphemeInclusion(int grapheme) const {
    // One exclusion is enough for SomePatterns; how many patterns the grapheme has is not known
    // here.
    if (m_graphemes.Has(grapheme)) return HasGrapheme(m_excluded, grapheme) ? SomePatterns : AllPatterns;
    return HasGrapheme(m_singles, grapheme) ? SomePatterns : NoPattern;
}

bool CPatternList::IsUnrestricted() const {
    return m_singles.IsEmpty() && m_excluded.IsEmpty() && m_graphemes.IsAll();
}

void CPatternList::CollectGridSet(CGraphemeSet& out, bool withSingles) const {
    MRW_ASSERT(m_graphemes.IsBuilt());
    if (!out.IsBuilt()) out.Clear();
    out = m_graphemes;
    if (withSingles) {
        for (int i = 0; i < m_singles.GetSize(); ++i) out.Add(m_singles[i].grapheme);
        return;
    }
    // Without singles, a grapheme with any excluded pattern is no longer wholly in the list.
    CGraphemeSet excluded;
    excluded.Clear();
    for (int i = 0; i < m_excluded.GetSize(); ++i) excluded.Add(m_excluded[i].grapheme);
    CGraphemeSet kept;
    kept.Clear();
    // Kept graphemes go into a second set, so the one being walked does not change under GetFirst
    // and GetNext; a negative id ends the walk.
    for (int g = out.GetFirst(); g >= 0; g = out.GetNext(g))
        if (!excluded.Has(g)) kept.Add(g);
    out = kept;
}

void CPatternList::Combine(const CPatternList& other) {
    // Singles are filtered first, while m_graphemes is still this list's own set. Walking
    // backwards keeps the indices yet to be visited valid after RemoveAt.
    for (int i = m_singles.GetSize() - 1; i >= 0; --i) {
        const CPatternId id = m_singles[i];
        if (!other.m_graphemes.Has(id.grapheme) && !Contains(other.m_singles, id)) m_singles.RemoveAt(i);
    }
    // Must run before the intersection: if this list holds b whole and other has only (b, 4), b is
    // about to leave the set, and (b, 4) is taken over here as a single.
    for (int i = 0; i < other.m_singles.GetSize(); ++i) {
        const CPatternId id = other.m_singles[i];
        if (m_graphemes.Has(id.grapheme) && !Contains(m_singles, id)) m_singles.Add(id);
    }
    MRW_ASSERT(m_graphemes.IsBuilt() && other.m_graphemes.IsBuilt());
    m_graphemes.Intersect(other.m_graphemes);
    // Exclusions of graphemes that just left the set would break the invariant Validate asserts.
    for (int i = m_excluded.GetSize() - 1; i >= 0; --i)
        if (!m_graphemes.Has(m_excluded[i].grapheme)) m_excluded.RemoveAt(i);
    for (int i = 0; i < other.m_excluded.GetSize(); ++i) {
        const CPatternId id = other.m_excluded[i];
        if (m_graphemes.Has(id.grapheme) && !Contains(m_excluded, id)) m_excluded.Add(id);
    }
    Validate();
}

bool CPatternList::IsEqual(const CPatternList& other) const {
    Validate();
    other.Validate();
    if (!(m_graphemes == other.m_graphemes)) return false;
    if (m_singles.GetSize() != other.m_singles.GetSize() || m_excluded.GetSize() != other.m_excluded.GetSize())
        return false;
    // With equal sizes, containment one way settles equality in any order, provided the arrays
    // hold no duplicates.
    for (int i = 0; i < m_singles.GetSize(); ++i)
        if (!Contains(other.m_singles, m_singles[i])) return false;
    for (int i = 0; i < m_excluded.GetSize(); ++i)
        if (!Contains(other.m_excluded, m_excluded[i])) return false;
    return true;
}
