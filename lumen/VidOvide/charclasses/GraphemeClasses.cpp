// Classes of interchangeable graphemes.
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

bool InRange(int id) {
    return id >= 0 && id < CGraphemeClasses::ClassedIdsCount;
}

}  // namespace

CGraphemeClasses::CGraphemeClasses(const char* const* lists) {
    MRW_ASSERT(lists != nullptr);
    Begin();
    // The walk ends only at the null pointer, so an array without one would be read past its end.
    for (; *lists; ++lists) AddClass(GraphemeListFromString(*lists));
    Finish();
}

CGraphemeClasses::CGraphemeClasses(const std::vector<std::vector<int>>& classes) {
    Begin();
    for (const std::vector<int>& list : classes) AddClass(list);
    Finish();
}

// The array has a single owner, so the copy gets its own; a later AddClass on one table does not
// reach the other.
CGraphemeClasses::CGraphemeClasses(const CGraphemeClasses& source)
    : m_classOf(std::make_unique<int32_t[]>(ClassedIdsCount)),
      m_representatives(source.m_representatives) {
    std::copy_n(source.m_classOf.get(), ClassedIdsCount, m_classOf.get());
}

void CGraphemeClasses::Begin() {
    m_representatives.Clear();
    m_classOf = std::make_unique<int32_t[]>(ClassedIdsCount);  // all 0: unassigned
}

void CGraphemeClasses::AddClass(const std::vector<int>& list) {
    MRW_ASSERT(!list.empty());
    const int representative = list.front();
    MRW_ASSERT(InRange(representative));
    m_representatives.Add(representative);
    for (int id : list) {
        MRW_ASSERT(InRange(id));
        // A repeat within one list passes. With "| 1" and then "l 1", the id of 1 already maps to
        // | and not to l, so the second list is refused.
        MRW_ASSERT(m_classOf[id] == 0 || m_classOf[id] == representative);
        m_classOf[id] = representative;
    }
}

void CGraphemeClasses::Finish() {
    // Must follow the last list: until then 0 marks an unnamed id, and GetClass would answer 0 for
    // it.
    for (int id = 0; id < ClassedIdsCount; ++id)
        if (m_classOf[id] == 0) m_classOf[id] = id;
}

void CGraphemeClasses::AddClass(int representative, const CGraphemeSet& set) {
    MRW_ASSERT(IsDefinedGrapheme(representative) && InRange(representative));
    MRW_ASSERT(m_classOf[representative] == representative);
    // A head is its own class, so the loop below would let it through. Moving U under a would
    // leave u1 pointing at U, because GetClass looks up one step only.
    MRW_ASSERT((set & m_representatives).IsEmpty());
    // Every member is checked before the table changes, so that a refused class leaves it whole.
    for (int id = set.GetFirst(); id >= 0; id = set.GetNext(id))
        MRW_ASSERT(InRange(id) && m_classOf[id] == id);
    m_representatives.Add(representative);
    for (int id = set.GetFirst(); id >= 0; id = set.GetNext(id)) m_classOf[id] = representative;
}

}  // namespace Lumen
