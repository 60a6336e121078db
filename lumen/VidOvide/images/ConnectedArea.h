// Connected areas of a run-length image, built row by row over its runs: the area record, the
// tree that holds the areas of one image, and the builder that extracts them (8-connected:
// runs of neighbouring rows that meet only at a corner belong to one area).
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/Tree.h"

class CConnectedAreaExt;

// The root whose children are the areas of one image. Deleting it deletes its areas.
using CConnectedAreaTree = Mrw::CTree<CConnectedAreaExt>;

// An area: its bounding rectangle (the CRect base, right and bottom exclusive; empty at
// construction: left and top 0x7FFFFFFF, right and bottom INT32_MIN), the area it has been
// merged into (Parent, null for a representative; not the tree parent) and three counters
// that add up when areas merge.
class CConnectedArea : public Mrw::CTree<CConnectedAreaExt>, public Mrw::CRect {
public:
    CConnectedArea() noexcept : Mrw::CRect(0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN) {}

    const Mrw::CRect& Rect() const noexcept { return *this; }
    // (left + right) / 2 truncated toward zero, without overflow.
    int32_t Centre() const noexcept { return int32_t((int64_t(left) + right) / 2); }

    CConnectedArea* Parent = nullptr;
    int32_t RunCount = 0;
    int32_t PixelCount = 0;
    // The horizontal overlaps of each run with the runs of the row above that it joined.
    int32_t OverlapSum = 0;
};

// The area record the builder makes: besides the counters, the longest run and a verdict
// byte its user sets (0 at construction). Made with new, an area comes from the module's pool
// of area blocks (from the heap in a program whose start-up table did not build it); the pool
// is reset only with the module, so areas live until their tree deletes them.
class CConnectedAreaExt final : public CConnectedArea {
public:
    CConnectedAreaExt() noexcept = default;

    // The area this one has been merged into at last (itself for a representative).
    CConnectedAreaExt* Representative() noexcept {
        CConnectedArea* a = this;
        while (a->Parent != nullptr) a = a->Parent;
        return static_cast<CConnectedAreaExt*>(a);
    }

    int32_t MaxRun = 0;
    uint8_t IsAttached = 0;

    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
};

// One run of a row and the area it belongs to. A list of links ends with an entry whose start
// is kAreaLinkEnd.
struct SAreaLink {
    int16_t start;
    int16_t end;  // exclusive
    CConnectedAreaExt* area;
};
constexpr int16_t kAreaLinkEnd = 0x7FFF;

// Extracts the areas of an image into a tree, row by row. The rows come either from the
// image's run lines (given at construction) or, one at a time, from the caller's link lists
// (ExtractRow). Two link lists with room for 2048 runs inside the object serve the rows, so
// that an ordinary fragment takes no heap memory beyond its areas; they grow, by the array
// rule, for a row with more runs.
//
// New areas are appended to the tree; an area that merges into another is folded into its
// representative (rectangles united, counters added, MaxRun the larger), detached and
// deleted in the row where the merge is found, so that after the last row the tree's children
// are exactly the connected areas of the rows given. Areas already in the tree are left alone.
// The builder keeps references to the tree (and to the run lines) for its life.
class CConnectedAreaBuilder {
public:
    // rows: the number of rows (0 or more) to be processed. runRows: the image's run lines,
    // rows of them, or null for rows handed in with ExtractRow. A negative count is an
    // internal error.
    CConnectedAreaBuilder(CConnectedAreaTree& tree, int rows, const uint32_t* runRows);
    CConnectedAreaBuilder(const CConnectedAreaBuilder&) = delete;
    CConnectedAreaBuilder& operator=(const CConnectedAreaBuilder&) = delete;

    // Processes the next count rows of the run lines. More rows than are left, or a builder
    // without run lines, is an internal error.
    void ExtractRows(int count);
    // Processes the next row from links, the caller's list of the row's runs (strictly
    // increasing, not touching, closed by kAreaLinkEnd), filling in each link's area. The
    // list must stay in place until the next row has been processed: it is the previous row
    // then. When a later row merges areas, the links of the row just before it are pointed at
    // the representatives; after the last row, its links point at areas of the tree. A builder
    // with run lines, or a row beyond the count, is an internal error.
    void ExtractRow(SAreaLink* links);

    int GetRow() const noexcept { return m_row; }
    int GetRowCount() const noexcept { return m_rows; }
    // The areas made so far minus those merged away: the children added by this builder.
    int GetAreaCount() const noexcept { return m_areaCount; }

private:
    // Links m_current (row m_row) to m_previous; folds merged areas when there were any.
    void LinkRow();
    void FoldMerges(bool repointPrevious);
    void ReadRunRow();

    CConnectedAreaTree& m_tree;
    int m_rows;
    const uint32_t* m_runRows;  // the next row's run words, or null
    int m_row = 0;
    int m_areaCount = 0;
    SAreaLink* m_current = nullptr;
    SAreaLink* m_previous = nullptr;
    Mrw::CFastArray<SAreaLink, 2048> m_links[2];
    int m_currentArray = 0;
    // Areas given a Parent in the row being linked.
    Mrw::CFastArray<CConnectedAreaExt*, 64> m_merged;
};

// Reorders the tree's areas by compare(const CConnectedAreaExt&, const CConnectedAreaExt&)
// (below, equal or above zero) with the library's quicksort: not stable, but the same input
// always ends in the same order.
template <class Compare>
void SortAreas(CConnectedAreaTree& tree, Compare compare) {
    tree.SortChildren(compare);
}

// The order of the complex reading: by horizontal centre, so that areas run left to right.
inline int CompareAreaCentres(const CConnectedAreaExt& a, const CConnectedAreaExt& b) noexcept {
    return a.Centre() < b.Centre() ? -1 : (a.Centre() > b.Centre() ? 1 : 0);
}
