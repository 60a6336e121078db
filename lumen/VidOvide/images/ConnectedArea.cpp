// Connected areas of run-length rows: each row's runs are linked to the runs of the row above
// that they touch, in one walk of both x-ordered lists, and areas that a row joins are folded
// into one before the next row.
#include "lumen/VidOvide/images/ConnectedArea.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/EnginePools.h"
#include "platform/Marrow/Exception.h"

static_assert(sizeof(CConnectedAreaExt) <= kConnectedAreaBlockSize,
              "an area fills one block of the pool");

void* CConnectedAreaExt::operator new(size_t size) {
    if (!connectedAreaPool.IsBuilt()) return ::operator new(size);
    if (size > connectedAreaPool->BlockSize()) MRW_INTERNAL_ERROR();
    return connectedAreaPool->Allocate();
}

void CConnectedAreaExt::operator delete(void* p) noexcept {
    if (connectedAreaPool.IsBuilt())
        connectedAreaPool->Free(p);
    else
        ::operator delete(p);
}

CConnectedAreaBuilder::CConnectedAreaBuilder(CConnectedAreaTree& tree, int rows,
                                             const uint32_t* runRows)
    : m_tree(tree), m_rows(rows), m_runRows(runRows) {
    if (rows < 0) MRW_INTERNAL_ERROR();
    m_links[0].SetSize(1);
    m_links[1].SetSize(1);
    m_links[0][0] = SAreaLink{kAreaLinkEnd, 0, nullptr};
    m_links[1][0] = SAreaLink{kAreaLinkEnd, 0, nullptr};
    // The row above the first is empty.
    m_previous = m_links[1].GetBuffer();
    m_current = m_links[0].GetBuffer();
}

void CConnectedAreaBuilder::ExtractRows(int count) {
    if (m_runRows == nullptr || count < 0 || count > m_rows - m_row) MRW_INTERNAL_ERROR();
    for (int i = 0; i < count; ++i) {
        ReadRunRow();
        LinkRow();
        m_previous = m_current;
        m_currentArray ^= 1;
        ++m_row;
    }
}

void CConnectedAreaBuilder::ExtractRow(SAreaLink* links) {
    if (m_runRows != nullptr || links == nullptr || m_row >= m_rows) MRW_INTERNAL_ERROR();
    int last = -1;
    for (const SAreaLink* l = links; l->start != kAreaLinkEnd; ++l) {
        if (l->start <= last || l->end <= l->start || l->end > RLE_MAX_SIZE) MRW_INTERNAL_ERROR();
        last = l->end;
    }
    m_current = links;
    LinkRow();
    m_previous = m_current;
    ++m_row;
}

void CConnectedAreaBuilder::ReadRunRow() {
    const uint32_t* words = m_runRows;
    const uint32_t* end = words;
    while (*end != RLE_LINE_END) ++end;
    const int n = int(end - words);
    Mrw::CFastArray<SAreaLink, 2048>& array = m_links[m_currentArray];
    if (n + 1 > array.GetSize()) array.SetSize(n + 1);
    SAreaLink* links = array.GetBuffer();
    for (int i = 0; i < n; ++i) {
        links[i].start = int16_t(RLEStart(words[i]));
        links[i].end = int16_t(RLEEnd(words[i]));
    }
    links[n].start = kAreaLinkEnd;
    m_current = links;
    m_runRows = end + 1;
}

void CConnectedAreaBuilder::LinkRow() {
    const int32_t row = m_row;
    const SAreaLink* p = m_previous;
    bool merges = false;
    for (SAreaLink* c = m_current; c->start != kAreaLinkEnd; ++c) {
        const int s = c->start, e = c->end;
        // Previous runs ending left of this one touch no later run either. The terminator's
        // start stops both scans.
        while (p->start != kAreaLinkEnd && p->end < s) ++p;
        CConnectedAreaExt* area = nullptr;
        int overlap = 0;
        for (const SAreaLink* q = p; q->start <= e; ++q) {
            // q->end >= s: the first such run is p, and the later ones lie further right.
            CConnectedAreaExt* r = q->area->Representative();
            if (area == nullptr) {
                area = r;
            } else if (r != area) {
                r->Parent = area;
                m_merged.Add(r);
                merges = true;
            }
            overlap += std::min<int>(q->end, e) - std::max<int>(q->start, s);
        }
        const int length = e - s;
        if (area == nullptr) {
            area = new CConnectedAreaExt;
            m_tree.AddChild(area);
            ++m_areaCount;
            area->left = s;
            area->right = e;
            area->top = row;
            area->bottom = row + 1;
            area->RunCount = 1;
            area->PixelCount = length;
            area->MaxRun = length;
        } else {
            area->left = std::min<int32_t>(area->left, s);
            area->right = std::max<int32_t>(area->right, e);
            area->bottom = row + 1;
            area->RunCount += 1;
            area->PixelCount += length;
            area->OverlapSum += overlap;
            area->MaxRun = std::max(area->MaxRun, length);
        }
        c->area = area;
    }
    if (merges) FoldMerges(m_runRows == nullptr);
}

void CConnectedAreaBuilder::FoldMerges(bool repointPrevious) {
    for (SAreaLink* c = m_current; c->start != kAreaLinkEnd; ++c)
        c->area = c->area->Representative();
    if (repointPrevious)
        for (SAreaLink* c = m_previous; c->start != kAreaLinkEnd; ++c)
            c->area = c->area->Representative();
    // An area is given a Parent only while it is a representative, and then it points at one;
    // so the chain from a merged area runs only through areas merged after it, and folding in
    // merge order never walks through an area already deleted.
    const int n = m_merged.GetSize();
    CConnectedAreaExt* const* merged = m_merged.GetBuffer();
    for (int i = 0; i < n; ++i) {
        CConnectedAreaExt* a = merged[i];
        CConnectedAreaExt* r = a->Representative();
        r->UnionRect(*r, *a);
        r->MaxRun = std::max(r->MaxRun, a->MaxRun);
        r->RunCount += a->RunCount;
        r->PixelCount += a->PixelCount;
        r->OverlapSum += a->OverlapSum;
        delete m_tree.RemoveChild(a);
        --m_areaCount;
    }
    m_merged.SetSize(0);
}
