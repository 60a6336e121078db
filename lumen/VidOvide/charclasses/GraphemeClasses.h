// Classes of interchangeable graphemes over the named ids 0..16383, each with one
// representative: a grapheme that no class names is its own representative.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace Lumen {

// Holds a grapheme set, so the grapheme-set pool must be registered while a table lives.
// Built once and read without locks afterwards; AddClass changes it and is for building only.
class CGraphemeClasses {
public:
    static constexpr int ClassedIdsCount = 16384;

    // lists: a null-terminated array of 8-bit grapheme-name lists; each list is one class whose
    // first grapheme is the representative. Null, an empty list, an unknown name, an id outside
    // 0..16383 or a grapheme in two classes is an internal error.
    explicit CGraphemeClasses(const char* const* lists);
    // The classes of name lists given one by one (the data files' form).
    explicit CGraphemeClasses(const std::vector<std::vector<int>>& classes);
    CGraphemeClasses(const CGraphemeClasses& source);
    CGraphemeClasses& operator=(const CGraphemeClasses&) = delete;

    // The representative of id's class; an id outside 0..16383 has no class and answers itself.
    int GetClass(int id) const noexcept {
        return id >= 0 && id < ClassedIdsCount ? m_classOf[id] : id;
    }
    // Every id that heads a class (the first grapheme of each list, and each representative
    // given to AddClass).
    const CGraphemeSet& Representatives() const { return m_representatives; }

    // On a built table: a class of representative and every member of set. representative
    // must be defined, lie in 0..16383 and be its own representative; set must share no member
    // with the representatives, and each member must lie in 0..16383 and be its own
    // representative. Anything else is an internal error, and leaves the table as it was.
    void AddClass(int representative, const CGraphemeSet& set);

private:
    void Begin();
    // During building: the first id is the representative; a grapheme already in another
    // class, or an id out of range, is an internal error.
    void AddClass(const std::vector<int>& list);
    void Finish();

    std::unique_ptr<int32_t[]> m_classOf;
    CGraphemeSet m_representatives;
};

}  // namespace Lumen
